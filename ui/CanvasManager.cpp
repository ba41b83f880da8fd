/*
 * Defines the four static transition events, once for the program. Each gets its own qualified
 * name as text, which has to be changed by hand if the event is renamed.
 */
#include "ui/CanvasManager.h"

namespace hop {

CanvasManager::AnimationTransitionInStart CanvasManager::OnAnimationTransitionInStart{"CanvasManager.OnAnimationTransitionInStart"};
CanvasManager::AnimationTransitionInEnd CanvasManager::OnAnimationTransitionInEnd{"CanvasManager.OnAnimationTransitionInEnd"};
CanvasManager::AnimationTransitionOutStart CanvasManager::OnAnimationTransitionOutStart{"CanvasManager.OnAnimationTransitionOutStart"};
CanvasManager::AnimationTransitionOutEnd CanvasManager::OnAnimationTransitionOutEnd{"CanvasManager.OnAnimationTransitionOutEnd"};

}  // namespace hop
