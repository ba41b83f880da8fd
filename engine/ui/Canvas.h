#pragma once
// The root of a UI tree. Its units are those of a reference resolution, scaled to the real screen;
// canvas units become pixels by multiplying with scaleFactor().
//
// Drawing order (the render pass runs after the world, so every canvas is above it):
//   - root canvases (enabled, active, with no Canvas above them) by ascending sortingOrder; equal
//     orders keep the scene's creation order;
//   - inside a canvas, depth first in child order, a parent before its children, and on one
//     object its images and texts in component order. What is drawn later is on top, and the
//     pointer routing (UIEventSystem) hits exactly in the reverse of this order.
// A Canvas below another canvas is laid out and drawn as a plain part of the outer one.
// CollectDrawables produces that list, ready for a backend to paint.
#include <cstdint>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class UIImage;
class UIText;

// One graphic to paint, in pixels from the bottom-left of the screen.
struct UIDrawItem {
    const GameObject* object = nullptr;
    const UIImage* image = nullptr;  // exactly one of image and text is set
    const UIText* text = nullptr;
    Rect rect;
    Color color;                // the graphic's colour, alpha multiplied by its canvas groups
    float pixelsPerUnit = 1;    // vertical canvas-to-pixel scale at this element (text size)
    int canvasSortingOrder = 0;
};

class Canvas : public Component {
    HS_COMPONENT(Canvas)
public:
    Vec2 referenceResolution{1080, 1920};
    // 0 scales with the width, 1 with the height, in between a blend (on a log scale, so a screen
    // twice as wide and half as tall as the reference keeps scale 1 at 0.5).
    float matchWidthOrHeight = 0.5f;
    // True: the whole reference stays in view, scaled by the smaller of the width's and the
    // height's factors (a screen taller than the reference scales with its width, a wider one
    // with its height); matchWidthOrHeight is then not used.
    bool expand = false;
    int sortingOrder = 0;

    // From Screen::width() and height(), read on every call (the factor itself is kept until the
    // screen, the reference or the match changes).
    float scaleFactor() const;
    static float ScaleFactorFor(Vec2 screenPixels, Vec2 referenceResolution, float matchWidthOrHeight);
    static float ExpandFactorFor(Vec2 screenPixels, Vec2 referenceResolution);
    // The screen in canvas units.
    Vec2 size() const;

    // Fills `out` (cleared first) with the root canvases in drawing order. Reuses its capacity.
    // Reads the kept list of enabled canvases, so it costs a few steps per canvas, not a search
    // of the scene.
    static void RootCanvasesInDrawOrder(const Scene& scene, std::vector<Canvas*>& out);
    // Fills `out` (cleared first) with every visible image and text of every canvas, in drawing
    // order. Inactive objects, disabled graphics and fully transparent ones are left out.
    static void CollectDrawables(const Scene& scene, std::vector<UIDrawItem>& out);

    Canvas() : Component(UiPart::Canvas) {}
    Canvas(const Canvas& o) = default;
    ~Canvas() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Unlist();
    bool listed_ = false;
    // The last factor and the bits of what it came from: screen, reference, match, expand.
    struct KeptFactor {
        uint32_t key[6] = {};
        float value = 1;
        bool valid = false;
        KeptFactor() = default;
        KeptFactor(const KeptFactor&) {}  // a copy works its own out
        KeptFactor& operator=(const KeptFactor&) {
            valid = false;
            return *this;
        }
    };
    mutable KeptFactor kept_;
};

}  // namespace engine
