/*
 * Fades a copy of the text colour, leaving the member itself unchanged.
 */
#include "platform/UIText.h"

#include "platform/CanvasGroup.h"

namespace engine {

Color UIText::DrawnColor() const {
    Color c = color;
    c.a *= CanvasGroup::EffectiveAlpha(gameObject());
    return c;
}

}  // namespace engine
