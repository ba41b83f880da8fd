#pragma once
// Base of the 2D colliders. A collider takes part in physics (rays, trigger contacts) exactly
// while it is active and enabled: it joins the physics world in OnEnable and leaves it in
// OnDisable, so queries only ever look at live colliders.
#include <cstdint>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"

namespace engine {

// Axis-aligned box in world units.
struct Box2D {
    Vec2 center;
    Vec2 halfSize;
    Vec2 min() const { return center - halfSize; }
    Vec2 max() const { return center + halfSize; }
    // Interiors intersect: boxes that only share an edge do not overlap.
    bool Overlaps(const Box2D& o) const;
};

class Collider2D : public Component {
public:
    Collider2D() = default;
    // A copy takes the settings, not the place in the physics world (it joins when enabled).
    Collider2D(const Collider2D& o) : Component(o), isTrigger(o.isTrigger) {}
    ~Collider2D() override;

    // A trigger reports the colliders that start overlapping it (OnTriggerEnter2D on both
    // objects). Rays hit triggers too unless Physics2D says otherwise.
    bool isTrigger = false;

    // The physics layer is the object's.
    int layer() const;

    // The world box that rays and contacts use.
    virtual Box2D worldBox() const = 0;

    // Final: membership of the physics world must follow the life cycle exactly.
    void OnEnable() final;
    void OnDisable() final;

private:
    friend class Physics2D;
    bool registered_ = false;
    // Renewed at every registration: a contact is tied to one enabled stretch of a collider,
    // and earlier registration wins ties.
    uint64_t serial_ = 0;
};

}  // namespace engine
