#include "engine/physics/Collider2D.h"

#include "engine/physics/Physics2D.h"
#include "engine/scene/GameObject.h"

namespace engine {

bool Box2D::Overlaps(const Box2D& o) const {
    Vec2 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
    return a0.x < b1.x && b0.x < a1.x && a0.y < b1.y && b0.y < a1.y;
}

Collider2D::~Collider2D() {
    // Normally OnDisable has already left the world; this covers components freed without it.
    if (registered_) Physics2D::Unregister(*this);
}

int Collider2D::layer() const { return gameObject().layer; }

void Collider2D::OnEnable() { Physics2D::Register(*this); }

void Collider2D::OnDisable() { Physics2D::Unregister(*this); }

}  // namespace engine
