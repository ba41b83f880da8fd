/*
 * Checks the listed screens each frame and keeps the button's active state the opposite of whether
 * one of them is visible.
 */
#include "game/ui/PauseButtonVisibility.h"

#include "engine/scene/CloneMap.h"
#include "engine/ui/CanvasGroup.h"

namespace hop {

void PauseButtonVisibility::RemapRefs(const engine::CloneMap& map) {
    map.Remap(button);
    for (auto& s : screens) map.Remap(s);
}

void PauseButtonVisibility::Update() {
    engine::GameObject* b = button.get();
    if (!b) return;
    bool covered = false;
    for (auto& ref : screens) {
        const engine::GameObject* s = ref.get();
        covered = covered || (s && s->activeInHierarchy() && engine::CanvasGroup::EffectiveAlpha(*s) > 0.01f);
    }
    // Equal values mean covered but still shown, or free but still hidden; only then is the object
    // switched.
    if (b->activeSelf() == covered) b->SetActive(!covered);
}

}  // namespace hop
