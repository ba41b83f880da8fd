#pragma once
// Set-up aid: scales the body and its shadow so that the body sprite is one world unit across.
#include "engine/render/Renderers.h"
#include "engine/scene/Component.h"

namespace hop {

class FixeSpritePlayerSize : public engine::Component {
    HS_COMPONENT(FixeSpritePlayerSize)
public:
    engine::Ref<engine::SpriteRenderer> sprite;
    engine::Ref<engine::SpriteRenderer> shadow;
    void FixSize();
    void RemapRefs(const engine::CloneMap& map) override;
};

}  // namespace hop
