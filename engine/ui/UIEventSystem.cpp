/*
 * Turns touches into pointer calls for one tracked finger at a time. Process decides whether that
 * finger is held, released or newly down; Press and Release find the object under it by raycast,
 * climb to the nearest ancestor with an enabled handler, and notify that object's handlers. The
 * pressed, hovered and selected objects live in one shared state, which is updated before the
 * handlers run, so a handler that queries it sees the new values. Hit-testing uses the same canvas
 * order and frames as drawing, but walks them backwards.
 */
#include "engine/ui/UIEventSystem.h"

#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

namespace engine {
namespace {

struct PointerState {
    const Scene* scene = nullptr;
    Ref<GameObject> pressed, hovered, selected;
    bool tracking = false;
    int fingerId = 0;
};
PointerState g_state;

// Kept between calls so a raycast allocates nothing once it has grown to the canvas count.
std::vector<Canvas*>& CanvasScratch() {
    static std::vector<Canvas*> v = [] {
        std::vector<Canvas*> s;
        s.reserve(8);
        return s;
    }();
    return v;
}

bool IsTarget(const GameObject& o) {
    for (const auto& c : o.components()) {
        if (!c->enabled()) continue;
        if (c->uiPart() == UiPart::Image && static_cast<const UIImage*>(c.get())->raycastTarget) return true;
        if (c->uiPart() == UiPart::Text && static_cast<const UIText*>(c.get())->raycastTarget) return true;
    }
    return false;
}

// The reverse of the drawing walk: last child first, children before their parent.
GameObject* HitWalk(GameObject& o, const RectTransform::Frame& f, CanvasGroup::Effect inherited, Vec2 p) {
    CanvasGroup::Effect e = CanvasGroup::Combine(inherited, o);
    const auto& children = o.transform().children();
    for (size_t i = children.size(); i-- > 0;) {
        GameObject& child = children[i]->gameObject();
        if (!child.activeSelf()) continue;
        // A leaf that takes no rays cannot be hit: its frame and groups need not be worked out.
        if (child.transform().children().empty() && !IsTarget(child)) continue;
        if (GameObject* hit = HitWalk(child, RectTransform::ChildFrame(f, child), e, p)) return hit;
    }
    // The rectangle first: it is cheap, and most elements are not under the finger.
    if (e.blocksRaycasts && f.PixelRect().Contains(p) && IsTarget(o)) return &o;
    return nullptr;
}

template <class Fn>
void Notify(GameObject* o, Fn fn) {
    if (!o || !o->activeInHierarchy()) return;
    // By index: a handler may add components to its own object.
    const auto& comps = o->components();
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        // Checked again for each component, because the handler before it may have disabled this
        // one or deactivated the object.
        if (!c->enabled() || !o->activeInHierarchy()) continue;
        if (auto* h = ComponentAs<PointerHandler>(c)) fn(*h);
    }
}

void Hover(GameObject* handlerObject) {
    GameObject* old = g_state.hovered.get();
    if (old == handlerObject) return;
    // Stored before the calls, so an exit handler that asks for the hovered object already gets
    // the new one.
    g_state.hovered = handlerObject;
    Notify(old, [](PointerHandler& h) { h.OnPointerExit(); });
    Notify(handlerObject, [](PointerHandler& h) { h.OnPointerEnter(); });
}

GameObject* HandlerAt(const Scene& scene, Vec2 pixel) {
    return UIEventSystem::HandlerObjectFor(UIEventSystem::Raycast(scene, pixel));
}

// Handlers see enter, then down, then the selection change. A press on empty space has a null
// target, which clears the hover and the selection.
void Press(const Scene& scene, Vec2 pixel) {
    GameObject* target = HandlerAt(scene, pixel);
    Hover(target);
    g_state.pressed = target;
    Notify(target, [](PointerHandler& h) { h.OnPointerDown(); });
    UIEventSystem::SetSelected(target);
}

// A null touch means the press was lost: up and exit are still sent, but no click. The press state
// is cleared first, so handlers find nothing pressed.
void Release(const Scene& scene, const Touch* touch) {
    GameObject* was = g_state.pressed.get();
    g_state.pressed.reset();
    g_state.tracking = false;
    Notify(was, [](PointerHandler& h) { h.OnPointerUp(); });
    bool ended = touch && touch->phase == TouchPhase::Ended;
    // The raycast runs after the up handlers, so what they moved or hid counts. Sliding off and
    // back before lifting still clicks, as only the final position is compared.
    if (ended && was && HandlerAt(scene, touch->position) == was)
        Notify(was, [](PointerHandler& h) { h.OnPointerClick(); });
    // A lifted finger hovers over nothing, so the exit call follows the click.
    Hover(nullptr);
}

}  // namespace

GameObject* UIEventSystem::Raycast(const Scene& scene, Vec2 pixel) {
    std::vector<Canvas*>& canvases = CanvasScratch();
    Canvas::RootCanvasesInDrawOrder(scene, canvases);
    for (size_t i = canvases.size(); i-- > 0;) {
        Canvas* c = canvases[i];
        CanvasGroup::Effect above;
        if (const Transform* p = c->transform().parent()) above = CanvasGroup::EffectOf(p->gameObject());
        if (GameObject* hit = HitWalk(c->gameObject(), RectTransform::CanvasFrame(*c), above, pixel)) return hit;
    }
    return nullptr;
}

// A touch on a label inside a button therefore reaches the button, unless the label or an object
// between them has an enabled handler of its own.
GameObject* UIEventSystem::HandlerObjectFor(GameObject* element) {
    for (GameObject* o = element; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr) {
        for (const auto& c : o->components())
            if (c->enabled() && ComponentAs<PointerHandler>(c.get())) return o;
    }
    return nullptr;
}

GameObject* UIEventSystem::pressed() { return g_state.pressed.get(); }
GameObject* UIEventSystem::hovered() { return g_state.hovered.get(); }
GameObject* UIEventSystem::selected() { return g_state.selected.get(); }

void UIEventSystem::SetSelected(GameObject* object) {
    GameObject* old = g_state.selected.get();
    if (old == object) return;
    g_state.selected = object;
    Notify(old, [](PointerHandler& h) { h.OnDeselect(); });
    // A deselect handler may have chosen another selection already.
    if (g_state.selected.get() == object) Notify(object, [](PointerHandler& h) { h.OnSelect(); });
}

// Forgets the state silently: no up, exit or deselect calls are sent.
void UIEventSystem::Reset() { g_state = PointerState{}; }

void UIEventSystem::Process(Scene& scene, const std::vector<Touch>& touches) {
    if (g_state.scene != &scene) {
        // A pointer that went down in another scene does not carry over.
        g_state.pressed.reset();
        g_state.hovered.reset();
        g_state.tracking = false;
        g_state.scene = &scene;
    }
    if (g_state.tracking) {
        const Touch* mine = nullptr;
        for (const Touch& t : touches)
            if (t.fingerId == g_state.fingerId) {
                mine = &t;
                break;
            }
        // A finger absent from the list is treated like a cancelled one, so a press cannot stay
        // stuck when its end is never reported.
        if (!mine || mine->phase == TouchPhase::Ended || mine->phase == TouchPhase::Canceled) {
            Release(scene, mine);
        } else if (mine->phase == TouchPhase::Began) {
            // The same finger down again with no end in between: the old press is lost.
            Release(scene, nullptr);
        } else {
            // A finger that has not moved keeps its hover without a new raycast.
            if (mine->phase == TouchPhase::Moved) Hover(HandlerAt(scene, mine->position));
            return;
        }
    }
    // Also reached right after a release, so a finger that begins again can start its new press in
    // the same call. Only the first touch in the list can start one, and other fingers are ignored
    // while one is tracked.
    if (touches.empty() || touches.front().phase != TouchPhase::Began) return;
    g_state.tracking = true;
    g_state.fingerId = touches.front().fingerId;
    Press(scene, touches.front().position);
}

}  // namespace engine
