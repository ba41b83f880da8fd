#pragma once
// Drops the score display in from above when the opening wipe begins, once per scene.
#include "engine/scene/Component.h"

namespace hop {

class AnimationScore : public engine::Component {
    HS_COMPONENT(AnimationScore)
public:
    // Start delay of the drop-in, in seconds.
    float delay = 0;

    void DoAnimIn();

    void Start() override;
    void OnDisable() override;
};

}  // namespace hop
