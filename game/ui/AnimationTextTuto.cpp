/*
 * Moves the tutorial hints in response to events from the wipe, the touch input and the game run.
 * The opening event starts the slide in, and a touch pulses one hint and, the first time,
 * schedules DoAnimOut by name. The end of a game over cuts everything short through Hide.
 * Subscriptions last from OnEnable to OnDisable, except that DoAnimIn drops its own as it runs.
 */
#include "game/ui/AnimationTextTuto.h"

#include "engine/anim/TweenShortcuts.h"
#include "engine/input/Input.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "game/player/InputTouch.h"
#include "game/player/PlayerManager.h"
#include "game/run/GameManager.h"
#include "game/ui/CanvasManager.h"

namespace hop {

namespace {
constexpr float kBackOvershoot = 0.6f;
}

void AnimationTextTuto::RemapRefs(const engine::CloneMap& map) {
    map.Remap(textLeft);
    map.Remap(textRight);
}

// A pulse has two legs of this length, so shrinking and growing back together take one
// PlayerManager::animTime: with 0.3 s there, each leg lasts 0.15 s.
float AnimationTextTuto::animTime() const { return PlayerManager::animTime * 0.5f; }

void AnimationTextTuto::OnEnable() {
    CanvasManager::OnAnimationTransitionOutStart.Subscribe<&AnimationTextTuto::DoAnimIn>(this);
    InputTouch::OnTouchLeft.Subscribe<&AnimationTextTuto::OnTouchLeft>(this);
    InputTouch::OnTouchRight.Subscribe<&AnimationTextTuto::OnTouchRight>(this);
    GameManager::OnGameOverEnded.Subscribe<&AnimationTextTuto::Hide>(this);
}

void AnimationTextTuto::OnDisable() {
    CanvasManager::OnAnimationTransitionOutStart.Unsubscribe<&AnimationTextTuto::DoAnimIn>(this);
    InputTouch::OnTouchLeft.Unsubscribe<&AnimationTextTuto::OnTouchLeft>(this);
    InputTouch::OnTouchRight.Unsubscribe<&AnimationTextTuto::OnTouchRight>(this);
    GameManager::OnGameOverEnded.Unsubscribe<&AnimationTextTuto::Hide>(this);
}

// Gives the delayed call from OnTouch its target: the string there and the one compared here must
// stay the same. Other names go to the base class.
bool AnimationTextTuto::CallByName(std::string_view method) {
    if (method == "DoAnimOut") {
        DoAnimOut();
        return true;
    }
    return MonoBehaviorHelper::CallByName(method);
}

void AnimationTextTuto::DoAnimIn() {
    CanvasManager::OnAnimationTransitionOutStart.Unsubscribe<&AnimationTextTuto::DoAnimIn>(this);
    const float far = static_cast<float>(2 * engine::Screen::width());
    float sign = 1;
    for (engine::Transform* child : transform().children()) {
        const engine::Vec3 p = child->localPosition();
        child->SetLocalPosition({sign * far, p.y, p.z});
        engine::DOLocalMoveX(*child, p.x, 1.0f).SetDelay(delay).SetEase(engine::Ease::OutBack, kBackOvershoot);
        sign = -sign;
    }
}

// Unlike the slide in, the sign does not alternate: the hints all leave towards positive x. Each
// one gets its old position back once the object is off, so the reset does not show.
void AnimationTextTuto::DoAnimOut() {
    const float far = static_cast<float>(2 * engine::Screen::width());
    for (engine::Transform* child : transform().children()) {
        const engine::Vec3 home = child->localPosition();
        engine::DOLocalMoveX(*child, far, 1.0f)
            .SetDelay(delay)
            .SetEase(engine::Ease::InBack, kBackOvershoot)
            .OnComplete([this, child, home] {
                gameObject().SetActive(false);
                child->SetLocalPosition(home);
            });
    }
}

// A run that ends early takes the hints with it when the game-over screen appears: nothing of
// them slides over it.
void AnimationTextTuto::Hide() {
    // The tweens are killed first, so that neither a slide nor a pulse keeps moving a hint after
    // the object is switched off.
    for (engine::Transform* child : transform().children()) {
        engine::TweenManager::Main().KillTarget(child);
    }
    gameObject().SetActive(false);
}

void AnimationTextTuto::Pulse(engine::RectTransform* hint) {
    if (!hint) return;
    engine::Transform* t = &hint->transform();
    const float half = animTime();
    // The second leg starts from the completion of the first, so the two never pull at the scale
    // together. It returns to a fixed 1, not to the scale found at the start.
    engine::DOScale(*t, engine::Vec3{0.8f, 0.8f, 0}, half)
        .SetEase(engine::Ease::OutBack, kBackOvershoot)
        .OnComplete([t, half] {
            engine::DOScale(*t, engine::Vec3{1, 1, 0}, half).SetEase(engine::Ease::InBack, kBackOvershoot);
        });
}

void AnimationTextTuto::OnTouchLeft() {
    Pulse(textLeft.get());
    OnTouch();
}

void AnimationTextTuto::OnTouchRight() {
    Pulse(textRight.get());
    OnTouch();
}

// Later touches still pulse their hint but stop here, so the exit is scheduled once and is not
// pushed back by more touches.
void AnimationTextTuto::OnTouch() {
    if (firstTouchDone) return;
    firstTouchDone = true;
    Invoke("DoAnimOut", kExitAfter);
}

}  // namespace hop
