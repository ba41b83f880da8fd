/*
 * Works out every frame whether a shop entry is worn, locked or affordable, and paints its button,
 * captions and labels to match. The lock object set by MaskIcon comes first, then the mask chosen
 * in the player manager, then the diamonds held by the game manager. Nothing is remembered between
 * frames, so a purchase or a selection needs no call to this class.
 */
#include "game/ui/MaskEntryLook.h"

#include <algorithm>

#include "engine/scene/CloneMap.h"
#include "game/player/PlayerManager.h"
#include "game/run/GameManager.h"
#include "game/ui/MaskIcon.h"

namespace hop {

void MaskEntryLook::RemapRefs(const engine::CloneMap& map) {
    map.Remap(icon);
    map.Remap(buttonImage);
    map.Remap(caption);
    map.Remap(wornCaption);
    for (auto& g : labels) map.Remap(g);
}

void MaskEntryLook::Update() {
    MaskIcon* m = icon.get();
    if (!m) return;
    // The lock is what the mask logic shows for a locked mask; reading it keeps this look from
    // touching the store.
    const engine::GameObject* lock = m->lockImage.get();
    const bool locked = lock && lock->activeSelf();
    bool worn = false;
    if (!locked) {
        // The store's choice, not the character's look: a purchase or a selection shows at once.
        const PlayerManager* pm = playerManager();
        const engine::UIImage* mine = m->spriteMask.get();
        const engine::SpriteRef chosen = pm ? pm->ChosenMask() : nullptr;
        // Sprites are compared by name. An entry without a mask image stands for the bare
        // character, so it is worn when no mask is chosen.
        worn = mine ? (chosen && mine->sprite && chosen->name == mine->sprite->name) : !chosen;
    }
    GameManager* gm = gameManager();
    const bool affordable = gm && gm->diamond() >= m->price;
    engine::Color button = kSelect;
    float captionAlpha = 1;
    if (worn) {
        button = kWorn;
        // Only the opacity hides this caption, since its text belongs to MaskIcon; wornCaption
        // takes its place below.
        captionAlpha = 0;
    } else if (locked) {
        button = affordable ? kAffordable : kTooDear;
        captionAlpha = affordable ? 1.0f : 0.6f;
    }
    if (engine::UIImage* b = buttonImage.get()) b->color = button;
    if (engine::UIText* c = caption.get()) {
        const engine::Color ink = locked && affordable && !worn ? kDarkCaption : kLightCaption;
        c->color = {ink.r, ink.g, ink.b, captionAlpha};
    }
    if (engine::UIText* w = wornCaption.get()) w->color.a = worn ? 1.0f : 0.0f;
    const engine::Transform* slot = transform().parent();
    const float scale = slot ? slot->localScale().x : 1.0f;
    // Maps scales from kLabelsFrom to 1 onto opacities from 0 to 1: a slot at 0.9 gives (0.9 -
    // 0.75) / 0.25 = 0.6.
    const float shown = std::clamp((scale - kLabelsFrom) / (1 - kLabelsFrom), 0.0f, 1.0f);
    for (auto& g : labels)
        if (engine::CanvasGroup* group = g.get()) group->alpha = shown;
}

}  // namespace hop
