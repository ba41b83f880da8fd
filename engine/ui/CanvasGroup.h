#pragma once
// Opacity and touch settings for a whole UI subtree. What an element gets is the combination of
// every enabled group on it and above it: alphas multiply, interactable and blocksRaycasts must
// all be true. A group with ignoreParentGroups stops the walk: the groups above it do not count.
#include "engine/scene/Component.h"

namespace engine {

class GameObject;

class CanvasGroup : public Component {
    HS_COMPONENT(CanvasGroup)
public:
    CanvasGroup() : Component(UiPart::CanvasGroup) {}
    float alpha = 1;
    // False: buttons below take no clicks (they still see presses).
    bool interactable = true;
    // False: touches pass through the elements below to whatever lies beneath.
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    struct Effect {
        float alpha = 1;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    // What `object` gets from the groups on it and its ancestors.
    static Effect EffectOf(const GameObject& object);
    static float EffectiveAlpha(const GameObject& object) { return EffectOf(object).alpha; }
    static bool EffectiveInteractable(const GameObject& object) { return EffectOf(object).interactable; }
    static bool EffectiveBlocksRaycasts(const GameObject& object) { return EffectOf(object).blocksRaycasts; }

    // One step of the same combination from the top down: `inherited` is the parent's effect.
    static Effect Combine(Effect inherited, const GameObject& object);
};

}  // namespace engine
