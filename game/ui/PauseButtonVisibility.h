#pragma once
// Shows the HUD's pause button only while the play area itself is in front: while any screen is
// up over it (game over with its shop, prompt, leaderboard and ads, or the pause screen itself)
// the button is hidden and takes no press.
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"

namespace hop {

class PauseButtonVisibility : public engine::Component {
    HS_COMPONENT(PauseButtonVisibility)
public:
    engine::Ref<engine::GameObject> button;
    // A screen counts as up while it is active and not fully faded out.
    std::vector<engine::Ref<engine::GameObject>> screens;

    void Start() override { Update(); }
    void Update() override;
    void RemapRefs(const engine::CloneMap& map) override;
};

}  // namespace hop
