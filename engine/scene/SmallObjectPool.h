#pragma once
// Memory for the scene's many small, short-lived pieces: objects, components and their alive
// flags. A scene reload frees a few hundred of each and makes as many again; from this pool the
// second load reuses the first one's blocks instead of going to the heap for every piece.
//
// Blocks come in size classes of 16 bytes up to kMaxBlock; larger requests go to the heap. Each
// class grows by chunks and never shrinks (the scene's size is bounded). Main thread only.
// Under AddressSanitizer every request goes to the heap, so use-after-free is still caught.
#include <cstddef>
#include <memory>

namespace engine {

class SmallObjectPool {
public:
    static constexpr std::size_t kMaxBlock = 512;
    static void* Allocate(std::size_t bytes);
    static void Free(void* p, std::size_t bytes) noexcept;
    // Chunks taken from the heap so far (for the benchmarks).
    static std::size_t chunks();
};

// An allocator over the pool, for allocate_shared.
template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(SmallObjectPool::Allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { SmallObjectPool::Free(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const { return true; }
};

// Class-level new and delete from the pool; put in a base class, it serves every derived class.
#define HS_POOLED_ALLOCATION                                                                                \
    static void* operator new(std::size_t bytes) { return ::engine::SmallObjectPool::Allocate(bytes); }  \
    static void operator delete(void* p, std::size_t bytes) noexcept { ::engine::SmallObjectPool::Free(p, bytes); }

}  // namespace engine
