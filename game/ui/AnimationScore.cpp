/*
 * Waits for the event that starts the opening wipe, then lifts the score to two screen heights and
 * tweens it back down. The subscription ends with the first event or when the component is
 * disabled.
 */
#include "game/ui/AnimationScore.h"

#include "engine/anim/TweenShortcuts.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/CanvasManager.h"

namespace hop {

namespace {
constexpr float kBackOvershoot = 0.6f;
}

void AnimationScore::Start() {
    CanvasManager::OnAnimationTransitionOutStart.Subscribe<&AnimationScore::DoAnimIn>(this);
}

void AnimationScore::OnDisable() {
    CanvasManager::OnAnimationTransitionOutStart.Unsubscribe<&AnimationScore::DoAnimIn>(this);
}

void AnimationScore::DoAnimIn() {
    CanvasManager::OnAnimationTransitionOutStart.Unsubscribe<&AnimationScore::DoAnimIn>(this);
    auto* rect = gameObject().GetComponent<engine::RectTransform>();
    if (!rect) return;
    // Read before the jump below: this y is where the tween has to land.
    const engine::Vec2 p = rect->anchoredPosition();
    rect->SetAnchoredPosition({p.x, 2.0f * static_cast<float>(engine::Screen::height())});
    engine::DOLocalMoveY(transform(), p.y, 1.0f).SetDelay(delay).SetEase(engine::Ease::OutBack, kBackOvershoot);
}

}  // namespace hop
