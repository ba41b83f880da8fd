#pragma once
// Keeps a sprite in the background's colour, quantised to 8 bits per channel, every frame.
#include "game/run/MonoBehaviorHelper.h"

namespace hop {

class UpdateSpriteColor : public MonoBehaviorHelper {
    HS_COMPONENT(UpdateSpriteColor)
public:
    engine::Ref<engine::SpriteRenderer> image;
    void Start() override { StartRoutine(Follow()); }
    void RemapRefs(const engine::CloneMap& map) override;

    // Clamp to 0..1, to the nearest of 256 steps (halves to even), back to 0..1.
    static float Quantise(float channel);

private:
    engine::Routine Follow();
};

}  // namespace hop
