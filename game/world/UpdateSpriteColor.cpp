/*
 * Runs an endless routine that copies the camera's background colour to the sprite once a frame,
 * rounding each channel on the way.
 */
#include "game/world/UpdateSpriteColor.h"

#include <cmath>

#include "engine/scene/CloneMap.h"

namespace hop {

void UpdateSpriteColor::RemapRefs(const engine::CloneMap& map) { map.Remap(image); }

float UpdateSpriteColor::Quantise(float v) {
    v = engine::Clamp01(v);
    // An input of 0.5 gives 127.5, which rounds to the even 128, so 128/255 comes back.
    return std::nearbyint(v * 255.0f) / 255.0f;  // default rounding mode: halves to even
}

engine::Routine UpdateSpriteColor::Follow() {
    for (;;) {
        if (engine::Camera* c = cam(); c && image) {
            engine::Color b = c->backgroundColor;
            image->color = {Quantise(b.r), Quantise(b.g), Quantise(b.b), Quantise(b.a)};
        }
        co_await engine::WaitForFrame{};
    }
}

}  // namespace hop
