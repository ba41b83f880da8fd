#pragma once
// The rectangle of a UI object inside its parent's rectangle: anchors, pivot, anchored position
// and size, in canvas units.
//
// The object's Transform stays the one source of placement:
//   - its local x and y ARE the anchored position (the pivot's offset from the anchor reference
//     point). So tweening an element's local position and setting its anchored position move the
//     same value, whatever the anchors; and nothing goes stale when the screen (and with it the
//     canvas rectangle) changes size, since the reference point is worked out at each read.
//   - its local scale scales the rectangle about the pivot, and everything below it.
//   - its rotation is ignored by the UI (hit-testing and rectangles are axis-aligned).
// World positions (Transform::position) of UI objects therefore mean nothing on screen; use
// ScreenRect / ScreenCenter.
//
// Parents: an object with a Canvas (the top-most one in the chain) is the full screen, whatever
// its own settings; a parent without a RectTransform fills its own parent (so directly under the
// canvas it is the canvas's full rectangle) and still offsets and scales by its Transform.
// Objects with no canvas above them are laid out on the screen in pixels (one unit, one pixel).
#include "engine/base/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class Canvas;
class GameObject;

class RectTransform : public Component {
    HS_COMPONENT(RectTransform)
public:
    RectTransform() : Component(UiPart::RectTransform) {}
    // Fractions of the parent's rectangle. Equal anchors pin a point; apart, they stretch.
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    // Fraction of this rectangle that the anchored position places and that scaling keeps fixed.
    Vec2 pivot{0.5f, 0.5f};
    // Size beyond the anchors' span: the whole size when the anchors are equal.
    Vec2 sizeDelta{100, 100};

    // Stored in the Transform's local x and y (see above); z is left alone.
    Vec2 anchoredPosition() const;
    void SetAnchoredPosition(Vec2 p);
    Vec3 localScale() const;
    void SetLocalScale(Vec3 s);
    void SetAnchors(Vec2 min, Vec2 max) {
        anchorMin = min;
        anchorMax = max;
    }

    // In this object's own units (canvas units before its own scale), relative to the pivot:
    // x = -pivot.x * width, y = -pivot.y * height.
    Rect rect() const;
    // In pixels, from the bottom-left of the screen, with every parent, the canvas scale and the
    // local scales applied (rotation ignored). A negative scale mirrors; the size stays positive.
    Rect ScreenRect() const;
    Vec2 ScreenCenter() const { return ScreenRect().center(); }

    // The same for any object in a UI tree, with or without a RectTransform.
    static Rect ScreenRectOf(const GameObject& object);

    // How the canvas walks lay a tree out from the top down without walking back up for every
    // element: the frame of an object maps its local units to pixels.
    struct Frame {
        Vec2 origin;         // pixel where the local rectangle's (x, y) corner lands
        Vec2 size;           // local rectangle size, in local units
        Vec2 pixelsPerUnit;  // per axis; negative when mirrored
        Rect PixelRect() const;
    };
    static Frame CanvasFrame(const Canvas& canvas);
    // The frame of `child` laid out in a parent whose frame is `parent`.
    static Frame ChildFrame(const Frame& parent, const GameObject& child);
    // The frame of any object, walking up to its canvas (or to the screen).
    static Frame FrameOf(const GameObject& object);
};

}  // namespace engine
