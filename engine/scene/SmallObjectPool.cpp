/*
 * Hands out small blocks from one free list per size class. Allocate pops a block, calling Grow
 * when the list is empty, and Free pushes it back for the next request of that class.
 */
#include "engine/scene/SmallObjectPool.h"

#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define HS_POOL_PASSTHROUGH 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HS_POOL_PASSTHROUGH 1
#endif
#endif
#ifndef HS_POOL_PASSTHROUGH
#define HS_POOL_PASSTHROUGH 0
#endif

namespace engine {
namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = SmallObjectPool::kMaxBlock / kGrain;
constexpr std::size_t kChunkBytes = 16 * 1024;

// The link lies inside the free block itself, so a block in use carries no header.
struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    FreeBlock* free[kClasses] = {};
    std::size_t chunks = 0;
};

Pool& pool() {
    // Never destroyed: blocks may be freed during exit, after static destructors have begun.
    static Pool* p = new Pool;
    return *p;
}

// Rounds up to a class: 1 to 16 bytes give 0, 17 give 1, 512 give 31. Zero would wrap round, so
// the callers keep it out.
std::size_t ClassOf(std::size_t bytes) { return (bytes + kGrain - 1) / kGrain - 1; }

void Grow(Pool& p, std::size_t cls) {
    const std::size_t block = (cls + 1) * kGrain;
    const std::size_t count = kChunkBytes / block;
    auto* chunk = static_cast<unsigned char*>(::operator new(count * block, std::align_val_t{kGrain}));
    ++p.chunks;
    // Linked from the back, so the new blocks are handed out in rising address order.
    for (std::size_t i = count; i-- > 0;) {
        auto* b = reinterpret_cast<FreeBlock*>(chunk + i * block);
        b->next = p.free[cls];
        p.free[cls] = b;
    }
}

}  // namespace

void* SmallObjectPool::Allocate(std::size_t bytes) {
    if (HS_POOL_PASSTHROUGH || bytes == 0 || bytes > kMaxBlock) return ::operator new(bytes);
    Pool& p = pool();
    const std::size_t cls = ClassOf(bytes);
    if (!p.free[cls]) Grow(p, cls);
    FreeBlock* b = p.free[cls];
    p.free[cls] = b->next;
    return b;
}

void SmallObjectPool::Free(void* ptr, std::size_t bytes) noexcept {
    if (!ptr) return;
    // Must match the test in Allocate, and bytes must be the size requested there, or the block
    // ends up in the wrong list.
    if (HS_POOL_PASSTHROUGH || bytes == 0 || bytes > kMaxBlock) {
        ::operator delete(ptr);
        return;
    }
    Pool& p = pool();
    const std::size_t cls = ClassOf(bytes);
    auto* b = static_cast<FreeBlock*>(ptr);
    b->next = p.free[cls];
    p.free[cls] = b;
}

std::size_t SmallObjectPool::chunks() { return pool().chunks; }

}  // namespace engine
