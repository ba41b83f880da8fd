#pragma once
// Correspondence between a template's objects and components and their copies, handed to
// Component::RemapRefs so references inside a cloned tree point at the copies.
//
// Flat sorted lists rather than hash maps: a clone adds a handful of entries, and the lists keep
// their capacity when the scene reuses one map for the next clone (a reload makes hundreds).
#include <algorithm>
#include <utility>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"

namespace engine {

class CloneMap {
public:
    void Add(const GameObject* from, GameObject* to) { Insert(objects_, from, to); }
    void Add(const Component* from, Component* to) { Insert(components_, from, to); }
    void Clear() {
        objects_.clear();
        components_.clear();
    }

    GameObject* Map(const GameObject* o) const { return Find(objects_, o); }
    Component* Map(const Component* c) const { return Find(components_, c); }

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
    template <class K, class V>
    static void Insert(std::vector<std::pair<const K*, V*>>& list, const K* from, V* to) {
        auto it = std::lower_bound(list.begin(), list.end(), from, [](const auto& e, const K* k) { return e.first < k; });
        if (it != list.end() && it->first == from) it->second = to;
        else list.insert(it, {from, to});
    }
    template <class K, class V>
    static V* Find(const std::vector<std::pair<const K*, V*>>& list, const K* key) {
        auto it = std::lower_bound(list.begin(), list.end(), key, [](const auto& e, const K* k) { return e.first < k; });
        return it != list.end() && it->first == key ? it->second : nullptr;
    }

    std::vector<std::pair<const GameObject*, GameObject*>> objects_;
    std::vector<std::pair<const Component*, Component*>> components_;
};

}  // namespace engine
