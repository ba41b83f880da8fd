/*
 * Switches the wipe's object on ahead of each use, because an opening wipe switches it off when it
 * ends. Awake covers the screen, and Start then opens it with no callback.
 */
#include "game/ui/AnimationTransitionManager.h"

#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "game/ui/AnimationTransition.h"

namespace hop {

void AnimationTransitionManager::RemapRefs(const engine::CloneMap& map) { map.Remap(animationTransition); }

void AnimationTransitionManager::ShowWipe() {
    if (AnimationTransition* t = animationTransition.get()) t->gameObject().SetActive(true);
}

void AnimationTransitionManager::Awake() { ShowWipe(); }

void AnimationTransitionManager::Start() {
    ShowWipe();
    if (AnimationTransition* t = animationTransition.get()) t->DoAnimationOut(nullptr);
}

void AnimationTransitionManager::DoAnimIn(std::function<void()> callback) {
    ShowWipe();
    if (AnimationTransition* t = animationTransition.get()) t->DoAnimationIn(std::move(callback));
}

}  // namespace hop
