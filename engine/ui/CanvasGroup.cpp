/*
 * Combines group settings along a chain of ancestors, either climbing from an object (EffectOf) or
 * one level at a time during a walk down (Combine). Both rely on Fold for the groups on a single
 * object, so they agree on the result.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/scene/GameObject.h"

namespace engine {
namespace {

// Folds the groups of `o` into `e`; returns true when one of them cuts off the groups above.
bool Fold(CanvasGroup::Effect& e, const GameObject& o) {
    bool stop = false;
    for (const auto& c : o.components()) {
        if (c->uiPart() != UiPart::CanvasGroup || !c->enabled()) continue;
        const auto* g = static_cast<const CanvasGroup*>(c.get());
        e.alpha *= g->alpha;
        e.interactable = e.interactable && g->interactable;
        e.blocksRaycasts = e.blocksRaycasts && g->blocksRaycasts;
        // The flag does not end the loop: other groups on this object still count, so two at alpha
        // 0.5 give 0.25.
        stop = stop || g->ignoreParentGroups;
    }
    return stop;
}

}  // namespace

CanvasGroup::Effect CanvasGroup::EffectOf(const GameObject& object) {
    Effect e;
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (Fold(e, t->gameObject())) break;
    return e;
}

CanvasGroup::Effect CanvasGroup::Combine(Effect inherited, const GameObject& object) {
    Effect own;
    return Fold(own, object) ? own
                             : Effect{inherited.alpha * own.alpha, inherited.interactable && own.interactable,
                                      inherited.blocksRaycasts && own.blocksRaycasts};
}

}  // namespace engine
