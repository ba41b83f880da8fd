#pragma once
// The interface's answer to what happens in a run: the score pops at every point; a diamond
// picked up flies from the character to the diamond counter, which counts it and pops when it
// arrives; the
// first time a run beats the best of earlier runs a "NEW BEST" banner pops up under the last
// score, and at the game over the best is marked and the banner comes back; a death flashes the screen white. Pictures only:
// no text, no rule and no stored value changes here.
#include <array>
#include <cstddef>

#include "engine/anim/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/run/MonoBehaviorHelper.h"
#include "game/ui/CountingText.h"

namespace hop {

class HudFeedback : public MonoBehaviorHelper {
    HS_COMPONENT(HudFeedback)
public:
    static constexpr size_t kFlyingDiamonds = 4;
    static constexpr float kFlightTime = 0.45f;
    // How far the score and the diamond counter grow at a pop (the layout leaves room for both).
    static constexpr float kScorePop = 1.25f;
    static constexpr float kBannerTime = 1.6f;
    static constexpr float kFlashAlpha = 0.6f;
    static constexpr float kFlashTime = 0.3f;
    static constexpr engine::Color kBestHighlight = engine::Color::Hex(0xFFD23F);

    engine::Ref<engine::Transform> score;
    engine::Ref<CountingText> diamondCount;  // shows a flying diamond once it has arrived
    engine::Ref<engine::RectTransform> diamondIcon;
    // Images on a full-screen rectangle anchored at its bottom-left corner, hidden until used.
    std::array<engine::Ref<engine::UIImage>, kFlyingDiamonds> flyingDiamonds;
    engine::Ref<engine::CanvasGroup> banner;
    engine::Ref<engine::UIImage> flash;
    engine::Ref<engine::UIText> bestText;
    // The banner comes back for the game-over screen of a run that beat the best, and gives way
    // to the mask shop.
    engine::Ref<engine::CanvasGroup> shop;
    engine::Ref<engine::CanvasGroup> gameOver;
    engine::Ref<engine::Canvas> canvas;        // the HUD's

    bool bestBeaten() const { return beaten_; }

    void OnSetPoint(int point);
    void OnSetDiamond(int diamonds);
    void OnGameOverStarted();
    void OnGameOverEnded();

    HudFeedback() = default;
    HudFeedback(const HudFeedback& o)
        : MonoBehaviorHelper(o), score(o.score), diamondCount(o.diamondCount), diamondIcon(o.diamondIcon),
          flyingDiamonds(o.flyingDiamonds), banner(o.banner), flash(o.flash), bestText(o.bestText), shop(o.shop), gameOver(o.gameOver), canvas(o.canvas) {}

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    void RemapRefs(const engine::CloneMap& map) override;

private:
    void Pop(engine::Transform* t, engine::Tween& handle, float from);
    void Fly(size_t i, float k);
    void Landed(size_t i);
    void ShowBanner();

    int lastPoint_ = 0, lastDiamonds_ = 0, bestBefore_ = 0;
    bool beaten_ = false, bannerStays_ = false;
    size_t nextDiamond_ = 0;
    std::array<engine::Vec2, kFlyingDiamonds> from_{}, to_{};
    std::array<engine::Tween, kFlyingDiamonds> flights_{};
    // Whether a diamond is on its way (held back from the counter until it arrives).
    std::array<bool, kFlyingDiamonds> flying_{};
    engine::Tween scorePop_, bannerPop_, bannerTween_, flashTween_, bestPop_;
};

}  // namespace hop
