#pragma once
// A line (or lines) of text laid out in its object's rectangle.
#include <string>

#include "engine/base/Math.h"
#include "engine/render/TextAlignment.h"
#include "engine/scene/Component.h"

namespace engine {

class UIText : public Component {
    HS_COMPONENT(UIText)
public:
    UIText() : Component(UiPart::Text) {}
    std::string text;
    // Canvas units; the renderer multiplies by the canvas scale.
    int fontSize = 40;
    Color color = Color::White();
    TextAlignment alignment = TextAlignment::MiddleCenter;
    // A text that would be wider than its box is drawn smaller, on one line, instead of wrapping
    // (counters that grow by digits).
    bool shrinkToFit = false;
    // Whether touches can land on it (see UIEventSystem).
    bool raycastTarget = true;

    // The colour as drawn: alpha multiplied by the canvas groups above.
    Color DrawnColor() const;
};

}  // namespace engine
