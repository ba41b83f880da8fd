/*
 * Keeps an object's active state in step with its own flag and its parents, and hands the scene
 * the trees to activate or deactivate. The state is cached in each object, and a change is pushed
 * down to the children. While the scene is loading, flags still change but no life-cycle step is
 * started from here.
 */
#include "engine/scene/GameObject.h"

#include "engine/scene/Scene.h"

namespace engine {

GameObject::GameObject(Scene& scene, std::string n)
    : name(std::move(n)), scene_(&scene), transform_(*this), alive_(MakeAliveFlag()) {}

GameObject::~GameObject() { *alive_ = false; }

void GameObject::RefreshActiveInHierarchy() {
    const Transform* p = transform_.parent_;
    const bool now = activeSelf_ && (!p || p->owner_->activeInHierarchy_);
    // A child depends only on its own flag and this value, so an unchanged value ends the walk.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    for (Transform* c : transform_.children_) c->owner_->RefreshActiveInHierarchy();
}

void GameObject::SetActive(bool active) {
    if (active == activeSelf_ || destroyed_) return;
    bool parentActive = !transform_.parent() || transform_.parent()->gameObject().activeInHierarchy();
    if (active) {
        activeSelf_ = true;
        RefreshActiveInHierarchy();
        if (parentActive && !scene_->loading()) scene_->ActivateTree(*this);
    } else {
        // Deactivation runs before the flags drop, and activation after they rise, so the scene
        // starts on a tree marked active both times.
        if (parentActive && !scene_->loading()) scene_->DeactivateTree(*this);
        activeSelf_ = false;
        RefreshActiveInHierarchy();
    }
}

void GameObject::OnHierarchyActiveMaybeChanged(bool wasActive) {
    if (scene_->loading() || destroyed_) return;
    bool now = activeInHierarchy();
    if (now == wasActive) return;
    if (now) {
        scene_->ActivateTree(*this);
    } else {
        // Reparented under an inactive object: run the deactivation steps as if it had been
        // switched off in place.
        activeSelf_ = true;
        scene_->DeactivateTree(*this);
    }
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    c->owner_ = this;
    c->ordinal_ = static_cast<uint32_t>(components_.size());
    // Taken before the move empties c. Awake may add components and reallocate the list, but the
    // component itself stays where it is on the heap.
    Component& ref = *c;
    components_.push_back(std::move(c));
    if (!scene_->loading() && activeInHierarchy()) {
        ref.awoken_ = true;
        ref.Awake();
        // Awake may have disabled the component or switched off its object, so both are checked
        // again.
        if (ref.enabled_ && activeInHierarchy()) scene_->EnableComponent(ref);
    }
}

// An empty path yields this object. "a/b" finds "a", then "b" below it; "a/" gives the same as
// "a".
GameObject* GameObject::FindChild(std::string_view path) const {
    const GameObject* o = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        Transform* t = o->transform_.Find(part);
        if (!t) return nullptr;
        o = &t->gameObject();
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(o);
}

}  // namespace engine
