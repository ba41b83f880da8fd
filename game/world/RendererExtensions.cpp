#include "game/world/RendererExtensions.h"

#include <cmath>

#include "engine/scene/Transform.h"

namespace hop {

namespace {

float Dot(engine::Vec3 a, engine::Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

struct Plane {
    engine::Vec3 normal;  // points into the volume
    float offset;         // inside: normal · p + offset >= 0
};

}  // namespace

bool RendererExtensions::IsVisibleFrom(const engine::Bounds& bounds, const engine::Camera& camera) {
    const engine::Transform& t = camera.transform();
    const engine::Vec3 p = t.position();
    const engine::Quat q = t.rotation();
    const engine::Vec3 right = q.Rotate({1, 0, 0}), up = q.Rotate({0, 1, 0}), forward = q.Rotate({0, 0, 1});
    const float h = camera.orthographicSize, w = h * camera.aspect();
    const Plane planes[6] = {
        {right, w - Dot(right, p)},           {-right, w + Dot(right, p)},
        {up, h - Dot(up, p)},                 {-up, h + Dot(up, p)},
        {forward, -kNearClip - Dot(forward, p)}, {-forward, kFarClip + Dot(forward, p)},
    };
    const engine::Vec3 c = bounds.center, e = bounds.extents;
    for (const Plane& pl : planes) {
        // The box corner furthest along the normal decides: if even that one is outside, all are.
        const float reach = std::fabs(pl.normal.x) * e.x + std::fabs(pl.normal.y) * e.y + std::fabs(pl.normal.z) * e.z;
        if (Dot(pl.normal, c) + pl.offset + reach < 0) return false;
    }
    return true;
}

}  // namespace hop
