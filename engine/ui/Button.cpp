/*
 * Gates each click on the component's state, its own flag and the canvas groups, then runs the
 * listeners; cloning re-aims those bound to components.
 */
#include "engine/ui/Button.h"

#include "engine/scene/CloneMap.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {

bool Button::IsInteractable() const { return interactable && CanvasGroup::EffectiveInteractable(gameObject()); }

void Button::OnPointerClick() {
    if (isActiveAndEnabled() && IsInteractable()) onClick.Invoke();
}

void Button::RemapRefs(const CloneMap& map) {
    onClick.RemapComponentTargets([&map](const Component* c) { return map.Map(c); });
}

}  // namespace engine
