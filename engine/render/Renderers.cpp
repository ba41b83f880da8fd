/*
 * Computes world-space boxes for the renderers and converts between world units and screen pixels
 * for the camera. Sees tests such boxes against the view, and the two point conversions undo each
 * other in x and y, sharing its half height and aspect-derived half width.
 */
#include "engine/render/Renderers.h"

#include <cmath>

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace engine {

Bounds SpriteRenderer::bounds() const {
    if (!sprite) return {transform().position(), {}};
    Vec3 s = transform().lossyScale();
    // Absolute scales keep a mirrored sprite's extents positive; otherwise min and max would swap
    // and Sees could miss it.
    Vec3 size{sprite->size.x * std::fabs(s.x), sprite->size.y * std::fabs(s.y), 0};
    // The box is centred on the sprite, not its pivot: pivot.y 0 with height 2 moves the centre up
    // by 1.
    Vec3 pivotOffset{(0.5f - sprite->pivot.x) * size.x, (0.5f - sprite->pivot.y) * size.y, 0};
    return {transform().position() + pivotOffset, size * 0.5f};
}

Bounds MeshRenderer::bounds() const {
    Vec3 s = transform().lossyScale();
    return {transform().position(), Vec3{size.x * std::fabs(s.x), size.y * std::fabs(s.y), 0} * 0.5f};
}

float Camera::aspect() const { return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height()); }

Camera* Camera::main(const Scene& scene) {
    for (auto& o : scene.objects()) {
        if (!o->activeInHierarchy()) continue;
        if (auto* c = o->GetComponent<Camera>(); c && c->isMain && c->enabled()) return c;
    }
    return nullptr;
}

bool Camera::Sees(const Bounds& b) const {
    Vec3 p = transform().position();
    float h = orthographicSize, w = orthographicSize * aspect();
    return b.max().x >= p.x - w && b.min().x <= p.x + w && b.max().y >= p.y - h && b.min().y <= p.y + h;
}

Vec3 Camera::ScreenToWorldPoint(Vec2 px) const {
    Vec3 p = transform().position();
    float h = orthographicSize, w = orthographicSize * aspect();
    // Pixel y grows upwards here, unlike in the draw list: y 0 is the bottom edge of the view.
    return {p.x - w + 2 * w * px.x / static_cast<float>(Screen::width()),
            p.y - h + 2 * h * px.y / static_cast<float>(Screen::height()), 0};
}

Vec2 Camera::WorldToScreenPoint(Vec3 world) const {
    Vec3 p = transform().position();
    float h = orthographicSize, w = orthographicSize * aspect();
    // Needs a non-zero `orthographicSize`, as it divides by the view's size.
    return {(world.x - (p.x - w)) / (2 * w) * static_cast<float>(Screen::width()),
            (world.y - (p.y - h)) / (2 * h) * static_cast<float>(Screen::height())};
}

}  // namespace engine
