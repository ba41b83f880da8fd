#include "platform/BoxCollider2D.h"

#include <cmath>

#include "platform/Transform.h"

namespace engine {

Box2D BoxCollider2D::worldBox() const {
    const Transform& t = transform();
    Vec3 p = t.position();
    Vec3 s = t.lossyScale();
    // A mirrored object (negative scale) mirrors the offset but keeps a positive extent.
    return Box2D{{p.x + offset.x * s.x, p.y + offset.y * s.y},
                 {std::fabs(size.x * s.x) * 0.5f, std::fabs(size.y * s.y) * 0.5f}};
}

}  // namespace engine
