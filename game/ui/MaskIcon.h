#pragma once
// One mask of the shop: shows whether it is locked (dimmed, a lock, "UNLOCK " and its price) or
// unlocked ("SELECT"); its button buys a locked mask when the diamonds suffice (or shakes the
// entry when they do not) and selects it for the character.
#include <string>
#include <vector>

#include "engine/anim/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/run/MonoBehaviorHelper.h"

namespace hop {

class MaskIcon : public MonoBehaviorHelper {
    HS_COMPONENT(MaskIcon)
public:
    // Dimmed while the mask is locked.
    std::vector<engine::Ref<engine::UIText>> texts;
    std::vector<engine::Ref<engine::UIImage>> images;
    engine::Ref<engine::Button> button;
    engine::Ref<engine::UIText> buttonText;
    engine::Ref<engine::GameObject> lockImage;
    // Storage key of the unlock state; the object name when left empty.
    std::string id;
    // In diamonds; 0 makes the mask free.
    int price = 0;
    // Its sprite stands for this mask in the player's list of masks.
    engine::Ref<engine::UIImage> spriteMask;

    static constexpr float kLockedAlpha = 0.5f;

    bool IsUnlock();
    void SetIsUnlock(bool unlocked);
    float alpha();
    std::string text();

    void Logic();
    void ChangePlayerMask();
    // What the entry's button does: buys a locked mask (or shakes) and selects it.
    void OnClicked();

    MaskIcon() = default;
    // Settings only: the found button and caption, and a running shake, are the original's.
    MaskIcon(const MaskIcon& o)
        : MonoBehaviorHelper(o), texts(o.texts), images(o.images), lockImage(o.lockImage), id(o.id),
          price(o.price), spriteMask(o.spriteMask) {}

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void RemapRefs(const engine::CloneMap& map) override;

private:
    void Shake();

    engine::Tween shake_;
    engine::Vec3 shakeHome_;
};

}  // namespace hop
