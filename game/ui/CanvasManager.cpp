#include "game/ui/CanvasManager.h"

#include <string>

#include "engine/base/Application.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/Scene.h"
#include "engine/store/KeyValueStore.h"
#include "game/player/PlayerManager.h"
#include "game/run/GameManager.h"
#include "game/run/PlayerPrefsX.h"
#include "game/services/AdManager.h"
#include "game/ui/AnimButtonHierarchy.h"
#include "game/ui/AnimationTransition.h"
#include "game/ui/AnimationTransitionManager.h"
#include "game/ui/CountingText.h"
#include "game/ui/OfferGrid.h"

namespace hop {

CanvasManager::AnimationTransitionInStart CanvasManager::OnAnimationTransitionInStart{"CanvasManager.OnAnimationTransitionInStart"};
CanvasManager::AnimationTransitionInEnd CanvasManager::OnAnimationTransitionInEnd{"CanvasManager.OnAnimationTransitionInEnd"};
CanvasManager::AnimationTransitionOutStart CanvasManager::OnAnimationTransitionOutStart{"CanvasManager.OnAnimationTransitionOutStart"};
CanvasManager::AnimationTransitionOutEnd CanvasManager::OnAnimationTransitionOutEnd{"CanvasManager.OnAnimationTransitionOutEnd"};

namespace {

// The ad orchestrator of the application, or nullptr when there is none.
AdManager* Ads() { return AdManager::i; }

void SetAlpha(engine::CanvasGroup* g, float a) {
    if (g) g->alpha = a;
}

}  // namespace

CanvasManager::CanvasManager(const CanvasManager& o)
    : MonoBehaviorHelper(o),
      scoreText(o.scoreText),
      bestScoreText(o.bestScoreText),
      lastScoreText(o.lastScoreText),
      canvasGroupInstruction(o.canvasGroupInstruction),
      canvasGroupScore(o.canvasGroupScore),
      canvasGroupGameOver(o.canvasGroupGameOver),
      canvasGroupMaskShop(o.canvasGroupMaskShop),
      lifeText(o.lifeText),
      diamondText(o.diamondText),
      buttonContinueWithLife(o.buttonContinueWithLife),
      buttonContinueWithDiamond(o.buttonContinueWithDiamond),
      buttonGetFreeLife(o.buttonGetFreeLife),
      buttonGetFreeDiamonds(o.buttonGetFreeDiamonds),
      buttonRestart(o.buttonRestart),
      buttonCloseMask(o.buttonCloseMask),
      m_animationTransitionManager(o.m_animationTransitionManager),
      m_animationTransition(o.m_animationTransition),
      timeAlphaAnim(o.timeAlphaAnim) {}

void CanvasManager::RemapRefs(const engine::CloneMap& map) {
    map.Remap(scoreText);
    map.Remap(bestScoreText);
    map.Remap(lastScoreText);
    map.Remap(canvasGroupInstruction);
    map.Remap(canvasGroupScore);
    map.Remap(canvasGroupGameOver);
    map.Remap(canvasGroupMaskShop);
    map.Remap(lifeText);
    map.Remap(diamondText);
    map.Remap(buttonContinueWithLife);
    map.Remap(buttonContinueWithDiamond);
    map.Remap(buttonGetFreeLife);
    map.Remap(buttonGetFreeDiamonds);
    map.Remap(buttonRestart);
    map.Remap(buttonCloseMask);
    map.Remap(m_animationTransitionManager);
    map.Remap(m_animationTransition);
}

// --- Transition events ---------------------------------------------------------------------

// Raising an event nobody listens to calls nobody; it is raised all the same so the trace
// shows every moment of the wipe.
void CanvasManager::_AnimationTransitionInStart() { OnAnimationTransitionInStart.Raise(); }
void CanvasManager::_AnimationTransitionInEnd() { OnAnimationTransitionInEnd.Raise(); }
void CanvasManager::_AnimationTransitionOutStart() { OnAnimationTransitionOutStart.Raise(); }
void CanvasManager::_AnimationTransitionOutEnd() { OnAnimationTransitionOutEnd.Raise(); }

// --- Life cycle ----------------------------------------------------------------------------

void CanvasManager::OnEnable() {
    GameManager::OnSetPoint.Subscribe<&CanvasManager::SetPointText>(this);
    GameManager::OnSetDiamond.Subscribe<&CanvasManager::SetDiamondText>(this);
    GameManager::OnGameOverEnded.Subscribe<&CanvasManager::OnGameOverEnded>(this);
}

void CanvasManager::OnDisable() {
    GameManager::OnSetPoint.Unsubscribe<&CanvasManager::SetPointText>(this);
    GameManager::OnSetDiamond.Unsubscribe<&CanvasManager::SetDiamondText>(this);
    GameManager::OnGameOverEnded.Unsubscribe<&CanvasManager::OnGameOverEnded>(this);
}

void CanvasManager::Start() {
    // The orchestrator outlives this scene: only the controller of the current scene may hear it.
    AdManager::AdRewarded.Subscribe<&CanvasManager::AdManager_AdRewarded>(this);
    // A rewarded ad that ends without its reward gives the offers and the restart back.
    AdManager::RewardedAdClosed.Subscribe<&CanvasManager::AbandonRewardRequest>(this);
    AdManager::RewardedAdOpenFailed.Subscribe<&CanvasManager::AbandonRewardRequest>(this);
    // An ad that loads while the offers are up makes the free ones available at once.
    AdManager::RewardedAdLoaded.Subscribe<&CanvasManager::OnRewardedAdLoaded>(this);
    subscribedToAds_ = true;

    GameManager* gm = gameManager();
    SetBestScoreText(gm ? gm->GestBestScore() : 0);
    SetPointText(0);
    SetCountText(lastScoreText.get(), "LAST: ", gm ? gm->GestLastScore() : 0);
    SetLifeText(gm ? gm->GetLife() : 0);

    SetAlpha(canvasGroupInstruction.get(), 1);
    SetAlpha(canvasGroupGameOver.get(), 0);
    SetAlpha(canvasGroupMaskShop.get(), 0);
    if (canvasGroupGameOver) canvasGroupGameOver->gameObject().SetActive(false);

    SetDiamondText(gm ? gm->diamond() : 0);
}

void CanvasManager::OnDestroy() {
    if (subscribedToAds_) {
        AdManager::AdRewarded.Unsubscribe<&CanvasManager::AdManager_AdRewarded>(this);
        AdManager::RewardedAdClosed.Unsubscribe<&CanvasManager::AbandonRewardRequest>(this);
        AdManager::RewardedAdOpenFailed.Unsubscribe<&CanvasManager::AbandonRewardRequest>(this);
        AdManager::RewardedAdLoaded.Unsubscribe<&CanvasManager::OnRewardedAdLoaded>(this);
    }
    subscribedToAds_ = false;
}

// --- Texts ---------------------------------------------------------------------------------

void CanvasManager::SetCountText(engine::UIText* t, const char* prefix, int value) {
    if (!t) return;
    // Written in place: the text keeps its buffer from one change to the next.
    t->text.assign(prefix);
    t->text += std::to_string(value);
}

void CanvasManager::SetPointText(int point) {
    SetCountText(scoreText.get(), "", point);
    GameManager* gm = gameManager();
    if (gm && point > gm->GestBestScore()) SetBestScoreText(point);
}

void CanvasManager::SetCounter(engine::UIText* t, int value) {
    if (!t) return;
    // A counter that counts shows its new value over a moment; the value itself changed at once.
    if (auto* counter = t->gameObject().GetComponent<CountingText>()) counter->CountTo(value);
    else SetCountText(t, "X ", value);
}

void CanvasManager::SetDiamondText(int diamond) { SetCounter(diamondText.get(), diamond); }
void CanvasManager::SetBestScoreText(int p) { SetCountText(bestScoreText.get(), "BEST: ", p); }
void CanvasManager::SetLifeText(int lives) { SetCounter(lifeText.get(), lives); }

float CanvasManager::alphaInstruction() const {
    return canvasGroupInstruction ? canvasGroupInstruction->alpha : 0.0f;
}
void CanvasManager::SetAlphaInstruction(float a) { SetAlpha(canvasGroupInstruction.get(), a); }

// --- Game-over screen ----------------------------------------------------------------------

void CanvasManager::ButtonLogic() {
    if (restarting_) return;
    offersLive_ = true;
    AdManager* ads = Ads();
    const bool rewardReady = ads && ads->IsRewardReady();
    GameManager* gm = gameManager();
    const int lives = gm ? gm->GetLife() : 0;
    const int diamonds = gm ? gm->diamond() : 0;
    ActivateButton(buttonContinueWithLife.get(), lives > 0);
    ActivateButton(buttonGetFreeLife.get(), lives <= 0 && rewardReady);
    ActivateButton(buttonGetFreeDiamonds.get(), diamonds < kContinuePrice && rewardReady);
    ActivateButton(buttonContinueWithDiamond.get(), diamonds >= kContinuePrice);
}

void CanvasManager::ActivateButton(engine::Button* b, bool activate) {
    if (!b) return;
    SetAlpha(b->gameObject().GetComponent<engine::CanvasGroup>(), activate ? 1.0f : kUnavailableAlpha);
    b->interactable = activate;
}

void CanvasManager::AddButtonListener() {
    if (restarting_) return;
    ButtonLogic();
    if (buttonRestart) buttonRestart->interactable = true;
}

void CanvasManager::OnRewardedAdLoaded() {
    engine::CanvasGroup* g = canvasGroupGameOver.get();
    if (offersLive_ && !awaitingReward_ && g && g->gameObject().activeInHierarchy()) ButtonLogic();
}

void CanvasManager::RemoveListener() {
    offersLive_ = false;
    for (engine::Button* b : {buttonContinueWithLife.get(), buttonGetFreeLife.get(), buttonGetFreeDiamonds.get(),
                              buttonContinueWithDiamond.get(), buttonRestart.get()})
        if (b) b->interactable = false;
}

void CanvasManager::OnGameOverEnded() {
    // Takes presses again (a continue or a restart switched it off as it left).
    if (engine::CanvasGroup* g = canvasGroupGameOver.get()) g->interactable = true;
    ButtonLogic();
    gameOverFade_.Show(canvasGroupGameOver.get(), timeAlphaAnim, [this] { GameOverFadedIn(); });
}

void CanvasManager::GameOverFadedIn() {
    // A rewarded ad asked for during the fade keeps the buttons off until its reward comes.
    if (!awaitingReward_) AddButtonListener();
}

void CanvasManager::SetCanvasGroupGameOverAlpha(float fromA, float toA) {
    // Stops a fade-in still running, which would otherwise turn the buttons back on as the screen
    // leaves. A screen that is leaving takes no press, its round buttons included: a touch there
    // is a hop.
    if (engine::CanvasGroup* g = canvasGroupGameOver.get(); g && toA < fromA) g->interactable = false;
    gameOverFade_.Fade(canvasGroupGameOver.get(), fromA, toA, timeAlphaAnim, [this] { AddButtonListener(); });
}

void CanvasManager::SetCanvasGroupInstructionAlpha(float fromA, float toA) {
    instructionFade_.Fade(canvasGroupInstruction.get(), fromA, toA, timeAlphaAnim);
}

// --- Presses -------------------------------------------------------------------------------

void CanvasManager::OnClickedButton(engine::GameObject* b) {
    // Under the closing wipe nothing more is carried out (the shop would open over the reload).
    if (!b || restarting_) return;
    auto* button = b->GetComponent<engine::Button>();
    if (!button || !button->IsInteractable()) return;
    const std::string& name = b->name;
    auto has = [&name](const char* part) { return name.find(part) != std::string::npos; };
    if (has("ContinueWithLife")) OnClickedContinueWithLife();
    else if (has("ContinueWithDiamond")) OnClickedContinueWithDiamond();
    else if (has("ButtonGet3Life")) OnClickedGetFreeLife();
    else if (has("ButtonGet300Diamonds")) OnClickedGetFreeDiamonds();
    else if (has("GameOver")) OnClickedRestart();
    else if (has("ButtonMask")) OnClickedButtonMask();
}

void CanvasManager::OnClickedContinueWithLife() {
    RemoveListener();
    SetCanvasGroupGameOverAlpha(1, 0);
    GameManager* gm = gameManager();
    if (gm) {
        gm->AddLife(-1);
        SetLifeText(gm->GetLife());
    }
    if (PlayerManager* pm = playerManager()) pm->Continue();
}

void CanvasManager::OnClickedContinueWithDiamond() {
    RemoveListener();
    SetCanvasGroupGameOverAlpha(1, 0);
    if (GameManager* gm = gameManager()) gm->AddDiamond(-kContinuePrice);
    if (PlayerManager* pm = playerManager()) pm->Continue();
}

void CanvasManager::OnClickedGetFreeLife() {
    RemoveListener();
    awaitingReward_ = true;
    // No ad to show (none loaded, or it just expired): nothing will answer, so give the screen back.
    if (AdManager* ads = Ads(); !ads || !ads->ShowRewarded(RewardType::GetLife)) AbandonRewardRequest();
}

void CanvasManager::OnClickedGetFreeDiamonds() {
    RemoveListener();
    awaitingReward_ = true;
    if (AdManager* ads = Ads(); !ads || !ads->ShowRewarded(RewardType::GetGems)) AbandonRewardRequest();
}

void CanvasManager::AdManager_AdRewarded(RewardType rewardType) {
    awaitingReward_ = false;
    GameManager* gm = gameManager();
    if (rewardType == RewardType::GetLife) {
        if (gm) {
            gm->AddLife(kRewardLives);
            SetLifeText(gm->GetLife());
        }
        if (buttonGetFreeLife) buttonGetFreeLife->gameObject().SetActive(false);
    } else if (rewardType == RewardType::GetGems) {
        if (gm) {
            gm->AddDiamond(kRewardDiamonds);
            SetDiamondText(gm->diamond());
        }
        if (buttonGetFreeDiamonds) buttonGetFreeDiamonds->gameObject().SetActive(false);
    }
    // The offers left close up, with no hole where the granted one was.
    if (engine::Button* any = buttonContinueWithLife.get())
        if (engine::Transform* grid = any->transform().parent())
            if (auto* layout = grid->gameObject().GetComponent<OfferGrid>()) layout->Relayout();
    ButtonLogic();
    AddButtonListener();
}

void CanvasManager::AbandonRewardRequest() {
    if (!awaitingReward_) return;
    awaitingReward_ = false;
    ButtonLogic();
    AddButtonListener();
}

void CanvasManager::OnClickedRestart() {
    // One restart per scene: every button goes off at the press (a second press, or a reward or
    // an ad that ends meanwhile, would otherwise run or offer something under the closing wipe).
    if (restarting_) return;
    RemoveListener();
    restarting_ = true;
    // Nothing opens under the closing wipe (the leaderboard would hold the reload up).
    if (engine::CanvasGroup* g = canvasGroupGameOver.get()) g->interactable = false;
    engine::TweenManager::Main().KillAll();
    // The button groups slide out under the closing wipe (started after the kill, so they move).
    std::vector<AnimButtonHierarchy*> groups;
    scene().FindAll(groups);
    for (AnimButtonHierarchy* g : groups) g->DoAnimOut();
    if (AdManager* ads = Ads()) ads->ShowInterstitial(0);
    AnimationTransition* wipe = m_animationTransition.get();
    if (!wipe) {
        // No wipe in this scene: reload at once.
        RemoveListener();
        scene().RequestReload();
        return;
    }
    wipe->DoAnimationIn([this] {
        RemoveListener();
        if (engine::Camera* c = cam()) PlayerPrefsX::SetColor("BACKGROUND_COLOR", c->backgroundColor);
        if (auto* store = engine::KeyValueStore::Main()) store->Flush();
        scene().RequestReload();
    });
}

// --- Mask shop -----------------------------------------------------------------------------

void CanvasManager::OnClickedButtonMask() {
    if (!canvasGroupMaskShop) return;
    maskShopFade_.Show(canvasGroupMaskShop.get(), kMaskShopFade);
    if (engine::Button* close = buttonCloseMask.get()) {
        // Connected at every opening, once: repeated openings must not stack closes.
        close->onClick.RemoveListener<&CanvasManager::CloseButtonMask>(this);
        close->onClick.AddListener<&CanvasManager::CloseButtonMask>(this);
    }
}

void CanvasManager::CloseButtonMask() { maskShopFade_.Hide(canvasGroupMaskShop.get(), kMaskShopFade); }

void CanvasManager::OnClickedQuit() { engine::Application::Quit(); }

}  // namespace hop
