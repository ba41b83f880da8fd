/*
 * Works out a collider's world box and keeps it until one of its inputs changes.
 */
#include "engine/physics/BoxCollider2D.h"

#include <cmath>

#include "engine/scene/Transform.h"

namespace engine {

namespace {
// Bits rather than ==, so a NaN matches itself and the kept box still serves; 0 against -0 merely
// costs a recomputation.
bool SameBits(Vec2 a, Vec2 b) { return FloatBits(a.x) == FloatBits(b.x) && FloatBits(a.y) == FloatBits(b.y); }
}  // namespace

Box2D BoxCollider2D::worldBox() const {
    const Transform& t = transform();
    const uint64_t version = t.worldVersion();
    if (kept_.version == version && SameBits(kept_.size, size) && SameBits(kept_.offset, offset)) return kept_.box;
    Vec3 p = t.position();
    // Size 2 and offset 1 at scale -3 give half size 3 and a centre shifted by -3.
    Vec3 s = t.lossyScale();
    // A mirrored object (negative scale) mirrors the offset but keeps a positive extent.
    const Box2D box{{p.x + offset.x * s.x, p.y + offset.y * s.y},
                    {std::fabs(size.x * s.x) * 0.5f, std::fabs(size.y * s.y) * 0.5f}};
    kept_.version = version;
    kept_.size = size;
    kept_.offset = offset;
    kept_.box = box;
    return box;
}

}  // namespace engine
