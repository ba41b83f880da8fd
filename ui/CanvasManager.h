/*
 * Turns calls on a canvas object into program-wide events: each underscore method raises the
 * static event of the same name, so listeners need no pointer to the object.
 */
#pragma once
// The interface controller: screens, HUD and the screen-wipe transitions, with the four
// transition events.
#include "core/MonoBehaviorHelper.h"
#include "platform/Event.h"

namespace hop {

class CanvasManager : public MonoBehaviorHelper {
    HS_COMPONENT(CanvasManager)
public:
    using AnimationTransitionInStart = engine::Event<>;
    using AnimationTransitionInEnd = engine::Event<>;
    using AnimationTransitionOutStart = engine::Event<>;
    using AnimationTransitionOutEnd = engine::Event<>;
    // Shared by all instances and raised without arguments, so a listener cannot tell which canvas
    // an event came from.
    static AnimationTransitionInStart OnAnimationTransitionInStart;
    static AnimationTransitionInEnd OnAnimationTransitionInEnd;
    static AnimationTransitionOutStart OnAnimationTransitionOutStart;
    static AnimationTransitionOutEnd OnAnimationTransitionOutEnd;

    void _AnimationTransitionInStart() { OnAnimationTransitionInStart.Raise(); }
    void _AnimationTransitionInEnd() { OnAnimationTransitionInEnd.Raise(); }
    void _AnimationTransitionOutStart() { OnAnimationTransitionOutStart.Raise(); }
    void _AnimationTransitionOutEnd() { OnAnimationTransitionOutEnd.Raise(); }
};

}  // namespace hop
