/*
 * Turns a click into two tweens in a row: down to the press scale, then back to the resting size.
 * The press reaches the interface controller between the two, from Shrunk. Both halves share one
 * tween handle, so a new click replaces whichever half is playing.
 */
#include "game/ui/ButtonAnimation.h"

#include "engine/anim/TweenShortcuts.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "game/ui/CanvasManager.h"

namespace hop {

void ButtonAnimation::OnPointerClick() {
    const auto* button = gameObject().GetComponent<engine::Button>();
    pressAnswers_ = button && button->IsInteractable();
    const float s = transform().localScale().x;
    // Not caught half-way through an earlier press: the current size is the resting one.
    if (!feedback_.IsActive()) restScale_ = s;
    // From a resting size of 1 the target is 0.9; a second click that catches the button at 0.95
    // still aims for 0.9 and returns to 1.
    DoScale(restScale_ * kPressScale, animTime, [this] { Shrunk(); });
}

void ButtonAnimation::Shrunk() {
    if (auto* cm = scene().FindFirstActive<CanvasManager>(); cm && pressAnswers_) cm->OnClickedButton(&gameObject());
    DoScale(restScale_, animTime, nullptr);
}

void ButtonAnimation::DoScale(float toS, float duration, std::function<void()> OnCompete) {
    // Only this feedback's own tween is stopped: a slide of the button carries on to its place.
    feedback_.Kill();
    feedback_ = engine::DOScale(transform(), toS, duration).OnComplete([cb = std::move(OnCompete)] {
        if (cb) cb();
    });
}

void ButtonAnimation::_DoScale(float toS, float duration, std::function<void()> OnCompete) {
    StartRoutine(ScaleRoutine(toS, duration, std::move(OnCompete)));
}

engine::Routine ButtonAnimation::ScaleRoutine(float toS, float duration, std::function<void()> OnCompete) {
    const float start = transform().localScale().x;
    float timer = 0;
    while (!(timer > duration)) {
        timer += engine::Time::Main().deltaTime();
        // The clamp keeps a long last frame from overshooting, and a zero duration goes straight
        // to the target without a division. From 1 to 0.9 over 0.2 s, a timer of 0.05 gives k =
        // 0.25 and a scale of 0.975.
        const float k = duration > 0 ? engine::Clamp01(timer / duration) : 1.0f;
        const float v = start + (toS - start) * k;
        transform().SetLocalScale({v, v, 0});
        co_await engine::WaitForFrame{};
    }
    transform().SetLocalScale({toS, toS, 0});
    co_await engine::WaitForFrame{};
    if (OnCompete) OnCompete();
}

}  // namespace hop
