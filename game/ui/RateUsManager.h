#pragma once
// Asks the player to rate the game once enough games have ended: game overs are counted in the
// store ("NUMOFLEVELPLAYED") and, past the threshold, a pop-up offers yes (open the store page,
// never ask again), later (count again from zero) and never.
#include <string>

#include "engine/scene/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "game/ui/ScreenFader.h"

namespace hop {

class RateUsManager : public engine::Component {
    HS_COMPONENT(RateUsManager)
public:
    // The prompt shows at the first game over at which the stored count plus one exceeds this.
    int NumberOfLevelPlayedToShowRateUs = 30;
    // The game's own page in the store.
    std::string ANDROIDURL = "market://details?id=org.hopscale.game";
    engine::Ref<engine::Button> btnYes;
    engine::Ref<engine::Button> btnLater;
    engine::Ref<engine::Button> btnNever;
    engine::Ref<engine::CanvasGroup> popupCanvasGroup;

    static constexpr const char* kCountKey = "NUMOFLEVELPLAYED";
    static constexpr int kNeverAgain = -1;
    static constexpr float kFade = 1.0f;

    void CheckIfPromptRateDialogue();
    void PromptPopup();
    void HidePopup();
    void OnClickedYes();
    void OnClickedLater();
    void OnClickedNever();
    void AddButtonListeners();
    void RemoveButtonListener();

    RateUsManager() = default;
    RateUsManager(const RateUsManager& o)
        : engine::Component(o), NumberOfLevelPlayedToShowRateUs(o.NumberOfLevelPlayedToShowRateUs),
          ANDROIDURL(o.ANDROIDURL), btnYes(o.btnYes), btnLater(o.btnLater), btnNever(o.btnNever),
          popupCanvasGroup(o.popupCanvasGroup) {}

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void RemapRefs(const engine::CloneMap& map) override;

private:
    void Answer(int stored);

    ScreenFader fade_;
};

}  // namespace hop
