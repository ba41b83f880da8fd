/*
 * Shifts a background layer against the camera's movement and, when looping, reuses its parts as
 * an endless strip. Start records the camera position and sorts the parts from left to right;
 * Update relies on that order, treating the front as the leftmost part and the back as the
 * rightmost. Each wrap therefore rotates the list to match, and a frame moves one part at most.
 */
#include "game/world/Parallaxing.h"

#include <algorithm>

#include "engine/base/Time.h"
#include "engine/render/Renderers.h"
#include "engine/scene/GameObject.h"
#include "game/world/RendererExtensions.h"

namespace hop {

namespace {

bool HasRenderer(const engine::GameObject& o) {
    return o.GetComponent<engine::SpriteRenderer>() || o.GetComponent<engine::MeshRenderer>();
}

// Leaves out untouched when it returns false, so callers test the result before using the bounds.
bool RendererBounds(const engine::GameObject& o, engine::Bounds& out) {
    if (auto* r = o.GetComponent<engine::SpriteRenderer>()) {
        out = r->bounds();
        return true;
    }
    if (auto* r = o.GetComponent<engine::MeshRenderer>()) {
        out = r->bounds();
        return true;
    }
    return false;
}

}  // namespace

void Parallaxing::Start() {
    engine::Transform* ct = camTransform();
    // Gives the first Update a real position to compare with, so the layer does not jump.
    if (ct) previousCamPos = ct->position();
    if (!isLooping) return;
    backgroundPart.clear();
    for (engine::Transform* child : transform().children())
        if (HasRenderer(child->gameObject())) backgroundPart.push_back(child);
    std::stable_sort(backgroundPart.begin(), backgroundPart.end(),
                     [](engine::Transform* a, engine::Transform* b) { return a->position().x < b->position().x; });
}

void Parallaxing::Update() {
    engine::Transform* ct = camTransform();
    engine::Camera* c = cam();
    if (!ct || !c) return;
    const engine::Vec3 camPos = ct->position();

    const float dx = previousCamPos.x - camPos.x;
    const float t = engine::Clamp01(smoothing * engine::Time::Main().deltaTime());
    engine::Vec3 p = transform().position();
    // If the camera moves right by 0.5 with smoothing 1 and a frame of 0.02 s, dx is -0.5, t is
    // 0.02 and the layer shifts by -1.
    p.x += 100 * dx * t;
    transform().SetPosition(p);

    if (isLooping && !backgroundPart.empty()) {
        engine::Transform* first = backgroundPart.front();
        engine::Bounds firstBounds, lastBounds;
        // Being out of view is not enough: the part must also lie left of the camera, or one still
        // waiting on the right would be moved.
        if (first->position().x < camPos.x && RendererBounds(first->gameObject(), firstBounds) &&
            !RendererExtensions::IsVisibleFrom(firstBounds, *c)) {
            engine::Transform* last = backgroundPart.back();
            RendererBounds(last->gameObject(), lastBounds);
            const float z = first->position().z;
            // One width of the last part beyond it, with y at the bottom edge of the view.
            first->SetPosition({last->position().x + lastBounds.size().x, camPos.y - c->orthographicSize, z});
            // Rotate the strip by one: no allocation, the list keeps its size.
            std::rotate(backgroundPart.begin(), backgroundPart.begin() + 1, backgroundPart.end());
        } else if (backgroundPart.size() > 1 && RendererBounds(first->gameObject(), firstBounds)) {
            // The layer scales about its own origin, which has drifted from the camera's centre,
            // so a zoom out can open the view left of the strip: then the rightmost part, out of
            // view, goes to the left end.
            engine::Bounds before = firstBounds;
            // The place a part would take just left of the strip. If it is in view, there is a gap
            // to fill.
            before.center.x -= firstBounds.size().x;
            engine::Transform* last = backgroundPart.back();
            if (RendererExtensions::IsVisibleFrom(before, *c) && RendererBounds(last->gameObject(), lastBounds) &&
                !RendererExtensions::IsVisibleFrom(lastBounds, *c)) {
                const float z = last->position().z;
                last->SetPosition({first->position().x - firstBounds.size().x, camPos.y - c->orthographicSize, z});
                // Rotating through reverse iterators brings the last entry to the front.
                std::rotate(backgroundPart.rbegin(), backgroundPart.rbegin() + 1, backgroundPart.rend());
            }
        }
    }

    previousCamPos = ct->position();
}

}  // namespace hop
