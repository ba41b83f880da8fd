#pragma once
// Box collider. Boxes stay axis-aligned: the object's rotation is ignored (the game only turns
// square bodies by quarter turns), its world position and scale are not.
#include <cstdint>

#include "engine/physics/Collider2D.h"

namespace engine {

class BoxCollider2D : public Collider2D {
    HS_COMPONENT(BoxCollider2D)
public:
    // In the object's local units.
    Vec2 size{1, 1};
    Vec2 offset{0, 0};

    // Centre: world position + offset scaled by the world scale; half size: size × |scale| / 2.
    // Kept until the object's world placement, the size or the offset changes.
    Box2D worldBox() const override;

private:
    // What the kept box was worked out from; a copy starts without one.
    struct Kept {
        uint64_t version = 0;  // the transform's worldVersion(); 0: nothing kept
        Vec2 size, offset;
        Box2D box;
        Kept() = default;
        Kept(const Kept&) {}
        Kept& operator=(const Kept&) {
            version = 0;
            return *this;
        }
    };
    mutable Kept kept_;
};

}  // namespace engine
