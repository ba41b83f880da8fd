#pragma once
// The interface controller: keeps the HUD texts in step with the run, shows the game-over screen
// with its four offers, carries out what its buttons do (continue with a life or with diamonds,
// a rewarded ad for lives or diamonds, restart), opens and closes the mask shop, and owns the
// four screen-wipe events that the wipe raises.
#include <string>

#include "engine/anim/Tween.h"
#include "engine/base/Event.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UIText.h"
#include "game/run/MonoBehaviorHelper.h"
#include "game/services/RewardType.h"
#include "game/ui/ScreenFader.h"

namespace hop {

class AnimationTransition;
class AnimationTransitionManager;

class CanvasManager : public MonoBehaviorHelper {
    HS_COMPONENT(CanvasManager)
public:
    using AnimationTransitionInStart = engine::Event<>;
    using AnimationTransitionInEnd = engine::Event<>;
    using AnimationTransitionOutStart = engine::Event<>;
    using AnimationTransitionOutEnd = engine::Event<>;

    // What a continue with diamonds costs, and the balance from which it is offered.
    static constexpr int kContinuePrice = 100;
    static constexpr int kRewardLives = 3;
    static constexpr int kRewardDiamonds = 300;
    static constexpr float kUnavailableAlpha = 0.5f;
    static constexpr float kMaskShopFade = 1.0f;

    engine::Ref<engine::UIText> scoreText;
    engine::Ref<engine::UIText> bestScoreText;
    engine::Ref<engine::UIText> lastScoreText;
    engine::Ref<engine::CanvasGroup> canvasGroupInstruction;
    engine::Ref<engine::CanvasGroup> canvasGroupScore;
    engine::Ref<engine::CanvasGroup> canvasGroupGameOver;
    engine::Ref<engine::CanvasGroup> canvasGroupMaskShop;
    engine::Ref<engine::UIText> lifeText;
    engine::Ref<engine::UIText> diamondText;
    engine::Ref<engine::Button> buttonContinueWithLife;
    engine::Ref<engine::Button> buttonContinueWithDiamond;
    engine::Ref<engine::Button> buttonGetFreeLife;
    engine::Ref<engine::Button> buttonGetFreeDiamonds;
    engine::Ref<engine::Button> buttonRestart;
    engine::Ref<engine::Button> buttonCloseMask;
    engine::Ref<AnimationTransitionManager> m_animationTransitionManager;
    engine::Ref<AnimationTransition> m_animationTransition;
    static AnimationTransitionInStart OnAnimationTransitionInStart;
    static AnimationTransitionInEnd OnAnimationTransitionInEnd;
    static AnimationTransitionOutStart OnAnimationTransitionOutStart;
    static AnimationTransitionOutEnd OnAnimationTransitionOutEnd;
    // Fades of the game-over and instruction screens, in seconds.
    float timeAlphaAnim = 1;

    // Raised by the wipe only.
    void _AnimationTransitionInStart();
    void _AnimationTransitionInEnd();
    void _AnimationTransitionOutStart();
    void _AnimationTransitionOutEnd();

    float alphaInstruction() const;
    void SetAlphaInstruction(float a);

    void SetPointText(int point);
    void SetDiamondText(int diamond);
    void SetBestScoreText(int p);
    void OnGameOverEnded();
    void ButtonLogic();
    void ActivateButton(engine::Button* b, bool activate);
    void AddButtonListener();
    void RemoveListener();
    void SetCanvasGroupGameOverAlpha(float fromA, float toA);
    void SetCanvasGroupInstructionAlpha(float fromA, float toA);

    // A finished press, handed on by the press feedback: `b` is the pressed button's object.
    void OnClickedButton(engine::GameObject* b);
    void OnClickedContinueWithLife();
    void OnClickedContinueWithDiamond();
    void OnClickedGetFreeLife();
    void OnClickedGetFreeDiamonds();
    void OnClickedRestart();
    void AdManager_AdRewarded(RewardType rewardType);
    void OnClickedButtonMask();
    void CloseButtonMask();
    void OnClickedQuit();

    // For the rewarded-ad recovery: true from a rewarded-ad request until its reward arrives (or
    // the request is given up). While it is true every game-over button stays non-interactable.
    bool IsAwaitingReward() const { return awaitingReward_; }
    // Gives up a rewarded-ad request that will bring no reward (nothing was loaded, the ad failed
    // to open, or it was closed before the reward): the offers are evaluated again and the
    // restart made interactable, as a reward would. Does nothing when no request is pending.
    void AbandonRewardRequest();

    CanvasManager() = default;
    // Scene settings only; a copy owns no tweens and waits for no reward.
    CanvasManager(const CanvasManager& o);

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnDestroy() override;
    void RemapRefs(const engine::CloneMap& map) override;

private:
    void SetLifeText(int lives);
    void SetCountText(engine::UIText* t, const char* prefix, int value);
    // "X " and the value on the lives' or the diamonds' counter.
    void SetCounter(engine::UIText* t, int value);
    void GameOverFadedIn();
    void OnRewardedAdLoaded();

    bool subscribedToAds_ = false;
    bool awaitingReward_ = false;
    // The game-over buttons answer presses (set with them, cleared when a press turns them off).
    bool offersLive_ = false;
    // A restart is under way: nothing turns the buttons back on until the scene reloads.
    bool restarting_ = false;
    ScreenFader gameOverFade_, instructionFade_;
    // The mask shop takes touches while it is seen, and blocks them until it is gone.
    ScreenFader maskShopFade_{ScreenFader::Touches::FollowFade};
};

}  // namespace hop
