#pragma once
// A scene object: a name, an active flag, a transform (which holds the parent and the ordered
// children), a layer and its components. Objects belong to their Scene, which creates,
// clones and destroys them.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentCast.h"
#include "engine/scene/Transform.h"

namespace engine {

class GameObject {
public:
    HS_POOLED_ALLOCATION
    GameObject(Scene& scene, std::string name);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    std::string name;
    // Physics layer (see Physics2D::kIgnoreRaycastLayer).
    int layer = 0;

    Scene& scene() const { return *scene_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    const AliveFlag& AliveToken() const { return alive_; }

    bool activeSelf() const { return activeSelf_; }
    // It and all its parents are active (kept up to date as flags and parents change).
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Activation runs Awake (first time) and OnEnable on the components of every object that
    // becomes active in the hierarchy, parents before children; deactivation runs OnDisable.
    void SetActive(bool active);

    // Adds a component. On an object already active in a running scene, Awake and OnEnable run at once.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = ComponentAs<T>(c.get())) return t;
        return nullptr;
    }
    // First component of type T on this object or its descendants, depth first in child order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* ch : transform_.children())
            if (auto* t = ch->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    // Appends every component of type T on this object and its descendants, in hierarchy order.
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto& c : components_)
            if (auto* t = ComponentAs<T>(c.get())) out.push_back(t);
        for (Transform* ch : transform_.children()) ch->gameObject().GetComponentsInChildren<T>(out, includeInactive);
    }
    // In the order they were added; the list's storage comes from the scene's pool.
    using ComponentList = std::vector<std::unique_ptr<Component>, PoolAllocator<std::unique_ptr<Component>>>;
    const ComponentList& components() const { return components_; }
    // The first component of that UI part, as its class (T must be the class of `part`).
    template <class T>
    const T* FindUiPart(UiPart part) const {
        for (auto& c : components_)
            if (c->uiPart() == part) return static_cast<const T*>(c.get());
        return nullptr;
    }

    // Shorthand: the child object at a path of names separated by '/', or nullptr.
    GameObject* FindChild(std::string_view path) const;

private:
    friend class Scene;
    friend class Transform;
    void Attach(std::unique_ptr<Component> c);
    void OnHierarchyActiveMaybeChanged(bool wasActiveInHierarchy);
    // Recomputes activeInHierarchy from the own flag and the parent's, and below if it changed.
    void RefreshActiveInHierarchy();

    Scene* scene_;
    Transform transform_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
    bool keepOnLoad_ = false;
    uint64_t serial_ = 0;  // creation order
    ComponentList components_;
    AliveFlag alive_;
};

}  // namespace engine
