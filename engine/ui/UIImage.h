#pragma once
// A picture filling its object's rectangle, tinted by a colour.
#include "engine/base/Math.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Component.h"

namespace engine {

class UIImage : public Component {
    HS_COMPONENT(UIImage)
public:
    UIImage() : Component(UiPart::Image) {}
    // Empty: a plain rectangle in `color`.
    SpriteRef sprite;
    Color color = Color::White();
    // Whether touches can land on it (see UIEventSystem).
    bool raycastTarget = true;

    // The colour as drawn: alpha multiplied by the canvas groups above.
    Color DrawnColor() const;
};

}  // namespace engine
