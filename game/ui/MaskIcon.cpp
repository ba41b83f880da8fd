#include "game/ui/MaskIcon.h"

#include "engine/anim/TweenShortcuts.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/store/KeyValueStore.h"
#include "game/player/PlayerManager.h"
#include "game/run/GameManager.h"

namespace hop {

void MaskIcon::RemapRefs(const engine::CloneMap& map) {
    for (auto& t : texts) map.Remap(t);
    for (auto& i : images) map.Remap(i);
    map.Remap(button);
    map.Remap(buttonText);
    map.Remap(lockImage);
    map.Remap(spriteMask);
}

bool MaskIcon::IsUnlock() {
    if (id.empty()) id = gameObject().name;
    auto* store = engine::KeyValueStore::Main();
    if (!store) return price == 0;
    const bool stored = store->GetInt(id, 0) == 1;
    // A free mask is unlocked once, for good: written (and flushed) only while it is not yet.
    if (price == 0 && !stored) {
        store->SetInt(id, 1);
        store->Flush();
        return true;
    }
    return stored;
}

void MaskIcon::SetIsUnlock(bool unlocked) {
    if (id.empty()) id = gameObject().name;
    if (auto* store = engine::KeyValueStore::Main()) {
        store->SetInt(id, unlocked ? 1 : 0);
        store->Flush();
    }
}

float MaskIcon::alpha() { return IsUnlock() ? 1.0f : kLockedAlpha; }

std::string MaskIcon::text() { return IsUnlock() ? std::string("SELECT") : "UNLOCK " + std::to_string(price); }

void MaskIcon::Awake() {
    button = gameObject().GetComponentInChildren<engine::Button>();
    buttonText = button ? button->gameObject().GetComponentInChildren<engine::UIText>() : nullptr;
    Logic();
}

void MaskIcon::OnEnable() { Logic(); }

void MaskIcon::OnDisable() {
    if (engine::Button* b = button.get()) b->onClick.RemoveAllListeners();
}

void MaskIcon::Logic() {
    const float a = alpha();
    for (auto& t : texts)
        if (engine::UIText* x = t.get()) x->color.a = a;
    for (auto& i : images)
        if (engine::UIImage* x = i.get()) x->color.a = a;
    if (engine::UIText* caption = buttonText.get()) caption->text = text();
    if (engine::GameObject* lock = lockImage.get()) lock->SetActive(!IsUnlock());
    // Attached once more at every refresh; the attachments last until the entry is switched off.
    if (engine::Button* b = button.get()) b->onClick.AddListener<&MaskIcon::OnClicked>(this);
}

void MaskIcon::OnClicked() {
    if (!IsUnlock()) {
        GameManager* gm = gameManager();
        const int balance = gm ? gm->diamond() : 0;
        if (balance < price) {
            Shake();
            return;
        }
        // One save for the purchase: the unlock is written to memory first and the debit's flush
        // stores both, so a crash keeps both or neither.
        if (id.empty()) id = gameObject().name;
        auto* store = engine::KeyValueStore::Main();
        if (store) store->SetInt(id, 1);
        if (gm) gm->AddDiamond(-price);
        else if (store) store->Flush();
        Logic();
    }
    ChangePlayerMask();
}

void MaskIcon::Shake() {
    // A shake caught by another one would leave the entry where the first had thrown it: start
    // the new one from where the entry rests.
    if (shake_.IsActive()) {
        shake_.Kill();
        transform().SetLocalPosition(shakeHome_);
    }
    shakeHome_ = transform().localPosition();
    shake_ = engine::ShakePosition(transform(), 1.0f, 10, 10, 90, false);
}

void MaskIcon::ChangePlayerMask() {
    PlayerManager* pm = playerManager();
    if (!pm) return;
    engine::Transform* child = transform().Find("Mask");
    auto* image = child ? child->gameObject().GetComponent<engine::UIImage>() : nullptr;
    pm->SetMask(image ? image->sprite : nullptr);
}

}  // namespace hop
