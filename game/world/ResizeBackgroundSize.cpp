/*
 * Takes the orthographic view's size in world units and the sprite's unscaled size, and sets the
 * local scale once to their ratio on each axis.
 */
#include "game/world/ResizeBackgroundSize.h"

#include "engine/input/Input.h"
#include "engine/render/Renderers.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace hop {

void ResizeBackgroundSize::Start() {
    auto* sr = gameObject().GetComponent<engine::SpriteRenderer>();
    if (!sr) return;
    transform().SetLocalScale({1, 1, 1});
    engine::Camera* c = engine::Camera::main(scene());
    if (!sr->sprite || !c) return;
    // The sprite's own half-extents: its size at scale 1, whatever its parents' scale.
    const float ex = sr->sprite->size.x * 0.5f, ey = sr->sprite->size.y * 0.5f;
    if (ex <= 0 || ey <= 0 || engine::Screen::height() <= 0) return;
    const float hv = 2 * c->orthographicSize;
    const float wv = hv / static_cast<float>(engine::Screen::height()) * static_cast<float>(engine::Screen::width());
    // With orthographicSize 5 on a 1920x1080 screen, hv is 10 and wv about 17.78, so a 4 by 2
    // sprite gets scale (4.44, 5, 1).
    transform().SetLocalScale({wv / (2 * ex), hv / (2 * ey), 1});
}

}  // namespace hop
