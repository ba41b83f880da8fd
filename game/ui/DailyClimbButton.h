#pragma once
// The daily climb's button with the day's tries beside it, on the start screen and on the
// game-over screen. It shows only while the games service offers a daily climb (online, the
// server has told today's); with no try left it stays, faded, saying so, and a press on it does
// nothing (not even start the run under it). The
// start screen's one leaves when the run starts, and a daily run's start screen has none (the
// game-over screen's offers the next try).
#include <string>

#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UIText.h"
#include "game/run/MonoBehaviorHelper.h"

namespace hop {

class DailyClimbButton : public MonoBehaviorHelper {
    HS_COMPONENT(DailyClimbButton)
public:
    engine::Ref<engine::GameObject> content;  // shown or hidden (this component's object stays on)
    engine::Ref<engine::Button> button;
    engine::Ref<engine::CanvasGroup> buttonGroup;  // faded when no try is left
    engine::Ref<engine::UIText> tries;
    bool onStartScreen = false;

    void Start() override { Update(); }
    void Update() override;
    void Press();
    void RemapRefs(const engine::CloneMap& map) override;

    // What the line beside the button says.
    static std::string TriesText(int attempts, int attemptsLeft, bool starting);

private:
    int shownLeft_ = -2, shownAttempts_ = -1;
    bool shownStarting_ = false;
};

}  // namespace hop
