/*
 * Fades a copy by the group alpha, so `color` keeps its own.
 */
#include "engine/ui/UIText.h"

#include "engine/ui/CanvasGroup.h"

namespace engine {

Color UIText::DrawnColor() const {
    Color c = color;
    c.a *= CanvasGroup::EffectiveAlpha(gameObject());
    return c;
}

}  // namespace engine
