/*
 * Flattens UI trees into a list of graphics with pixel rectangles and faded colours, in painting
 * order. Enabling and disabling a canvas maintain one creation-ordered list shared by all scenes;
 * the root canvases are picked from it and sorted on each call, then each root's tree is walked.
 * Frames and group effects are handed down that walk, so no element climbs back to its canvas. The
 * scale factor that starts each frame is kept until one of its inputs changes.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

namespace engine {
namespace {

// Every enabled canvas of every scene, in creation order (the order of equal sorting orders).
std::vector<Canvas*>& EnabledCanvases() {
    static std::vector<Canvas*> v = [] {
        std::vector<Canvas*> s;
        s.reserve(16);
        return s;
    }();
    return v;
}

bool HasCanvasAbove(const GameObject& o) {
    for (const Transform* t = o.transform().parent(); t; t = t->parent())
        if (t->gameObject().FindUiPart<Canvas>(UiPart::Canvas)) return true;
    return false;
}

void Emit(std::vector<UIDrawItem>& out, const GameObject& o, const RectTransform::Frame& f, const UIImage* image,
          const UIText* text, Color color, int order) {
    if (color.a <= 0) return;
    UIDrawItem item;
    item.object = &o;
    item.image = image;
    item.text = text;
    item.rect = f.PixelRect();
    item.color = color;
    // Mirrored frames have a negative scale; text size needs the magnitude.
    item.pixelsPerUnit = std::fabs(f.pixelsPerUnit.y);
    item.canvasSortingOrder = order;
    out.push_back(item);
}

Color Faded(Color c, float alpha) {
    c.a *= alpha;
    return c;
}

void Walk(const GameObject& o, const RectTransform::Frame& f, CanvasGroup::Effect inherited, int order,
          std::vector<UIDrawItem>& out) {
    // Combined before the components are read, so a group also fades graphics on its own object.
    CanvasGroup::Effect e = CanvasGroup::Combine(inherited, o);
    for (const auto& c : o.components()) {
        if (!c->enabled()) continue;
        if (c->uiPart() == UiPart::Image) {
            const auto* img = static_cast<const UIImage*>(c.get());
            Emit(out, o, f, img, nullptr, Faded(img->color, e.alpha), order);
        } else if (c->uiPart() == UiPart::Text) {
            const auto* txt = static_cast<const UIText*>(c.get());
            Emit(out, o, f, nullptr, txt, Faded(txt->color, e.alpha), order);
        }
    }
    for (const Transform* ch : o.transform().children()) {
        const GameObject& child = ch->gameObject();
        // The object's own flag is enough here: the walk starts at a root that is active in its
        // hierarchy and enters active children only.
        if (!child.activeSelf()) continue;
        Walk(child, RectTransform::ChildFrame(f, child), e, order, out);
    }
}

}  // namespace

// The blend is made between logarithms, so it multiplies rather than adds. A 1080x3840 screen on a
// 1080x1920 reference gives 0 for the width and 1 for the height; a match of 0.5 yields 2^0.5,
// about 1.41. A size that is not positive gives 1, which keeps the logarithms and divisions
// defined.
float Canvas::ScaleFactorFor(Vec2 screen, Vec2 reference, float match) {
    if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    float logW = Log2(screen.x / reference.x);
    float logH = Log2(screen.y / reference.y);
    return Exp2(Lerp(logW, logH, Clamp01(match)));
}

// The smaller ratio wins: 1080x3840 on 1080x1920 gives min(1, 2) = 1, leaving spare height and
// cutting nothing off.
float Canvas::ExpandFactorFor(Vec2 screen, Vec2 reference) {
    if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    return std::min(screen.x / reference.x, screen.y / reference.y);
}

float Canvas::scaleFactor() const {
    const Vec2 screen{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    // Comparing bits makes the test exact, and even a NaN input matches itself instead of forcing
    // a new calculation on each call.
    const uint32_t key[6] = {FloatBits(screen.x), FloatBits(screen.y), FloatBits(referenceResolution.x),
                             FloatBits(referenceResolution.y), FloatBits(matchWidthOrHeight), expand ? 1u : 0u};
    if (kept_.valid && std::equal(std::begin(key), std::end(key), std::begin(kept_.key))) return kept_.value;
    kept_.value = expand ? ExpandFactorFor(screen, referenceResolution)
                         : ScaleFactorFor(screen, referenceResolution, matchWidthOrHeight);
    std::copy(std::begin(key), std::end(key), std::begin(kept_.key));
    kept_.valid = true;
    return kept_.value;
}

Vec2 Canvas::size() const {
    float s = scaleFactor();
    return {static_cast<float>(Screen::width()) / s, static_cast<float>(Screen::height()) / s};
}

Canvas::~Canvas() { Unlist(); }

void Canvas::OnEnable() {
    // A repeated enable must not insert the canvas twice, or it would be drawn twice.
    if (listed_) return;
    listed_ = true;
    auto& all = EnabledCanvases();
    // Inserting at the sorted place keeps creation order even when an old canvas is enabled again
    // after newer ones.
    all.insert(std::upper_bound(all.begin(), all.end(), this, Scene::CreatedBefore), this);
}

void Canvas::OnDisable() { Unlist(); }

// Reached from both OnDisable and the destructor; the flag turns the second call into a no-op.
void Canvas::Unlist() {
    if (!listed_) return;
    listed_ = false;
    auto& all = EnabledCanvases();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void Canvas::RootCanvasesInDrawOrder(const Scene& scene, std::vector<Canvas*>& out) {
    out.clear();
    for (Canvas* c : EnabledCanvases()) {
        const GameObject& o = c->gameObject();
        if (&o.scene() != &scene || !o.activeInHierarchy() || !c->enabled() || HasCanvasAbove(o)) continue;
        out.push_back(c);
    }
    // Insertion sort: stable, and no scratch buffer (called every frame).
    for (size_t i = 1; i < out.size(); ++i) {
        // The strict comparison stops at an equal order, which keeps creation order: orders 2, 0,
        // 2 become 0, 2, 2 with the first 2 still ahead of the last.
        Canvas* c = out[i];
        size_t j = i;
        for (; j > 0 && out[j - 1]->sortingOrder > c->sortingOrder; --j) out[j] = out[j - 1];
        out[j] = c;
    }
}

void Canvas::CollectDrawables(const Scene& scene, std::vector<UIDrawItem>& out) {
    static std::vector<Canvas*> canvases;
    out.clear();
    RootCanvasesInDrawOrder(scene, canvases);
    for (const Canvas* c : canvases) {
        // Groups above the canvas object still count (they are part of its chain).
        CanvasGroup::Effect above;
        if (const Transform* p = c->transform().parent()) above = CanvasGroup::EffectOf(p->gameObject());
        Walk(c->gameObject(), RectTransform::CanvasFrame(*c), above, c->sortingOrder, out);
    }
}

}  // namespace engine
