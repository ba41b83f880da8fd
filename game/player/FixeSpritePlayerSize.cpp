/*
 * Measures the body sprite, logs its size and rescales body and shadow by the body's width.
 */
#include "game/player/FixeSpritePlayerSize.h"

#include <cstdio>

#include "engine/base/Log.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"

namespace hop {

void FixeSpritePlayerSize::RemapRefs(const engine::CloneMap& map) {
    map.Remap(sprite);
    map.Remap(shadow);
}

void FixeSpritePlayerSize::FixSize() {
    if (!sprite || !shadow) return;
    engine::Vec3 size = sprite->bounds().size();
    char text[96];
    std::snprintf(text, sizeof text, "size = (%.2f, %.2f, %.2f)", static_cast<double>(size.x),
                  static_cast<double>(size.y), static_cast<double>(size.z));
    engine::Log::Info(text);
    if (size.x == 0) return;  // nothing to measure: leave the scales alone
    // Both axes are divided by the width, so the proportions stay: a width of 2.5 gives 0.4 on x
    // and y.
    engine::Vec3 scale{1 / size.x, 1 / size.x, 0};
    sprite->transform().SetLocalScale(scale);
    shadow->transform().SetLocalScale(scale);
}

}  // namespace hop
