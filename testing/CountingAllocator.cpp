#include "testing/CountingAllocator.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace engine::test {
namespace {

constinit std::atomic<long long> g_allocations{0};

}  // namespace

long long AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }

void AllocateOnceForTest() {
    // A volatile pointer makes the block escape, so the new/delete pair cannot be folded away.
    void* volatile p = ::operator new(64);
    ::operator delete(p);
}

}  // namespace engine::test

#if !HS_ALLOC_UNDER_ASAN

namespace {

// Plain and aligned allocation with the standard failure protocol: call the new-handler until it
// gives up, then report failure (throwing, or null for the nothrow forms).
void* Allocate(std::size_t size) {
    if (size == 0) size = 1;
    for (;;) {
        if (void* p = std::malloc(size)) {
            engine::test::g_allocations.fetch_add(1, std::memory_order_relaxed);
            return p;
        }
        std::new_handler handler = std::get_new_handler();
        if (!handler) return nullptr;
        handler();
    }
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
    const auto a = static_cast<std::size_t>(align);
    if (size == 0) size = 1;
    // aligned_alloc wants the size to be a multiple of the alignment.
    const std::size_t rounded = (size + a - 1) / a * a;
    if (rounded < size) return nullptr;  // overflow
    for (;;) {
        if (void* p = std::aligned_alloc(a, rounded)) {
            engine::test::g_allocations.fetch_add(1, std::memory_order_relaxed);
            return p;
        }
        std::new_handler handler = std::get_new_handler();
        if (!handler) return nullptr;
        handler();
    }
}

// Out of line: were free() inlined into a caller that got the block from operator new, gcc
// would flag the pair as mismatched.
[[gnu::noinline]] void Release(void* p) noexcept { std::free(p); }

void* OrThrow(void* p) {
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t size) { return OrThrow(Allocate(size)); }
void* operator new[](std::size_t size) { return OrThrow(Allocate(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return OrThrow(AllocateAligned(size, a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return OrThrow(AllocateAligned(size, a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return AllocateAligned(size, a);
}

void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }

#endif  // !HS_ALLOC_UNDER_ASAN
