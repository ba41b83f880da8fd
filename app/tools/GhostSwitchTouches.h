#pragma once
// The ghost's switch takes its own touches: a touch that begins on it (while it is on screen)
// flips the ghost, and neither it nor the rest of that finger's touch reaches the game. Wrap the
// host's touches with it before anything that records them, so a recorded run holds only the
// touches the game saw and plays again the same without a ghost.
#include <vector>

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Scene.h"
#include "game/player/GhostCharacter.h"

namespace hop::app {

class GhostSwitchTouches final : public engine::TouchSource {
public:
    // While one of these is up, it covers the switch and a touch there is its own.
    static constexpr const char* kCoveringScreens[] = {"PauseScreen", "MaskShopScreen", "RateUsPopup"};

    GhostSwitchTouches(engine::TouchSource& inner, engine::Scene& scene);
    void Poll(double now, std::vector<engine::Touch>& out) override;
    int presses() const { return presses_; }

private:
    bool OnSwitch(engine::Vec2 pixel);
    bool Claimed(int finger) const;
    void Release(int finger);

    engine::TouchSource& inner_;
    engine::Scene& scene_;
    engine::Ref<engine::GameObject> switch_;
    engine::Ref<GhostCharacter> ghost_;
    std::vector<int> claimed_;  // fingers whose touch began on the switch
    int presses_ = 0;
};

}  // namespace hop::app
