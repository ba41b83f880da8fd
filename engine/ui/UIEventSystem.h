#pragma once
// Routes the touch pointer to the UI: presses, releases, clicks, hover and selection.
//
// A static facade: the game loop calls it once per frame, right after the touches are read:
//
//   engine::UIEventSystem::Process(scene, engine::Input::touches());
//
// The pointer state (pressed, hovered, selected) is held as weak references, so objects that die
// with a scene reload simply drop out of it; a call with another scene forgets a pointer that
// went down in the previous one.
//
// The pointer is the first touch: its Began picks the element under it, and the system follows
// that finger (by id) until it ends; other fingers meanwhile are not the UI's business (the
// game's own left/right taps read the touches independently).
//
// Which element is under a pixel (Raycast): the top-most graphic (a UIImage or UIText that is
// enabled, raycastTarget, on an object active in the hierarchy) whose ScreenRect contains it and
// whose canvas groups all block raycasts. Top-most = drawn last (see Canvas.h): higher canvas
// sortingOrder first, then later in depth-first hierarchy order.
//
// Who is notified: from that element up through its parents, the first object with an enabled
// PointerHandler component (a Button is one). Every enabled PointerHandler on that object gets
// the notifications, in component order:
//   Began  : OnPointerEnter (if not already over it), OnPointerDown, then the selection moves to
//            it (OnDeselect on the previous object, OnSelect on it). A press on nothing clears
//            the selection.
//   Moved  : OnPointerExit / OnPointerEnter as the handler object under the finger changes.
//   Ended  : OnPointerUp on the pressed object; OnPointerClick on it if the finger is still over
//            it; then OnPointerExit (the finger has left the screen).
//   Canceled (or the finger vanished): OnPointerUp and OnPointerExit, no click.
// An object deactivated or destroyed in the meantime gets nothing. A Button runs its onClick
// listeners from its OnPointerClick only when its effective interactable is true; other handlers
// on the same object (a press animation) are notified either way.
//
// Process allocates nothing once its scratch list has grown to the number of canvases.
#include <vector>

#include "engine/base/Math.h"
#include "engine/input/Input.h"

namespace engine {

class GameObject;
class Scene;

// Implement on a component (next to Component as a second base) to hear the pointer on its object.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerDown() {}
    virtual void OnPointerUp() {}
    virtual void OnPointerClick() {}
    virtual void OnPointerEnter() {}
    virtual void OnPointerExit() {}
    virtual void OnSelect() {}
    virtual void OnDeselect() {}
};

class UIEventSystem {
public:
    UIEventSystem() = delete;

    static void Process(Scene& scene, const std::vector<Touch>& touches);

    // The top-most touch-accepting element of `scene` at `pixel`, or nullptr.
    static GameObject* Raycast(const Scene& scene, Vec2 pixel);
    // From `element` up: the first object with an enabled PointerHandler, or nullptr.
    static GameObject* HandlerObjectFor(GameObject* element);

    static GameObject* pressed();
    static GameObject* hovered();
    static GameObject* selected();
    // Moves the selection (OnDeselect on the old object, OnSelect on the new); nullptr clears it.
    static void SetSelected(GameObject* object);
    // Forgets the pointer and the selection without notifying anyone.
    static void Reset();
};

}  // namespace engine
