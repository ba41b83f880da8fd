#pragma once
// Weak references to scene objects and components: a Ref reads as empty once its target has been
// destroyed, so a cached look-up never dangles.
#include <memory>

#include "engine/scene/SmallObjectPool.h"

namespace engine {

// Shared flag that the owner clears when it dies. Refs keep the flag alive, never the owner.
using AliveFlag = std::shared_ptr<bool>;
// A new raised flag, from the scene's pool (every object and component has one).
inline AliveFlag MakeAliveFlag() { return std::allocate_shared<bool>(PoolAllocator<bool>{}, true); }

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // T must expose AliveToken() (GameObject, Component and everything derived from them).
    Ref(T* target) : ptr_(target), alive_(target ? target->AliveToken() : AliveFlag{}) {}
    template <class U>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

    T* get() const { return alive_ && *alive_ ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { ptr_ = nullptr; alive_.reset(); }

private:
    T* ptr_ = nullptr;
    AliveFlag alive_;
};

}  // namespace engine
