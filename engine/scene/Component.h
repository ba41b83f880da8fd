#pragma once
// Component pattern: behaviour attached to a scene object. The scene calls the life-cycle steps
// below, always in this documented order, and every other part of the engine relies on it:
//
//   Awake            once, when the object is first active in the hierarchy (at scene load for
//                    objects that start active; later for objects that start inactive).
//   OnEnable         on every activation (right after Awake the first time).
//   Start            once, in the start phase of the first frame after the component was enabled,
//                    before its first Update.
//   Update           every frame while the object is active in the hierarchy and enabled. (A
//                    component that does not override it leaves the update pass after its first
//                    frame; an override must not call the base version.)
//   OnTriggerEnter2D when an overlap between a trigger and another collider begins.
//   OnDisable        on every deactivation (also before destruction).
//   OnDestroy        when the object is destroyed (scene unload included), if Awake ran.
//   OnApplicationQuit when the application quits, before the scene is unloaded.
//
// A component is copied when its object is cloned: declare HS_COMPONENT(ClassName) in the class
// so the clone has the right type, and override RemapRefs for fields that refer to objects inside
// the cloned tree (they are pointed at the copies).
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"

namespace engine {

class GameObject;
class Transform;
class Scene;
class Collider2D;
class CloneMap;

// The engine's UI pieces, tagged so the UI walks (layout, drawing, touches), which look at every
// element, find them without a dynamic_cast. Derived classes keep their base's tag.
enum class UiPart : uint8_t { None, RectTransform, CanvasGroup, Image, Text, Canvas };

class Component {
public:
    HS_POOLED_ALLOCATION
    Component() : alive_(MakeAliveFlag()) {}
    // Copies settings only: the copy belongs to no object until it is attached.
    Component(const Component& o)
        : enabled_(o.enabled_), noUpdate_(o.noUpdate_), drawn_(o.drawn_), uiPart_(o.uiPart_), alive_(MakeAliveFlag()) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    GameObject& gameObject() const { return *owner_; }
    UiPart uiPart() const { return uiPart_; }
    Transform& transform() const;
    Scene& scene() const;

    bool enabled() const { return enabled_; }
    // Enabling or disabling an active object's component runs OnEnable / OnDisable.
    void SetEnabled(bool enabled);
    // Active in the hierarchy and enabled.
    bool isActiveAndEnabled() const;

    const AliveFlag& AliveToken() const { return alive_; }

    // Timed call of an operation by its name, in game time (see CallByName). Cancelled when the
    // component is destroyed.
    void Invoke(std::string_view method, float delaySeconds);
    void CancelInvoke();
    bool IsInvoking(std::string_view method) const;
    // Runs the operation named `method`; returns false when this component has none by that name.
    virtual bool CallByName(std::string_view method);

    // Runs `routine` at once up to its first wait; it then belongs to this component.
    bool StartRoutine(Routine routine);
    // Stops every routine this component started.
    void StopAllRoutines();

    virtual std::unique_ptr<Component> CloneComponent() const = 0;
    virtual void RemapRefs(const CloneMap&) {}

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The base version only notes that there is no override, so the scene stops calling it.
    virtual void Update() { noUpdate_ = true; }
    virtual void OnTriggerEnter2D(Collider2D&) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}

protected:
    // For the constructors of the UI pieces.
    explicit Component(UiPart part) : uiPart_(part), alive_(MakeAliveFlag()) {}
    // For the constructors of the world's renderers: while enabled and active the component is in
    // the scene's list of what the world draws (Scene::drawn), which the draw list walks.
    void MarkDrawn() { drawn_ = true; }

private:
    friend class GameObject;
    friend class Scene;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startPending_ = false;
    bool listed_ = false;    // in the scene's update list (see Scene::RunUpdates)
    bool noUpdate_ = false;  // its class has no Update of its own
    bool drawn_ = false;     // its class draws in the world (MarkDrawn)
    bool drawListed_ = false;  // in the scene's list of what the world draws
    UiPart uiPart_ = UiPart::None;
    uint32_t ordinal_ = 0;   // place among its object's components
    AliveFlag alive_;
};

#define HS_COMPONENT(Type)                                                      \
public:                                                                         \
    std::unique_ptr<::engine::Component> CloneComponent() const override {      \
        return std::make_unique<Type>(*this);                                   \
    }                                                                           \
                                                                                \
private:

}  // namespace engine
