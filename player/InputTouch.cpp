/*
 * Turns the start of a touch into events: Update looks at the first touch and raises the general
 * screen event, then the one for the half that was hit.
 */
#include "player/InputTouch.h"

#include "platform/Input.h"

namespace hop {

InputTouch::TouchLeft InputTouch::OnTouchLeft{"InputTouch.OnTouchLeft"};
InputTouch::TouchRight InputTouch::OnTouchRight{"InputTouch.OnTouchRight"};
InputTouch::TouchScreen InputTouch::OnTouchScreen{"InputTouch.OnTouchScreen"};

void InputTouch::Update() {
    if (engine::Input::touchCount() == 0) return;
    const engine::Touch& touch = engine::Input::GetTouch(0);
    // Only the beginning counts, so holding or dragging a finger does not raise the events again.
    if (touch.phase != engine::TouchPhase::Began) return;
    // The middle column belongs to the right half.
    if (touch.position.x < static_cast<float>(engine::Screen::width()) * 0.5f)
        _OnTouchLeft();
    else
        _OnTouchRight();
}

void InputTouch::_OnTouchLeft() {
    OnTouchScreen.Raise();
    OnTouchLeft.Raise();
}

void InputTouch::_OnTouchRight() {
    OnTouchScreen.Raise();
    OnTouchRight.Raise();
}

}  // namespace hop
