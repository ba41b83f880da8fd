#pragma once
// A clickable UI element: a click (press and release on it, see UIEventSystem) runs its onClick
// listeners while it is interactable. Press and release notifications reach the other pointer
// handlers on its object either way, so a press animation plays on a button that is off.
#include "engine/scene/Component.h"
#include "engine/ui/ActionList.h"
#include "engine/ui/UIEventSystem.h"

namespace engine {

class Button : public Component, public PointerHandler {
    HS_COMPONENT(Button)
public:
    bool interactable = true;
    ActionList onClick;

    // Its own flag and every canvas group above it (CanvasGroup::interactable).
    bool IsInteractable() const;

    // Runs the listeners when active, enabled and interactable (the event system's click).
    void OnPointerClick() override;
    // Scene-bound listeners aimed at components of a cloned tree follow the copies.
    void RemapRefs(const CloneMap& map) override;
};

}  // namespace engine
