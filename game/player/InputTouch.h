#pragma once
// Turns the touch screen into the game's three events: a touch that begins on the left half, on
// the right half, and (just before either) anywhere. Only the first touch of the list is read,
// and only in the frame it begins; one that begins on an interactable button is left to it.
#include "engine/base/Event.h"
#include "engine/scene/Component.h"

namespace hop {

class InputTouch : public engine::Component {
    HS_COMPONENT(InputTouch)
public:
    using TouchLeft = engine::Event<>;
    using TouchRight = engine::Event<>;
    using TouchScreen = engine::Event<>;
    static TouchLeft OnTouchLeft;
    static TouchRight OnTouchRight;
    static TouchScreen OnTouchScreen;

    void Update() override;

private:
    void _OnTouchLeft();
    void _OnTouchRight();
};

}  // namespace hop
