#pragma once
// Box collider. Boxes stay axis-aligned: the object's rotation is ignored (the game only turns
// square bodies by quarter turns), its world position and scale are not.
#include "platform/Collider2D.h"

namespace engine {

class BoxCollider2D : public Collider2D {
    HS_COMPONENT(BoxCollider2D)
public:
    // In the object's local units.
    Vec2 size{1, 1};
    Vec2 offset{0, 0};

    // Centre: world position + offset scaled by the world scale; half size: size × |scale| / 2.
    Box2D worldBox() const override;
};

}  // namespace engine
