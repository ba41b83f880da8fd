#pragma once
// Correspondence between a template's objects and components and their copies, handed to
// Component::RemapRefs so references inside a cloned tree point at the copies.
#include <unordered_map>

#include "platform/GameObject.h"
#include "platform/Ref.h"

namespace engine {

class CloneMap {
public:
    void Add(const GameObject* from, GameObject* to) { objects_[from] = to; }
    void Add(const Component* from, Component* to) { components_[from] = to; }

    GameObject* Map(const GameObject* o) const {
        auto it = objects_.find(o);
        return it == objects_.end() ? nullptr : it->second;
    }
    Component* Map(const Component* c) const {
        auto it = components_.find(c);
        return it == components_.end() ? nullptr : it->second;
    }

    // Points `ref` at the copy of its target when the target lies inside the cloned tree;
    // otherwise leaves it alone (references to objects outside the template stay shared).
    template <class T>
    void Remap(Ref<T>& ref) const {
        T* t = ref.get();
        if (!t) return;
        if constexpr (std::is_base_of_v<Component, T>) {
            if (auto* m = Map(static_cast<const Component*>(t))) ref = Ref<T>(static_cast<T*>(m));
        } else if constexpr (std::is_same_v<T, GameObject>) {
            if (auto* m = Map(t)) ref = Ref<T>(m);
        } else if constexpr (std::is_same_v<T, Transform>) {
            if (auto* m = Map(&t->gameObject())) ref = Ref<T>(&m->transform());
        }
    }

private:
    std::unordered_map<const GameObject*, GameObject*> objects_;
    std::unordered_map<const Component*, Component*> components_;
};

}  // namespace engine
