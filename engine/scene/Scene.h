#pragma once
// The scene: owns every object, runs their components' life cycle (see Component.h), and is
// rebuilt on reload by running its builder again. Objects marked with DontDestroyOnLoad survive.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Routine.h"

namespace engine {

class Scene {
public:
    using Builder = std::function<void(Scene&)>;

    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Creates an active object under `parent` (nullptr: the root). While the builder runs, the
    // life cycle waits until the builder is done; afterwards Awake/OnEnable run as objects appear.
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);

    // Copies `original` with its children and components. The copy is placed under `parent`
    // keeping its local placement, or keeping its world placement when worldPositionStays.
    // Awake/OnEnable run for the copies that are active in the hierarchy.
    GameObject& Instantiate(const GameObject& original, GameObject* parent = nullptr, bool worldPositionStays = false);

    // Destroys the object and its children at the end of the current frame.
    void Destroy(GameObject& object);
    // Keeps a root object (and its children) alive across reloads.
    void DontDestroyOnLoad(GameObject& object);

    // First component of type T (or derived) on an object active in the hierarchy, in creation order.
    template <class T>
    T* FindFirstActive() const {
        for (auto& o : objects_) {
            if (o->destroyed_ || !o->activeInHierarchy()) continue;
            if (auto* t = o->GetComponent<T>()) return t;
        }
        return nullptr;
    }
    // Every component of type T, in creation order; inactive objects only when asked.
    template <class T>
    void FindAll(std::vector<T*>& out, bool includeInactive = false) const {
        for (auto& o : objects_) {
            if (o->destroyed_ || (!includeInactive && !o->activeInHierarchy())) continue;
            for (auto& c : o->components_)
                if (auto* t = ComponentAs<T>(c.get())) out.push_back(t);
        }
    }
    GameObject* FindObject(std::string_view name, bool includeInactive = false) const;

    // Sets the builder and builds the scene (first load).
    void Load(Builder builder);
    // Asks for a reload; it is carried out between frames (EndFrame).
    void RequestReload() { reloadPending_ = true; }
    bool reloadPending() const { return reloadPending_; }
    int loadCount() const { return loadCount_; }
    bool loading() const { return loading_; }
    // Called once per load, after the builder and the first Awake pass.
    std::function<void(Scene&)> onLoaded;

    // Frame phases, called by the engine's game loop in this order.
    void RunPendingStarts();
    void RunUpdates();
    void RunRoutines();
    // Carries out pending destructions, then a pending reload.
    void EndFrame();

    // Application quit: OnApplicationQuit on every component of active and inactive objects that
    // awoke, then everything is unloaded (OnDisable, OnDestroy).
    void Quit();

    // Creation order of components: their object's, then their place on it.
    static bool CreatedBefore(const Component* a, const Component* b);

    RoutineScheduler& routines() { return routines_; }
    size_t objectCount() const { return objects_.size(); }
    // Every enabled component of an object active in the hierarchy whose class draws in the world
    // (the renderers: Component::MarkDrawn), in creation order. `drawnVersion()` changes whenever
    // the list does.
    const std::vector<Component*>& drawn() const { return drawn_; }
    uint64_t drawnVersion() const { return drawnVersion_; }
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

private:
    friend class GameObject;
    friend class Component;
    void Register(std::unique_ptr<GameObject> o);
    void ActivateTree(GameObject& o);
    void DeactivateTree(GameObject& o);
    void EnableComponent(Component& c);
    void DisableComponent(Component& c);
    void DestroyNow(GameObject& o);
    void Unload(bool keepSurvivors);
    void Build();
    GameObject& CloneTree(const GameObject& src, GameObject* parent, CloneMap& map);
    void List(Component& c);
    void Unlist(Component& c);
    void ListDrawn(Component& c);
    void UnlistDrawn(Component& c);
    void Attach(GameObject& child, GameObject& parent);

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Ref<Component>> pendingStarts_;
    // Every enabled component of an object active in the hierarchy that has an Update of its own
    // (as far as is known yet), in creation order (object, then component): the Update pass walks
    // this instead of every component of every object.
    std::vector<Component*> enabled_;
    uint64_t enabledVersion_ = 0;
    std::vector<Component*> drawn_;
    uint64_t drawnVersion_ = 0;
    std::unique_ptr<CloneMap> cloneMap_;  // Instantiate's scratch
    std::vector<GameObject*> cloneStack_;
    bool cloning_ = false;  // bumped on every change, so the pass notices edits
    std::vector<GameObject*> destroyQueue_;
    RoutineScheduler routines_;
    Builder builder_;
    uint64_t nextSerial_ = 1;
    bool loading_ = false;
    bool reloadPending_ = false;
    int loadCount_ = 0;
};

}  // namespace engine
