#pragma once
// A pooled background sprite. It does not follow the camera: at every hop it glides the other way
// by its own scale times the hop, so large sprites seem near and small ones far. One that ends a
// glide out of view goes back to the pool and a fresh one is placed ahead of the character.
#include "engine/render/Renderers.h"
#include "game/run/MonoBehaviorHelper.h"

namespace hop {

class ParallaxSprite : public MonoBehaviorHelper {
    HS_COMPONENT(ParallaxSprite)
public:
    engine::Ref<engine::SpriteRenderer> rend;

    bool IsVisibleByCam();
    // The depth factor: the horizontal local scale, read when it is needed.
    float smoothing() const;
    // Handler of the character's hop: (duration, landing point minus take-off point, arc height).
    void OnPlayerJump(float animTime, float distX, float distY, float jumpHeight);

    // Sorting order the initial fill gives a sprite of this scale: bigger sprites in front, and a
    // scale of exactly 1 behind the small ones.
    static int SortingOrderForScale(float s);

    void OnEnable() override;
    void OnDisable() override;
    void RemapRefs(const engine::CloneMap& map) override;
};

}  // namespace hop
