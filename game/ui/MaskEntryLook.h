#pragma once
// How one mask of the shop shows where the player stands with it: the mask the store has chosen says
// "WORN" on a quiet button, an unlocked one offers "SELECT", a locked one shows its price on a
// gold button when the diamonds suffice and on a grey one, its price dimmed, when they do not.
// It only colours what the mask's own logic has set up. Its labels read on the middle card only:
// on the smaller side cards they would be too small to read, so they fade as a card leaves the
// middle and back as it arrives.
#include <vector>

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/run/MonoBehaviorHelper.h"

namespace hop {

class MaskIcon;

class MaskEntryLook : public MonoBehaviorHelper {
    HS_COMPONENT(MaskEntryLook)
public:
    engine::Ref<MaskIcon> icon;
    engine::Ref<engine::UIImage> buttonImage;
    engine::Ref<engine::UIText> caption;      // the mask logic's caption ("SELECT", "UNLOCK 250")
    engine::Ref<engine::UIText> wornCaption;  // shown instead of it on the worn mask
    // The groups of the card's texts, shown by the card's slot's scale: none at kLabelsFrom or less.
    std::vector<engine::Ref<engine::CanvasGroup>> labels;
    static constexpr float kLabelsFrom = 0.75f;

    static constexpr engine::Color kSelect = engine::Color::Hex(0x1E8352);
    static constexpr engine::Color kWorn = engine::Color::Hex(0x4F6172);
    static constexpr engine::Color kAffordable = engine::Color::Hex(0xF5B82E);
    static constexpr engine::Color kTooDear = engine::Color::Hex(0x6B7280);
    // The caption: white on the dark buttons, dark on the gold one (4.5:1 either way).
    static constexpr engine::Color kLightCaption = engine::Color::Hex(0xFFFFFF);
    static constexpr engine::Color kDarkCaption = engine::Color::Hex(0x26323F);

    void Update() override;
    void RemapRefs(const engine::CloneMap& map) override;
};

}  // namespace hop
