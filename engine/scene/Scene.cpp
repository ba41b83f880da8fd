/*
 * Takes game objects through creation or cloning, activation, the frame phases and destruction.
 * New objects pass through Register, which hands out the rising serials that order the lists
 * enabled_ and drawn_. ActivateTree and Build wake components, EnableComponent lists them and
 * queues their Start, and RunUpdates walks enabled_. Destroy only queues an object; EndFrame tears
 * the queued ones down, erases them, and then carries out a reload through Unload and Build.
 */
#include "engine/scene/Scene.h"

#include <algorithm>

#include "engine/scene/CloneMap.h"

namespace engine {

// The object's serial decides first, then the place on it: serial 3 ordinal 1 comes before serial
// 4 ordinal 0. The binary searches on enabled_ and drawn_ rely on this order, so neither number
// may change while a component is listed.
bool Scene::CreatedBefore(const Component* a, const Component* b) {
    const uint64_t sa = a->owner_->serial_, sb = b->owner_->serial_;
    return sa != sb ? sa < sb : a->ordinal_ < b->ordinal_;
}

Scene::Scene() : cloneMap_(std::make_unique<CloneMap>()) {
    pendingStarts_.reserve(256);
    destroyQueue_.reserve(64);
    enabled_.reserve(1024);
    drawn_.reserve(1024);
}

void Scene::List(Component& c) {
    if (c.listed_ || c.noUpdate_) return;
    c.listed_ = true;
    ++enabledVersion_;
    // Mostly new objects, which come last.
    if (enabled_.empty() || CreatedBefore(enabled_.back(), &c)) {
        enabled_.push_back(&c);
        return;
    }
    enabled_.insert(std::upper_bound(enabled_.begin(), enabled_.end(), &c, CreatedBefore), &c);
}

void Scene::Unlist(Component& c) {
    if (!c.listed_) return;
    c.listed_ = false;
    ++enabledVersion_;
    auto it = std::lower_bound(enabled_.begin(), enabled_.end(), &c, CreatedBefore);
    if (it != enabled_.end() && *it == &c) enabled_.erase(it);
}

void Scene::ListDrawn(Component& c) {
    if (c.drawListed_ || !c.drawn_) return;
    c.drawListed_ = true;
    ++drawnVersion_;
    if (drawn_.empty() || CreatedBefore(drawn_.back(), &c)) {
        drawn_.push_back(&c);
        return;
    }
    drawn_.insert(std::upper_bound(drawn_.begin(), drawn_.end(), &c, CreatedBefore), &c);
}

void Scene::UnlistDrawn(Component& c) {
    if (!c.drawListed_) return;
    c.drawListed_ = false;
    ++drawnVersion_;
    auto it = std::lower_bound(drawn_.begin(), drawn_.end(), &c, CreatedBefore);
    if (it != drawn_.end() && *it == &c) drawn_.erase(it);
}

// Expects a child without a parent, since nothing is taken out of a former parent's children_.
void Scene::Attach(GameObject& child, GameObject& parent) {
    child.transform_.parent_ = &parent.transform_;
    parent.transform_.children_.push_back(&child.transform_);
    child.transform_.MarkWorldDirty();
    child.RefreshActiveInHierarchy();
}

// Unloads while all members still exist: DestroyNow uses routines_ and the lists, and routines_
// would otherwise be destroyed before objects_.
Scene::~Scene() { Unload(false); }

void Scene::Register(std::unique_ptr<GameObject> o) {
    o->serial_ = nextSerial_++;
    objects_.push_back(std::move(o));
}

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
    auto o = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& ref = *o;
    Register(std::move(o));
    // Parented before activation so it never counts as a root object for a moment.
    if (parent) Attach(ref, *parent);
    if (!loading_ && ref.activeInHierarchy()) ActivateTree(ref);
    return ref;
}

// Copies an object, then its children depth first, and records each original with its copy in the
// map. Nothing wakes here, and references are left for Instantiate to remap once the map is
// complete.
GameObject& Scene::CloneTree(const GameObject& src, GameObject* parent, CloneMap& map) {
    auto o = std::make_unique<GameObject>(*this, src.name);
    GameObject& copy = *o;
    Register(std::move(o));
    map.Add(&src, &copy);
    copy.layer = src.layer;
    copy.activeSelf_ = src.activeSelf_;
    // Right for an object without a parent; Attach refreshes it for the others.
    copy.activeInHierarchy_ = src.activeSelf_;
    copy.transform_.localPosition_ = src.transform_.localPosition_;
    copy.transform_.localRotation_ = src.transform_.localRotation_;
    copy.transform_.localScale_ = src.transform_.localScale_;
    if (parent) Attach(copy, *parent);
    for (auto& c : src.components_) {
        auto cc = c->CloneComponent();
        cc->owner_ = &copy;
        cc->ordinal_ = static_cast<uint32_t>(copy.components_.size());
        map.Add(c.get(), cc.get());
        copy.components_.push_back(std::move(cc));
    }
    for (Transform* ch : src.transform_.children_) CloneTree(ch->gameObject(), &copy, map);
    return copy;
}

GameObject& Scene::Instantiate(const GameObject& original, GameObject* parent, bool worldPositionStays) {
    // The scene's map and stack are reused (a reload clones hundreds of objects); a clone made
    // while another is being copied gets its own.
    CloneMap local;
    std::vector<GameObject*> localStack;
    const bool reuse = !cloning_;
    CloneMap& map = reuse ? *cloneMap_ : local;
    std::vector<GameObject*>& stack = reuse ? cloneStack_ : localStack;
    cloning_ = true;
    map.Clear();
    stack.clear();
    Vec3 wp = original.transform_.position();
    Quat wr = original.transform_.rotation();
    // Cloned without the parent, which is attached after the copying. A parent inside the
    // original's own tree therefore does not pull the copy into what is being copied.
    GameObject& copy = CloneTree(original, nullptr, map);
    // Every component of the copy may refer to objects of the copy.
    stack.push_back(&copy);
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        for (auto& c : g->components_) c->RemapRefs(map);
        for (Transform* ch : g->transform_.children_) stack.push_back(&ch->gameObject());
    }
    // Released before activation, so an Instantiate called from Awake can use the shared map and
    // stack again. A nested call leaves the flag to the outer one.
    if (reuse) cloning_ = false;
    if (parent) {
        Attach(copy, *parent);
        if (worldPositionStays) {
            copy.transform_.SetPosition(wp);
            copy.transform_.SetRotation(wr);
        }
    }
    // Comes last, so Awake and OnEnable see the final parent, placement and remapped references.
    if (!loading_ && copy.activeInHierarchy()) ActivateTree(copy);
    return copy;
}

void Scene::EnableComponent(Component& c) {
    // Listed first: OnEnable may switch it (or its object) off again, which unlists it.
    List(c);
    ListDrawn(c);
    c.OnEnable();
    // startPending_ keeps a component that is switched off and on before its first Start from
    // being queued twice.
    if (!c.started_ && !c.startPending_) {
        c.startPending_ = true;
        pendingStarts_.push_back(Ref<Component>(&c));
    }
}

// Leaves the lists before OnDisable runs and stops the routines after it, so routines started in
// OnDisable end too.
void Scene::DisableComponent(Component& c) {
    Unlist(c);
    UnlistDrawn(c);
    c.OnDisable();
    routines_.StopAll(&c);
}

// Goes through the object's own components before its children. Awake runs once in a component's
// life, with OnEnable straight after it, before the next component's Awake.
void Scene::ActivateTree(GameObject& o) {
    if (!o.activeSelf_ || o.destroyed_) return;
    // Index loop: Awake may add components.
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (!o.activeInHierarchy()) return;  // a component switched its own object off
        if (!c.awoken_) {
            c.awoken_ = true;
            c.Awake();
        }
        if (c.enabled_ && o.activeInHierarchy()) EnableComponent(c);
    }
    for (size_t i = 0; i < o.transform_.children_.size(); ++i)
        ActivateTree(o.transform_.children_[i]->gameObject());
}

void Scene::DeactivateTree(GameObject& o) {
    if (!o.activeSelf_) return;
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (c.awoken_ && c.enabled_) DisableComponent(c);
    }
    for (size_t i = 0; i < o.transform_.children_.size(); ++i)
        DeactivateTree(o.transform_.children_[i]->gameObject());
}

void Scene::Destroy(GameObject& o) {
    if (o.destroyed_) return;
    // An object is queued once however often this is called, and stays intact until EndFrame.
    if (std::find(destroyQueue_.begin(), destroyQueue_.end(), &o) == destroyQueue_.end()) destroyQueue_.push_back(&o);
}

void Scene::DontDestroyOnLoad(GameObject& o) {
    GameObject* root = &o;
    while (root->transform_.parent()) root = &root->transform_.parent()->gameObject();
    // Unload checks this flag on roots only, so a call on a child marks the top of its tree.
    root->keepOnLoad_ = true;
}

// Tears down a whole tree: OnDisable first, then OnDestroy with children before parents. The
// objects stay in objects_, marked destroyed_, until EndFrame or Unload erases them, so pointers
// left in the queue can still be followed and a second call returns at once.
void Scene::DestroyNow(GameObject& o) {
    if (o.destroyed_) return;
    if (o.activeInHierarchy()) DeactivateTree(o);
    // Children first, so a component's OnDestroy still sees its parent.
    while (!o.transform_.children_.empty()) DestroyNow(o.transform_.children_.back()->gameObject());
    for (auto& c : o.components_) {
        if (c->awoken_) c->OnDestroy();
        routines_.Forget(c.get());
        Unlist(*c);  // one switched off while the scene was loading was never unlisted
        UnlistDrawn(*c);
    }
    o.destroyed_ = true;
    // Taking itself out of the parent's children_ is what lets the parent's loop over its last
    // child come to an end.
    if (Transform* p = o.transform_.parent_) {
        auto& sib = p->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &o.transform_), sib.end());
        o.transform_.parent_ = nullptr;
        o.transform_.MarkWorldDirty();
        o.RefreshActiveInHierarchy();
    }
    *o.alive_ = false;
    for (auto& c : o.components_) *c->alive_ = false;
}

GameObject* Scene::FindObject(std::string_view name, bool includeInactive) const {
    for (auto& o : objects_)
        if (!o->destroyed_ && o->name == name && (includeInactive || o->activeInHierarchy())) return o.get();
    return nullptr;
}

void Scene::RunPendingStarts() {
    // Index loop: a Start may enable further components, which start in this same pass.
    for (size_t i = 0; i < pendingStarts_.size(); ++i) {
        Component* c = pendingStarts_[i].get();
        if (!c || c->started_) continue;
        if (!c->isActiveAndEnabled()) continue;  // stays pending until it is active again
        c->started_ = true;
        c->startPending_ = false;
        c->Start();
    }
    // Drops the started and the destroyed ones. An inactive component keeps its entry and its
    // startPending_ flag, so enabling it again adds no second entry.
    pendingStarts_.erase(std::remove_if(pendingStarts_.begin(), pendingStarts_.end(),
                                        [](const Ref<Component>& r) { return !r || r->started_; }),
                         pendingStarts_.end());
}

// Calls Update in creation order over a list that the updates themselves may edit. A component
// stays valid during its own Update because Destroy waits for EndFrame.
void Scene::RunUpdates() {
    // Objects created from here on wait for the next frame.
    const uint64_t firstNew = nextSerial_;
    for (size_t i = 0; i < enabled_.size();) {
        Component& c = *enabled_[i];
        GameObject& o = *c.owner_;
        // The list is sorted by serial, so the first new object ends the pass: with firstNew 10,
        // serial 10 and everything after it wait.
        if (o.serial_ >= firstNew) break;
        if (!c.started_ || !c.enabled_ || o.destroyed_ || !o.activeInHierarchy_) {
            ++i;
            continue;
        }
        const uint64_t version = enabledVersion_;
        c.Update();
        if (c.noUpdate_) Unlist(c);  // the base Update: nothing to call from now on
        // The update switched components on or off: carry on after it in creation order.
        i = version == enabledVersion_
                ? i + 1
                : static_cast<size_t>(std::upper_bound(enabled_.begin(), enabled_.end(), &c, CreatedBefore) -
                                      enabled_.begin());
    }
}

void Scene::RunRoutines() { routines_.Run(); }

void Scene::EndFrame() {
    if (!destroyQueue_.empty()) {
        // Destroying may queue more (OnDestroy can destroy others); drain until empty.
        while (!destroyQueue_.empty()) {
            GameObject* o = destroyQueue_.back();
            destroyQueue_.pop_back();
            DestroyNow(*o);
        }
        // Erased only once the queue is empty, since its entries are raw pointers to these
        // objects.
        objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](auto& o) { return o->destroyed_; }),
                       objects_.end());
    }
    if (reloadPending_) {
        // Cleared first, so a reload requested during the build is kept for the next EndFrame.
        reloadPending_ = false;
        Unload(true);
        Build();
    }
}

void Scene::Unload(bool keepSurvivors) {
    // Roots in reverse creation order; their children go with them.
    for (size_t i = objects_.size(); i-- > 0;) {
        GameObject& o = *objects_[i];
        if (o.destroyed_ || o.transform_.parent_) continue;
        if (keepSurvivors && o.keepOnLoad_) continue;
        DestroyNow(o);
    }
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](auto& o) { return o->destroyed_; }),
                   objects_.end());
    destroyQueue_.clear();
}

void Scene::Load(Builder builder) {
    builder_ = std::move(builder);
    Unload(true);
    Build();
}

void Scene::Build() {
    // Objects that outlived the unload sit below this index and are not visited by the pass below.
    size_t first = objects_.size();
    loading_ = true;
    if (builder_) builder_(*this);
    loading_ = false;
    ++loadCount_;
    // Awake and OnEnable of everything the builder made, in creation order; objects created
    // meanwhile (clones made in Awake) activate themselves as they appear.
    for (size_t i = first; i < objects_.size(); ++i) {
        GameObject& o = *objects_[i];
        if (o.destroyed_ || !o.activeInHierarchy()) continue;
        for (size_t k = 0; k < o.components_.size(); ++k) {
            Component& c = *o.components_[k];
            if (c.awoken_) continue;
            if (!o.activeInHierarchy()) break;
            c.awoken_ = true;
            c.Awake();
            if (c.enabled_ && o.activeInHierarchy()) EnableComponent(c);
        }
    }
    if (onLoaded) onLoaded(*this);
}

// Components hear of the quit before anything is torn down. Unload(false) then takes the objects
// marked keepOnLoad_ as well.
void Scene::Quit() {
    for (size_t i = 0; i < objects_.size(); ++i) {
        GameObject& o = *objects_[i];
        if (o.destroyed_) continue;
        for (size_t k = 0; k < o.components_.size(); ++k)
            if (o.components_[k]->awoken_) o.components_[k]->OnApplicationQuit();
    }
    Unload(false);
}

}  // namespace engine
