/*
 * Turns the opacity of an offer's group into solid colours on a separate look group, every frame.
 * Update only reads the offer's group; it writes to the look group, the background, the labels and
 * the icons. Both groups have to be set, or nothing is drawn anew.
 */
#include "game/ui/OfferLook.h"

#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace hop {

namespace {
constexpr engine::Color kSlate = engine::Color::Hex(0x4A5563);
constexpr float kLabelDim = 0.55f;
constexpr float kIconDim = 0.45f;
}  // namespace

engine::Color OfferLook::Muted(engine::Color c) {
    auto mix = [](float a, float b) { return a * 0.3f + b * 0.7f; };
    return {mix(c.r, kSlate.r), mix(c.g, kSlate.g), mix(c.b, kSlate.b), 1};
}

void OfferLook::RemapRefs(const engine::CloneMap& map) {
    map.Remap(offerGroup);
    map.Remap(lookGroup);
    map.Remap(background);
    for (auto& l : labels) map.Remap(l);
    for (auto& i : icons) map.Remap(i);
}

void OfferLook::Update() {
    engine::CanvasGroup* offer = offerGroup.get();
    engine::CanvasGroup* look = lookGroup.get();
    if (!offer || !look) return;
    // The fades of the screen above the offer, without the offer's own opacity.
    const engine::Transform* parent = offer->transform().parent();
    look->alpha = parent ? engine::CanvasGroup::EffectiveAlpha(parent->gameObject()) : 1.0f;
    // The margin below 1 absorbs rounding; any lower opacity, even halfway through a fade, counts
    // as unavailable.
    const bool available = offer->alpha >= 0.99f;
    if (engine::UIImage* b = background.get()) b->color = available ? color : Muted(color);
    for (auto& l : labels)
        if (engine::UIText* t = l.get()) t->color.a = available ? 1.0f : kLabelDim;
    for (auto& i : icons)
        if (engine::UIImage* img = i.get()) img->color.a = available ? 1.0f : kIconDim;
}

}  // namespace hop
