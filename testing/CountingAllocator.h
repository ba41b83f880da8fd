#pragma once
// Heap allocation counting for the allocation tests: CountingAllocator.cpp replaces every form
// of the global operator new and delete with versions that count, then forward to malloc/free.
//
// AddressSanitizer brings its own operator new, so in that build nothing is replaced, the count
// stays at zero and AllocationCountingAvailable() is false: tests must skip rather than pass.
#if defined(__SANITIZE_ADDRESS__)
#define HS_ALLOC_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HS_ALLOC_UNDER_ASAN 1
#endif
#endif
#ifndef HS_ALLOC_UNDER_ASAN
#define HS_ALLOC_UNDER_ASAN 0
#endif

namespace engine::test {

// Whether operator new is replaced (and so counted) in this build.
constexpr bool AllocationCountingAvailable() { return !HS_ALLOC_UNDER_ASAN; }

// Allocations made so far by any thread (every operator new call that returned memory).
long long AllocationCount();

// Allocations made between construction and count().
class AllocationScope {
public:
    AllocationScope() : start_(AllocationCount()) {}
    long long count() const { return AllocationCount() - start_; }

private:
    long long start_;
};

// Makes one heap allocation the optimiser cannot remove (to check that the counter sees it).
void AllocateOnceForTest();

}  // namespace engine::test
