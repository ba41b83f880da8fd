/*
 * Computes where UI objects land in pixels by turning a parent's frame into its child's, starting
 * from the screen or the top-most canvas. ChildFrame does the layout for both the single-object
 * queries, which recurse up to the root first, and the walks that come down from a canvas. No
 * frame is stored, so a changed screen, anchor or transform shows at the next read.
 */
#include "engine/ui/RectTransform.h"

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine {
namespace {

Vec2 Mul(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }

struct Layout {
    Vec2 anchorMin, anchorMax, pivot, sizeDelta;
};

// A plain object fills its parent: stretched anchors, no extra size, centred pivot.
Layout LayoutOf(const GameObject& o) {
    if (const auto* rt = o.FindUiPart<RectTransform>(UiPart::RectTransform)) return {rt->anchorMin, rt->anchorMax, rt->pivot, rt->sizeDelta};
    return {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}};
}

RectTransform::Frame ScreenFrame() {
    Vec2 screen{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    return {{0, 0}, screen, {1, 1}};
}

// Returns whether a canvas sits at or above `o`; fills `out` with the frame of `o`.
bool FrameWalk(const GameObject& o, RectTransform::Frame& out) {
    RectTransform::Frame parent;
    bool underCanvas = false;
    if (const Transform* p = o.transform().parent()) underCanvas = FrameWalk(p->gameObject(), parent);
    else parent = ScreenFrame();
    // The recursion has already handled the ancestors, so a canvas counts only when none was found
    // above it. A nested one falls through to ChildFrame as a plain element.
    if (!underCanvas) {
        if (const auto* canvas = o.FindUiPart<Canvas>(UiPart::Canvas)) {
            out = RectTransform::CanvasFrame(*canvas);
            return true;
        }
    }
    out = RectTransform::ChildFrame(parent, o);
    return underCanvas;
}

}  // namespace

Vec2 RectTransform::anchoredPosition() const { return transform().localPosition().xy(); }

void RectTransform::SetAnchoredPosition(Vec2 p) {
    Vec3 local = transform().localPosition();
    transform().SetLocalPosition({p.x, p.y, local.z});
}

Vec3 RectTransform::localScale() const { return transform().localScale(); }
void RectTransform::SetLocalScale(Vec3 s) { transform().SetLocalScale(s); }

Rect RectTransform::rect() const {
    Frame f = FrameOf(gameObject());
    return {-pivot.x * f.size.x, -pivot.y * f.size.y, f.size.x, f.size.y};
}

Rect RectTransform::ScreenRect() const { return FrameOf(gameObject()).PixelRect(); }

Rect RectTransform::ScreenRectOf(const GameObject& object) { return FrameOf(object).PixelRect(); }

Rect RectTransform::Frame::PixelRect() const {
    Rect r{origin.x, origin.y, size.x * pixelsPerUnit.x, size.y * pixelsPerUnit.y};
    // A mirrored axis extends left or down from its origin: x 300 with width -100 becomes x 200
    // with width 100, so containment tests work.
    if (r.width < 0) {
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0) {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

RectTransform::Frame RectTransform::CanvasFrame(const Canvas& canvas) {
    float s = canvas.scaleFactor();
    Frame screen = ScreenFrame();
    // Size times scale gives back the screen: 2160 pixels at a factor of 2 are 1080 units of 2
    // pixels each.
    return {{0, 0}, screen.size * (1.0f / s), {s, s}};
}

RectTransform::Frame RectTransform::ChildFrame(const Frame& parent, const GameObject& child) {
    Layout l = LayoutOf(child);
    const Transform& t = child.transform();
    Vec2 span = l.anchorMax - l.anchorMin;
    // Along x, with a parent 1000 wide, anchors 0.2 and 0.8 and pivot 0.5, the reference point is
    // 1000 * (0.2 + 0.6 * 0.5) = 500. A sizeDelta of -100 then gives a width of -100 + 600 = 500.
    Vec2 anchorRef = Mul(parent.size, l.anchorMin + Mul(span, l.pivot));
    Vec2 pivotInParent = anchorRef + t.localPosition().xy();
    Vec2 pivotPx = parent.origin + Mul(pivotInParent, parent.pixelsPerUnit);

    Frame f;
    f.size = l.sizeDelta + Mul(span, parent.size);
    f.pixelsPerUnit = Mul(parent.pixelsPerUnit, t.localScale().xy());
    // Stepping back from the pivot by the scaled size keeps the pivot fixed under scaling. In the
    // example above, at local x 0, parent scale 1 and own scale 2, the origin is 500 - 250 * 2 = 0
    // and the rectangle spans 0 to 1000.
    f.origin = pivotPx - Mul(Mul(l.pivot, f.size), f.pixelsPerUnit);
    return f;
}

RectTransform::Frame RectTransform::FrameOf(const GameObject& object) {
    Frame f;
    FrameWalk(object, f);
    return f;
}

}  // namespace engine
