/*
 * Turns a scene into a draw list in three steps that append to the same list: world pictures seen
 * by the main camera, then UI elements, then full-screen overlays. Build clears the list first.
 * The renderers and their sorted indexes are kept between calls and refreshed when the scene, its
 * version of drawn components or a sorting order changes, while visibility and position are worked
 * out each time. CollectPictures stands apart: it lists the pictures that components refer to,
 * without drawing.
 */
#include "engine/loop/DrawListBuilder.h"

#include <algorithm>
#include <cmath>

#include "engine/loop/FullScreenOverlay.h"
#include "engine/render/Renderers.h"
#include "engine/scene/ComponentCast.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

namespace engine {

namespace {

// The rotation about the view axis, in degrees counter-clockwise.
float RollOf(const Quat& q) {
    if (q.NoTurn()) return 0;  // what the formula gives for no turn, without the arc tangent
    Vec3 x = q.Rotate({1, 0, 0});
    return std::atan2(x.y, x.x) * kRad2Deg;
}

// The main camera's view: world point to target pixel.
struct View {
    float cx = 0, cy = 0, ppu = 1, roll = 0, rollCos = 1, rollSin = 0;
    int width = 1, height = 1;

    // World y goes up and target y goes down, hence the minus. With a 1080 × 1920 target, 100
    // pixels per unit and the camera at the origin, (1, 2) lands on (640, 760). A rolled camera
    // turns the offset the opposite way: at a roll of 90 degrees, world up points to the right of
    // the target.
    Vec2 ToScreen(float x, float y) const {
        float dx = x - cx, dy = y - cy;
        if (roll != 0) {
            const float rx = dx * rollCos + dy * rollSin;
            const float ry = -dx * rollSin + dy * rollCos;
            dx = rx;
            dy = ry;
        }
        return {static_cast<float>(width) * 0.5f + dx * ppu, static_cast<float>(height) * 0.5f - dy * ppu};
    }
};

}  // namespace

DrawListBuilder::DrawListBuilder() {
    renderers_.reserve(1024);
    drawOrder_.reserve(1024);
    // A counted sort needs one slot more than its span of orders, so this is the most
    // SortRenderers asks for.
    orderStarts_.reserve(kCountedOrders + 1);
    canvases_.reserve(8);
    ui_.reserve(256);
}

void DrawListBuilder::Build(const Scene& scene, int width, int height, DrawList& out) {
    out.Clear(width, height);
    BuildWorld(scene, out);
    BuildUi(scene, out);
    FullScreenOverlay::DrawAll(out);
}

void DrawListBuilder::BuildWorld(const Scene& scene, DrawList& out) {
    const Camera* camera = Camera::main(scene);
    // Without a camera the world is left out, but Build still adds the UI and overlays.
    if (!camera) return;
    out.clearColor = camera->backgroundColor;
    View view;
    view.width = out.width;
    view.height = out.height;
    const Vec3 at = camera->transform().position();
    view.cx = at.x;
    view.cy = at.y;
    // orthographicSize is half the visible height in world units: 9.6 on a 1920 pixel target gives
    // 100 pixels per unit. The lower bound keeps a zero or negative size from dividing by zero or
    // mirroring the view.
    view.ppu = static_cast<float>(out.height) / (2.0f * std::max(camera->orthographicSize, 1e-4f));
    // worldScale follows usualSize when that is set, so zooming does not change it: with a usual
    // size of 9.6 and a current one of 4.8, ppu is 200 and worldScale stays 100.
    const float usual = camera->usualSize > 0 ? camera->usualSize : camera->orthographicSize;
    out.worldScale = static_cast<float>(out.height) / (2.0f * std::max(usual, 1e-4f));
    view.roll = RollOf(camera->transform().rotation());
    // A tiny roll counts as none, which lets ToScreen skip the turn.
    if (std::fabs(view.roll) < 0.01f) view.roll = 0;
    view.rollCos = std::cos(view.roll * kDeg2Rad);
    view.rollSin = std::sin(view.roll * kDeg2Rad);

    // The scene's renderers in drawing order (sorting order, then creation), kept until the list
    // of what is drawn or an order changes. Each is left out here if it is not drawn or misses the
    // target, so the order of what is drawn is that of sorting it alone.
    const std::vector<Component*>& drawn = scene.drawn();
    // The kept entries hold bare component pointers, so they may be reused only while the scene
    // and its version are unchanged.
    if (&scene != keptScene_ || scene.drawnVersion() != keptVersion_ || drawn.size() != renderers_.size()) {
        keptScene_ = &scene;
        keptVersion_ = scene.drawnVersion();
        renderers_.clear();
        for (Component* c : drawn) {
            // Components of neither kind are kept as kNone, so that renderers_ stays as long as
            // the scene's list; otherwise the size test above would rebuild it on each call.
            Renderer r{c, Renderer::kNone, 0};
            if (const auto* sr = ComponentAs<SpriteRenderer>(c)) r = {c, Renderer::kSprite, sr->sortingOrder};
            else if (const auto* m = ComponentAs<MeshRenderer>(c)) r = {c, Renderer::kMesh, m->sortingOrder};
            renderers_.push_back(r);
        }
        SortRenderers();
    } else {
        // The test above does not look at sorting orders, so they are compared one by one here and
        // the indexes are sorted again only if one differs.
        bool same = true;
        for (Renderer& r : renderers_) {
            const int order = r.kind == Renderer::kSprite ? static_cast<const SpriteRenderer*>(r.component)->sortingOrder
                              : r.kind == Renderer::kMesh ? static_cast<const MeshRenderer*>(r.component)->sortingOrder
                                                          : 0;
            if (order != r.order) {
                r.order = order;
                same = false;
            }
        }
        if (!same) SortRenderers();
    }

    // One item serves the whole loop, so each field that varies between renderers must be set on
    // every pass, or it would carry over from the previous picture.
    DrawItem item;
    item.kind = DrawKind::Quad;
    item.layer = DrawLayer::World;
    for (const uint32_t i : drawOrder_) {
        const Renderer& r = renderers_[i];
        const Sprite* sprite;
        Vec2 size, pivot;
        bool flipX = false;
        if (r.kind == Renderer::kSprite) {
            const auto* sr = static_cast<const SpriteRenderer*>(r.component);
            // Written as !(a > 0) so that a NaN alpha is skipped too.
            if (!sr->sprite || !(sr->color.a > 0)) continue;
            sprite = sr->sprite.get();
            size = sprite->size;
            pivot = sprite->pivot;
            item.color = sr->color;
            flipX = sr->flipX;
        } else {
            const auto* m = static_cast<const MeshRenderer*>(r.component);
            if (!m->material().mainTexture || !(m->material().color.a > 0)) continue;
            sprite = m->material().mainTexture.get();
            size = m->size;
            pivot = {0.5f, 0.5f};
            item.color = m->material().color;
        }
        const Transform& transform = r.component->transform();
        const Vec3 p = transform.position();
        const Vec3 s = transform.lossyScale();
        const float W = size.x * std::fabs(s.x) * view.ppu, H = size.y * std::fabs(s.y) * view.ppu;
        // Pictures under a quarter of a pixel in either direction are dropped, and are not counted
        // in culled.
        if (W < 0.25f || H < 0.25f) continue;
        // A negative scale and flipX cancel out: scale -1 with flipX set draws the picture
        // unmirrored.
        const bool fx = (s.x < 0) != flipX, fy = s.y < 0;
        // The pivot is mirrored with the picture, so that it stays on the object's position: 0.2
        // becomes 0.8.
        const float px = fx ? 1 - pivot.x : pivot.x, py = fy ? 1 - pivot.y : pivot.y;
        const Vec2 a = view.ToScreen(p.x, p.y);
        // Off the target, whatever the rotation: the circle around the picture misses it.
        const float reach = std::sqrt(W * W + H * H);
        if (a.x + reach < 0 || a.y + reach < 0 || a.x - reach > static_cast<float>(view.width) || a.y - reach > static_cast<float>(view.height)) {
            ++out.culled;
            continue;
        }
        item.order = r.order;
        // The rect starts at the top left while the sprite's pivot is measured from the bottom,
        // hence 1 - py. A 100 × 200 picture with pivot (0.5, 0) placed at (640, 760) gets the rect
        // (590, 560, 100, 200), and its pivot within that rect is (50, 200).
        item.rect = {a.x - px * W, a.y - (1 - py) * H, W, H};
        item.picture = {sprite->name, sprite->size};
        // Negated because y goes down on the target. The camera's roll is taken off first: an
        // object at 30 degrees under a camera at 10 gets -20.
        item.angle = -(RollOf(transform.rotation()) - view.roll);
        item.pivot = {px * W, (1 - py) * H};
        item.flipX = fx;
        item.flipY = fy;
        out.Add(item);
    }
}

// Drawing order: sorting order, then creation; what draws nothing is left out. The renderers are
// in creation order, so placing them by order, each order's in turn, sorts them: counted when the
// orders span a few hundred values (the game's do), sorted otherwise.
void DrawListBuilder::SortRenderers() {
    drawOrder_.clear();
    // hi below lo means that no drawable renderer has been found yet.
    int lo = 0, hi = -1;
    for (const Renderer& r : renderers_) {
        if (r.kind == Renderer::kNone) continue;
        if (hi < lo) lo = hi = r.order;
        lo = std::min(lo, r.order);
        hi = std::max(hi, r.order);
    }
    if (hi < lo) return;
    // Widened before subtracting, since the distance between two extreme int orders overflows an
    // int.
    if (static_cast<int64_t>(hi) - lo < kCountedOrders) {
        const size_t span = static_cast<size_t>(hi - lo) + 1;
        // Counts go one slot up, so that the running sums give each order's first place. Orders 0,
        // 2, 0 count to [0, 2, 0, 1] and sum to [0, 2, 2, 3]: order 0 starts at 0, order 2 at 2,
        // and the last slot is the total.
        orderStarts_.assign(span + 1, 0);
        for (const Renderer& r : renderers_)
            if (r.kind != Renderer::kNone) ++orderStarts_[static_cast<size_t>(r.order - lo) + 1];
        for (size_t k = 1; k <= span; ++k) orderStarts_[k] += orderStarts_[k - 1];
        drawOrder_.resize(orderStarts_[span]);
        // Each placement moves its order's start on by one, so equal orders keep their sequence;
        // the example above gives the indexes 0, 2, 1.
        for (size_t i = 0; i < renderers_.size(); ++i)
            if (renderers_[i].kind != Renderer::kNone)
                drawOrder_[orderStarts_[static_cast<size_t>(renderers_[i].order - lo)]++] = static_cast<uint32_t>(i);
        return;
    }
    for (size_t i = 0; i < renderers_.size(); ++i)
        if (renderers_[i].kind != Renderer::kNone) drawOrder_.push_back(static_cast<uint32_t>(i));
    // std::sort does not keep equal elements in sequence, so the index breaks ties.
    std::sort(drawOrder_.begin(), drawOrder_.end(), [this](uint32_t a, uint32_t b) {
        const int x = renderers_[a].order, y = renderers_[b].order;
        return x != y ? x < y : a < b;
    });
}

void DrawListBuilder::BuildUi(const Scene& scene, DrawList& out) {
    const float w = static_cast<float>(out.width), h = static_cast<float>(out.height);
    // The first root canvas decides the scale UI pictures are painted for.
    Canvas::RootCanvasesInDrawOrder(scene, canvases_);
    out.canvasScale = canvases_.empty() ? Canvas::ScaleFactorFor({w, h}, {1080, 1920}, 0.5f) : canvases_.front()->scaleFactor();
    Canvas::CollectDrawables(scene, ui_);
    for (const UIDrawItem& u : ui_) {
        // A new item for each element, so that text settings do not carry over to an image.
        DrawItem item;
        item.layer = DrawLayer::Ui;
        item.order = u.canvasSortingOrder;
        // UI rects are measured from the bottom: on a 1920 high target, y 100 with height 50
        // becomes a top edge of 1770.
        item.rect = {u.rect.x, h - u.rect.y - u.rect.height, u.rect.width, u.rect.height};
        if (item.rect.width <= 0 || item.rect.height <= 0) continue;
        item.color = u.color;
        item.pixelsPerUnit = u.pixelsPerUnit;
        if (u.text) {
            item.kind = DrawKind::Text;
            item.text = u.text->text;
            item.fontPixels = static_cast<float>(u.text->fontSize) * u.pixelsPerUnit;
            item.alignment = u.text->alignment;
            item.shrinkToFit = u.text->shrinkToFit;
            // True when the element's scale is within a thousandth of canvasScale.
            item.steadySize = std::fabs(u.pixelsPerUnit - out.canvasScale) <= out.canvasScale * 1e-3f;
        } else {
            item.kind = DrawKind::Image;
            // An image without a sprite is still added, with its rect and colour but no picture
            // set.
            if (const SpriteRef& sprite = u.image->sprite) item.picture = {sprite->name, sprite->size};
        }
        out.Add(item);
    }
}

void DrawListBuilder::CollectPictures(const Scene& scene, std::vector<PictureUse>& out) {
    // Looks at neither alpha, size nor position, so pictures not on screen now are listed too. One
    // used by several components appears once for each.
    out.clear();
    for (const auto& o : scene.objects()) {
        for (const auto& c : o->components()) {
            if (const auto* s = dynamic_cast<const SpriteRenderer*>(c.get()); s && s->sprite) {
                out.push_back({{s->sprite->name, s->sprite->size}, DrawLayer::World});
            } else if (const auto* m = dynamic_cast<const MeshRenderer*>(c.get()); m && m->material().mainTexture) {
                out.push_back({{m->material().mainTexture->name, m->material().mainTexture->size}, DrawLayer::World});
            } else if (const auto* i = dynamic_cast<const UIImage*>(c.get()); i && i->sprite) {
                out.push_back({{i->sprite->name, i->sprite->size}, DrawLayer::Ui});
            }
        }
    }
}

}  // namespace engine
