/*
 * Counts game overs in the key-value store and prompts for a rating when the count is high enough.
 * The game manager's event drives the check; the prompt fades in, takes one answer, stores it and
 * fades out. A single stored number holds both the count and the refusal to be asked again, which
 * is kNeverAgain.
 */
#include "game/ui/RateUsManager.h"

#include "engine/base/Application.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/store/KeyValueStore.h"
#include "game/run/GameManager.h"
#include "game/ui/LinkNotice.h"

namespace hop {

void RateUsManager::RemapRefs(const engine::CloneMap& map) {
    map.Remap(btnYes);
    map.Remap(btnLater);
    map.Remap(btnNever);
    map.Remap(popupCanvasGroup);
}

void RateUsManager::Awake() {
    if (engine::CanvasGroup* g = popupCanvasGroup.get()) {
        g->alpha = 0;
        g->gameObject().SetActive(false);
    }
}

void RateUsManager::OnEnable() {
    // The subscription lasts as long as this component is enabled, so it must not sit on the
    // popup's object, which Awake switches off.
    GameManager::OnGameOverStarted.Subscribe<&RateUsManager::CheckIfPromptRateDialogue>(this);
}

void RateUsManager::OnDisable() {
    GameManager::OnGameOverStarted.Unsubscribe<&RateUsManager::CheckIfPromptRateDialogue>(this);
}

void RateUsManager::CheckIfPromptRateDialogue() {
    auto* store = engine::KeyValueStore::Main();
    if (!store) return;
    const int n = store->GetInt(kCountKey, 0);
    if (n == kNeverAgain) return;
    // With the threshold at 30, the first thirty game overs store 1 to 30; the next one finds 30,
    // and 31 > 30 opens the prompt.
    if (n + 1 > NumberOfLevelPlayedToShowRateUs)
        PromptPopup();  // the count stays: an unanswered prompt comes back at the next game over
    else
        store->SetInt(kCountKey, n + 1);
    store->Flush();
}

// The buttons are connected once the fade-in has completed, so a press during it gives no answer.
void RateUsManager::PromptPopup() { fade_.Show(popupCanvasGroup.get(), kFade, [this] { AddButtonListeners(); }); }

void RateUsManager::HidePopup() {
    engine::CanvasGroup* g = popupCanvasGroup.get();
    if (!g) return;
    g->alpha = 1;  // the popup leaves from fully shown
    fade_.Hide(g, kFade, [this] { RemoveButtonListener(); });
}

// Takes the number to store: 0 starts the count over, kNeverAgain ends the prompts. It is flushed
// before the fade-out, so closing the game during the fade does not lose the answer.
void RateUsManager::Answer(int stored) {
    // The first answer is final: the buttons stop answering while the prompt fades out.
    RemoveButtonListener();
    if (auto* store = engine::KeyValueStore::Main()) {
        store->SetInt(kCountKey, stored);
        store->Flush();
    }
    HidePopup();
}

void RateUsManager::OnClickedYes() {
    LinkNotice::Open(scene(), ANDROIDURL, LinkNotice::kStoreFailed);
    Answer(kNeverAgain);
}

void RateUsManager::OnClickedLater() { Answer(0); }
void RateUsManager::OnClickedNever() { Answer(kNeverAgain); }

void RateUsManager::AddButtonListeners() {
    // A prompt shown again before it was answered must not answer twice per press.
    RemoveButtonListener();
    if (btnYes) btnYes->onClick.AddListener<&RateUsManager::OnClickedYes>(this);
    if (btnLater) btnLater->onClick.AddListener<&RateUsManager::OnClickedLater>(this);
    if (btnNever) btnNever->onClick.AddListener<&RateUsManager::OnClickedNever>(this);
}

void RateUsManager::RemoveButtonListener() {
    if (btnYes) btnYes->onClick.RemoveListener<&RateUsManager::OnClickedYes>(this);
    if (btnLater) btnLater->onClick.RemoveListener<&RateUsManager::OnClickedLater>(this);
    if (btnNever) btnNever->onClick.RemoveListener<&RateUsManager::OnClickedNever>(this);
}

}  // namespace hop
