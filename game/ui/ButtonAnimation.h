#pragma once
// Press feedback of a button: a click shrinks it a little (to kPressScale of the size it rests
// at, so a small round button reads as pressed, not gone), hands the press to the interface
// controller, then grows it back. It plays whether or not the button is interactable;
// a press is handed on only when the button was interactable at the click, and the controller
// decides whether it does anything.
#include <functional>

#include "engine/anim/Tween.h"
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "engine/ui/UIEventSystem.h"

namespace hop {

class ButtonAnimation : public engine::Component, public engine::PointerHandler {
    HS_COMPONENT(ButtonAnimation)
public:
    // Duration of each half of the feedback, in seconds.
    float animTime = 0.2f;
    // How far a press shrinks the button, as a fraction of the size it rests at.
    static constexpr float kPressScale = 0.9f;

    ButtonAnimation() = default;
    ButtonAnimation(const ButtonAnimation& o) : engine::Component(o), animTime(o.animTime) {}

    // Only a full click gives feedback; presses, hover and selection are ignored.
    void OnPointerClick() override;

    // Scales the element uniformly to `toS` over `duration`, then calls `OnCompete`.
    void DoScale(float toS, float duration, std::function<void()> OnCompete);
    // The same as a routine stepping once a frame (kept for screens that run without tweens).
    void _DoScale(float toS, float duration, std::function<void()> OnCompete);

private:
    engine::Routine ScaleRoutine(float toS, float duration, std::function<void()> OnCompete);
    void Shrunk();

    // The size the button rests at; a press that comes while an earlier one is still playing
    // shrinks from and returns to this size rather than to whatever size it is caught at.
    float restScale_ = 1;
    // Whether the button answered presses when this click came: only such a press is handed on
    // (a screen that leaves may turn its buttons back on before the shrink ends).
    bool pressAnswers_ = false;
    engine::Tween feedback_;
};

}  // namespace hop
