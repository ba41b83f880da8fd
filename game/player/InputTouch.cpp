#include "game/player/InputTouch.h"

#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/UIEventSystem.h"

namespace hop {

InputTouch::TouchLeft InputTouch::OnTouchLeft{"InputTouch.OnTouchLeft"};
InputTouch::TouchRight InputTouch::OnTouchRight{"InputTouch.OnTouchRight"};
InputTouch::TouchScreen InputTouch::OnTouchScreen{"InputTouch.OnTouchScreen"};

namespace {
// A press on a button that answers is the button's, not a hop.
bool OnInterfaceButton(const engine::Scene& scene, engine::Vec2 pixel) {
    engine::GameObject* o = engine::UIEventSystem::HandlerObjectFor(engine::UIEventSystem::Raycast(scene, pixel));
    auto* b = o ? o->GetComponent<engine::Button>() : nullptr;
    return b && b->isActiveAndEnabled() && b->IsInteractable();
}
}  // namespace

void InputTouch::Update() {
    if (engine::Input::touchCount() == 0) return;
    const engine::Touch& touch = engine::Input::GetTouch(0);
    if (touch.phase != engine::TouchPhase::Began) return;
    // A paused run (its pause screen up) takes no hop: it waits for Resume.
    if (engine::Time::Main().timeScale == 0) return;
    if (OnInterfaceButton(scene(), touch.position)) return;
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
