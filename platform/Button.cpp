/*
 * Gates clicks on the component's state and its canvas groups before running the listeners, and
 * redirects listener targets through the clone map when a tree is copied.
 */
#include "platform/Button.h"

#include "platform/CanvasGroup.h"
#include "platform/CloneMap.h"

namespace engine {

bool Button::IsInteractable() const { return interactable && CanvasGroup::EffectiveInteractable(gameObject()); }

void Button::OnPointerClick() {
    if (isActiveAndEnabled() && IsInteractable()) onClick.Invoke();
}

void Button::RemapRefs(const CloneMap& map) {
    onClick.RemapComponentTargets([&map](const Component* c) { return map.Map(c); });
}

}  // namespace engine
