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
    world_.reserve(1024);
    lastDrawn_.reserve(1024);
    drawOrder_.reserve(1024);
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
    if (!camera) return;
    out.clearColor = camera->backgroundColor;
    View view;
    view.width = out.width;
    view.height = out.height;
    const Vec3 at = camera->transform().position();
    view.cx = at.x;
    view.cy = at.y;
    view.ppu = static_cast<float>(out.height) / (2.0f * std::max(camera->orthographicSize, 1e-4f));
    const float usual = camera->usualSize > 0 ? camera->usualSize : camera->orthographicSize;
    out.worldScale = static_cast<float>(out.height) / (2.0f * std::max(usual, 1e-4f));
    view.roll = RollOf(camera->transform().rotation());
    if (std::fabs(view.roll) < 0.01f) view.roll = 0;
    view.rollCos = std::cos(view.roll * kDeg2Rad);
    view.rollSin = std::sin(view.roll * kDeg2Rad);

    // The scene's renderers in creation order, each left out here if it is not drawn or misses
    // the target, so only what is drawn is sorted.
    world_.clear();
    uint32_t sequence = 0;
    for (Component* c : scene.drawn()) {
        ++sequence;
        WorldEntry e;
        Vec2 size, pivot;
        bool flipX = false;
        if (const auto* r = ComponentAs<SpriteRenderer>(c)) {
            if (!r->sprite || !(r->color.a > 0)) continue;
            e.sprite = r->sprite.get();
            size = e.sprite->size;
            pivot = e.sprite->pivot;
            e.color = r->color;
            e.order = r->sortingOrder;
            flipX = r->flipX;
        } else if (const auto* m = ComponentAs<MeshRenderer>(c)) {
            if (!m->material().mainTexture || !(m->material().color.a > 0)) continue;
            e.sprite = m->material().mainTexture.get();
            size = m->size;
            pivot = {0.5f, 0.5f};
            e.color = m->material().color;
            e.order = m->sortingOrder;
        } else {
            continue;
        }
        e.transform = &c->transform();
        const Vec3 p = e.transform->position();
        const Vec3 s = e.transform->lossyScale();
        const float W = size.x * std::fabs(s.x) * view.ppu, H = size.y * std::fabs(s.y) * view.ppu;
        if (W < 0.25f || H < 0.25f) continue;
        e.fx = (s.x < 0) != flipX;
        e.fy = s.y < 0;
        const float px = e.fx ? 1 - pivot.x : pivot.x, py = e.fy ? 1 - pivot.y : pivot.y;
        const Vec2 a = view.ToScreen(p.x, p.y);
        // Off the target, whatever the rotation: the circle around the picture misses it.
        const float reach = std::sqrt(W * W + H * H);
        if (a.x + reach < 0 || a.y + reach < 0 || a.x - reach > static_cast<float>(view.width) || a.y - reach > static_cast<float>(view.height)) {
            ++out.culled;
            continue;
        }
        e.sequence = sequence;
        e.renderer = c;
        e.rect = {a.x - px * W, a.y - (1 - py) * H, W, H};
        e.pivot = {px * W, (1 - py) * H};
        world_.push_back(e);
    }

    // Drawing order: sorting order, then creation. Sorted again only when what is drawn or an
    // order differs from the last frame; otherwise the last frame's order is taken as it is.
    bool same = world_.size() == lastDrawn_.size();
    for (size_t i = 0; same && i < world_.size(); ++i)
        same = lastDrawn_[i].renderer == world_[i].renderer && lastDrawn_[i].order == world_[i].order;
    if (!same) {
        lastDrawn_.resize(world_.size());
        drawOrder_.resize(world_.size());
        for (size_t i = 0; i < world_.size(); ++i) {
            lastDrawn_[i] = {world_[i].renderer, world_[i].order};
            drawOrder_[i] = static_cast<uint32_t>(i);
        }
        std::sort(drawOrder_.begin(), drawOrder_.end(), [this](uint32_t a, uint32_t b) {
            const WorldEntry &x = world_[a], &y = world_[b];
            return x.order != y.order ? x.order < y.order : x.sequence < y.sequence;
        });
    }

    DrawItem item;
    item.kind = DrawKind::Quad;
    item.layer = DrawLayer::World;
    for (const uint32_t i : drawOrder_) {
        const WorldEntry& e = world_[i];
        item.order = e.order;
        item.rect = e.rect;
        item.color = e.color;
        item.picture = {e.sprite->name, e.sprite->size};
        item.angle = -(RollOf(e.transform->rotation()) - view.roll);
        item.pivot = e.pivot;
        item.flipX = e.fx;
        item.flipY = e.fy;
        out.Add(item);
    }
}

void DrawListBuilder::BuildUi(const Scene& scene, DrawList& out) {
    const float w = static_cast<float>(out.width), h = static_cast<float>(out.height);
    // The first root canvas decides the scale UI pictures are painted for.
    Canvas::RootCanvasesInDrawOrder(scene, canvases_);
    out.canvasScale = canvases_.empty() ? Canvas::ScaleFactorFor({w, h}, {1080, 1920}, 0.5f) : canvases_.front()->scaleFactor();
    Canvas::CollectDrawables(scene, ui_);
    for (const UIDrawItem& u : ui_) {
        DrawItem item;
        item.layer = DrawLayer::Ui;
        item.order = u.canvasSortingOrder;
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
            item.steadySize = std::fabs(u.pixelsPerUnit - out.canvasScale) <= out.canvasScale * 1e-3f;
        } else {
            item.kind = DrawKind::Image;
            if (const SpriteRef& sprite = u.image->sprite) item.picture = {sprite->name, sprite->size};
        }
        out.Add(item);
    }
}

void DrawListBuilder::CollectPictures(const Scene& scene, std::vector<PictureUse>& out) {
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
