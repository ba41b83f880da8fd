#pragma once
// 2D physics over one world of box colliders per process: ray casts and trigger contacts.
// Colliders join the world while active and enabled (see Collider2D), so a query never walks
// the scene, and neither queries nor Step allocate once the world has warmed up.
#include <limits>

#include "engine/physics/Collider2D.h"

namespace engine {

struct RaycastHit2D {
    Collider2D* collider = nullptr;  // nullptr: nothing was hit
    Vec2 point{};
    float distance = 0;  // from the origin, in world units
    explicit operator bool() const { return collider != nullptr; }
};

class Physics2D {
public:
    // Objects on this layer are never reported by rays with the default mask.
    static constexpr int kIgnoreRaycastLayer = 2;
    static constexpr int kAllLayers = ~0;
    static constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);

    // The nearest collider on the segment origin + direction × [0, distance] whose layer is in
    // `layerMask` (bit n for layer n). A collider containing the origin is hit at distance 0.
    // Boxes are closed: a ray that just reaches an edge hits it. Equally near colliders: the one
    // registered first wins. A zero or non-finite direction, a non-finite origin and a negative
    // or NaN distance hit nothing.
    static RaycastHit2D Raycast(Vec2 origin, Vec2 direction,
                                float distance = std::numeric_limits<float>::infinity(),
                                int layerMask = kDefaultRaycastLayers);

    // Whether rays report triggers (default true).
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);

    // Once per frame: for every pair of a trigger and another collider (a trigger too) that
    // overlap now and did not at the previous Step, or whose overlap was broken by disabling or
    // deactivating either one, calls OnTriggerEnter2D(other) on every component of each side's
    // object. New pairs are collected first, then delivered in registration order; a pair is
    // dropped if either collider has meanwhile gone (destroyed, disabled, deactivated).
    static void Step();

    // Forgets every collider, contact and setting (tests). Colliders that are still enabled
    // rejoin only when they are enabled again.
    static void Reset();

private:
    friend class Collider2D;
    static void Register(Collider2D& c);
    static void Unregister(Collider2D& c);
};

}  // namespace engine
