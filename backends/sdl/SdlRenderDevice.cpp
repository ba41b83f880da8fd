#include "backends/sdl/SdlRenderDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/LocalAdService.h"
#include "platform/LocalGamesService.h"
#include "platform/Renderers.h"
#include "platform/Scene.h"
#include "platform/UIImage.h"
#include "platform/UIText.h"

namespace engine::sdl {

namespace {

Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(Clamp01(v) * 255)); }

// The rotation about the view axis, in degrees counter-clockwise.
float RollOf(const Quat& q) {
    Vec3 x = q.Rotate({1, 0, 0});
    return std::atan2(x.y, x.x) * kRad2Deg;
}

bool Straight(float degrees) {
    float a = std::fmod(std::fabs(degrees), 360.0f);
    return a < 0.01f || a > 359.99f;
}

}  // namespace

SdlRenderDevice::SdlRenderDevice(SDL_Renderer* renderer, bool software, const std::string& fontPath)
    : renderer_(renderer), software_(software), textures_(renderer, software), texts_(renderer, software) {
    texts_.Open(fontPath);
    world_.reserve(1024);
    ui_.reserve(256);
    canvases_.reserve(8);
}

SDL_FPoint SdlRenderDevice::ToScreen(float x, float y) const {
    float dx = x - view_.cx, dy = y - view_.cy;
    if (view_.roll != 0) {
        const float rx = dx * view_.rollCos + dy * view_.rollSin;
        const float ry = -dx * view_.rollSin + dy * view_.rollCos;
        dx = rx;
        dy = ry;
    }
    return {static_cast<float>(view_.width) * 0.5f + dx * view_.ppu, static_cast<float>(view_.height) * 0.5f - dy * view_.ppu};
}

void SdlRenderDevice::CollectWorld(const Scene& scene) {
    world_.clear();
    uint32_t sequence = 0;
    for (const auto& o : scene.objects()) {
        ++sequence;
        if (!o->activeInHierarchy()) continue;
        uint32_t k = 0;
        for (const auto& c : o->components()) {
            ++k;
            if (!c->enabled()) continue;
            if (const auto* s = dynamic_cast<const SpriteRenderer*>(c.get())) {
                if (s->sprite && s->color.a > 0) world_.push_back({s->sortingOrder, sequence * 16 + k, s, nullptr});
            } else if (const auto* m = dynamic_cast<const MeshRenderer*>(c.get())) {
                if (m->material().mainTexture && m->material().color.a > 0)
                    world_.push_back({m->sortingOrder, sequence * 16 + k, nullptr, m});
            }
        }
    }
    std::sort(world_.begin(), world_.end(), [](const WorldItem& a, const WorldItem& b) {
        return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
    });
}

void SdlRenderDevice::UpdateScales(const Scene& scene) {
    int w = 1, h = 1;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    if (area_.w > 0 && area_.h > 0) {
        w = std::min(w, area_.w);
        h = std::min(h, area_.h);
    }
    view_.width = w;
    view_.height = h;
    // Canvas scale: the first root canvas decides how big pictures are painted for the UI.
    Canvas::RootCanvasesInDrawOrder(scene, canvases_);
    canvasScale_ = canvases_.empty() ? Canvas::ScaleFactorFor({static_cast<float>(w), static_cast<float>(h)}, {1080, 1920}, 0.5f)
                                     : canvases_.front()->scaleFactor();
    // World pictures are painted for the usual zoom, a view 30 units tall.
    textures_.SetScales(static_cast<float>(h) / 30.0f, canvasScale_);
}

void SdlRenderDevice::Warm(const Scene& scene) {
    UpdateScales(scene);
    textures_.Warm(scene);
}

void SdlRenderDevice::Draw(const Scene& scene) {
    if (!drawing_) return;
    ++framesDrawn_;
    stats_ = {};
    UpdateScales(scene);
    const int h = view_.height;
    textures_.BeginFrame();

    const Camera* camera = Camera::main(scene);
    Color background = camera ? camera->backgroundColor : Color{0, 0, 0, 1};
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_RenderSetClipRect(renderer_, nullptr);
    // Letterboxed: the sides take the background colour, then everything is drawn in the area
    // (the viewport moves and clips every draw below).
    SDL_RenderSetViewport(renderer_, nullptr);
    if (area_.w > 0 && area_.h > 0) {
        SDL_SetRenderDrawColor(renderer_, Byte(background.r), Byte(background.g), Byte(background.b), 255);
        SDL_RenderClear(renderer_);
        SDL_RenderSetViewport(renderer_, &area_);
    }

    size_t first = 0;
    if (camera) {
        Vec3 p = camera->transform().position();
        view_.cx = p.x;
        view_.cy = p.y;
        view_.ppu = static_cast<float>(h) / (2.0f * std::max(camera->orthographicSize, 1e-4f));
        view_.roll = RollOf(camera->transform().rotation());
        if (std::fabs(view_.roll) < 0.01f) view_.roll = 0;
        view_.rollCos = std::cos(view_.roll * kDeg2Rad);
        view_.rollSin = std::sin(view_.roll * kDeg2Rad);
        CollectWorld(scene);
        if (!world_.empty() && DrawBackdrop(world_.front(), background)) first = 1;
    }
    if (first == 0) {
        SDL_SetRenderDrawColor(renderer_, Byte(background.r), Byte(background.g), Byte(background.b), 255);
        SDL_RenderClear(renderer_);
    }
    if (camera)
        for (size_t i = first; i < world_.size(); ++i) DrawWorldItem(world_[i]);

    Canvas::CollectDrawables(scene, ui_);
    for (const UIDrawItem& item : ui_) DrawUiItem(item);
    DrawServices();
}

SDL_FRect SdlRenderDevice::FromPixels(float x, float y, float w, float h) const {
    return {x, static_cast<float>(view_.height) - y - h, w, h};
}

void SdlRenderDevice::Label(std::string_view text, const SDL_FRect& box, float size, Color color, TextAlignment alignment) {
    texts_.Draw(text, box, alignment, size, color, true);
}

// The services' own screens, above everything of the game.
void SdlRenderDevice::DrawServices() {
    const float W = static_cast<float>(view_.width), H = static_cast<float>(view_.height);
    const float unit = std::min(W, H * 0.5625f) / 1080.0f * 1.0f;  // of a 1080-wide portrait screen
    const Color ink{1, 1, 1, 1}, dim{0.72f, 0.77f, 0.85f, 1}, gold = Color::Hex(0xFFCC33);
    const Color sheet = Color::Hex(0x1B2433);
    auto closeControl = [&](const PixelRect& r, std::string_view label, bool enabled) {
        const SDL_FRect box = FromPixels(r.x, r.y, r.width, r.height);
        static const SpriteRef circle = MakeSprite("circle", {1, 1});
        DrawPicture(*circle, true, box, 0, {0, 0}, SDL_FLIP_NONE, enabled ? Color{1, 1, 1, 0.95f} : Color{1, 1, 1, 0.35f});
        Label(label, box, box.h * 0.5f, Color::Hex(0x1B2433), TextAlignment::MiddleCenter);
    };
    if (ads_ && ads_->viewCount() > 0) {
        for (const AdViewDrawing& v : ads_->VisibleViews()) {
            const SDL_FRect box = FromPixels(v.rect.x, v.rect.y, v.rect.width, v.rect.height);
            FillRect(box, Color::Hex(0xF4F6FA));
            FillRect({box.x, box.y, box.w, std::max(1.0f, 3 * unit)}, gold);
            Label(v.text, box, box.h * 0.38f, Color::Hex(0x2A3444), TextAlignment::MiddleCenter);
        }
    }
    if (ads_) {
        if (const std::optional<AdOverlayView> ad = ads_->overlay()) {
            const SDL_FRect screen = FromPixels(ad->screen.x, ad->screen.y, ad->screen.width, ad->screen.height);
            FillRect(screen, sheet);
            if (ad->art) {
                const float side = std::min(screen.w, screen.h) * 0.42f;
                DrawPicture(*ad->art, true, {screen.x + (screen.w - side) * 0.5f, screen.y + screen.h * 0.18f, side, side}, 0, {0, 0},
                            SDL_FLIP_NONE, Color::White());
            }
            Label(ad->title, {screen.x, screen.y + screen.h * 0.52f, screen.w, screen.h * 0.08f}, 88 * unit, ink,
                  TextAlignment::MiddleCenter);
            Label(ad->line, {screen.x + 60 * unit, screen.y + screen.h * 0.60f, screen.w - 120 * unit, screen.h * 0.08f}, 46 * unit, dim,
                  TextAlignment::MiddleCenter);
            Label(ad->status, {screen.x, screen.y + screen.h * 0.84f, screen.w, screen.h * 0.06f}, 50 * unit, gold,
                  TextAlignment::MiddleCenter);
            closeControl(ad->closeButton, ad->closeLabel, ad->closeEnabled);
        }
    }
    if (games_) {
        if (const std::optional<LeaderboardScreenView> board = games_->leaderboardScreen()) {
            const SDL_FRect screen = FromPixels(board->screen.x, board->screen.y, board->screen.width, board->screen.height);
            FillRect(screen, sheet);
            Label(board->title, {screen.x, screen.y + screen.h * 0.06f, screen.w, screen.h * 0.08f}, 80 * unit, ink,
                  TextAlignment::MiddleCenter);
            const float rowH = std::min(screen.h * 0.065f, 120 * unit), left = screen.x + screen.w * 0.1f, width = screen.w * 0.8f;
            float y = screen.y + screen.h * 0.18f;
            if (board->rows.empty())
                Label(board->emptyText, {left, y, width, rowH}, 46 * unit, dim, TextAlignment::MiddleCenter);
            static const SpriteRef pill = MakeSprite("pill", {1, 1});
            for (const LeaderboardRow& row : board->rows) {
                const SDL_FRect box{left, y, width, rowH * 0.86f};
                if (row.localPlayer) DrawPieces(pill->name, gold, box, hop::art::Layout::Pill, 0);
                const Color c = row.localPlayer ? Color::Hex(0x3A2A00) : ink;
                char rank[16];
                std::snprintf(rank, sizeof rank, "%d.", row.rank);
                Label(rank, {box.x + 40 * unit, box.y, 120 * unit, box.h}, 48 * unit, c, TextAlignment::MiddleLeft);
                Label(row.name, {box.x + 170 * unit, box.y, box.w - 420 * unit, box.h}, 48 * unit, c, TextAlignment::MiddleLeft);
                char score[32];
                std::snprintf(score, sizeof score, "%lld", static_cast<long long>(row.score));
                Label(score, {box.x, box.y, box.w - 40 * unit, box.h}, 48 * unit, c, TextAlignment::MiddleRight);
                y += rowH;
            }
            closeControl(board->closeButton, board->closeLabel, true);
        }
    }
}

// The backdrop is a vertical gradient: drawn as opaque bands of its exact colours it costs a fill,
// not a screen of blended pixels. Its colours run on past its edges, as a texture clamped at its
// borders would, so a camera zoomed out past it never shows its rim.
bool SdlRenderDevice::DrawBackdrop(const WorldItem& item, Color background) {
    if (!item.sprite || !hop::art::IsBackdrop(item.sprite->sprite->name)) return false;
    const SpriteRenderer& r = *item.sprite;
    if (std::fabs(RollOf(r.transform().rotation()) - view_.roll) > 0.01f) return false;
    const Bounds b = r.bounds();
    const float top = ToScreen(0, b.max().y).y, bottom = ToScreen(0, b.min().y).y;
    const Color tint = r.color;
    auto colourAt = [&](int y) {
        float c[4];
        hop::art::BackdropTint((static_cast<float>(y) + 0.5f - top) / std::max(1.0f, bottom - top), c);
        const float a = c[3] * tint.a;
        auto mix = [a](float under, float over) { return under * (1 - a) + over * a; };
        return (uint32_t{Byte(mix(background.r, c[0] * tint.r))} << 16) | (uint32_t{Byte(mix(background.g, c[1] * tint.g))} << 8) |
               Byte(mix(background.b, c[2] * tint.b));
    };
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    // Letterboxed, the bands run on across the sides too (the area is the target's full height).
    const bool boxed = area_.w > 0 && area_.h > 0;
    int fullWidth = view_.width;
    if (boxed) {
        int h = 0;
        SDL_GetRendererOutputSize(renderer_, &fullWidth, &h);
        SDL_RenderSetViewport(renderer_, nullptr);
    }
    // Rows of one colour go as one band.
    int y0 = 0;
    uint32_t current = colourAt(0);
    for (int y = 1; y <= view_.height; ++y) {
        const uint32_t next = y < view_.height ? colourAt(y) : ~current;
        if (next == current) continue;
        SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(current >> 16), static_cast<Uint8>(current >> 8), static_cast<Uint8>(current), 255);
        const SDL_Rect band{0, y0 + (boxed ? area_.y : 0), fullWidth, y - y0};
        SDL_RenderFillRect(renderer_, &band);
        y0 = y;
        current = next;
    }
    if (boxed) SDL_RenderSetViewport(renderer_, &area_);
    stats_.backdrop = true;
    return true;
}

void SdlRenderDevice::DrawWorldItem(const WorldItem& item) {
    const Transform& t = item.sprite ? item.sprite->transform() : item.mesh->transform();
    const Sprite* sprite;
    Vec2 size, pivot;
    Color color;
    bool flipX = false;
    if (item.sprite) {
        sprite = item.sprite->sprite.get();
        size = sprite->size;
        pivot = sprite->pivot;
        color = item.sprite->color;
        flipX = item.sprite->flipX;
    } else {
        sprite = item.mesh->material().mainTexture.get();
        size = item.mesh->size;
        pivot = {0.5f, 0.5f};
        color = item.mesh->material().color;
    }
    const Vec3 p = t.position();
    const Vec3 s = t.lossyScale();
    const float W = size.x * std::fabs(s.x) * view_.ppu, H = size.y * std::fabs(s.y) * view_.ppu;
    if (W < 0.25f || H < 0.25f) return;
    const bool fx = (s.x < 0) != flipX, fy = s.y < 0;
    const float px = fx ? 1 - pivot.x : pivot.x, py = fy ? 1 - pivot.y : pivot.y;
    const SDL_FPoint at = ToScreen(p.x, p.y);
    const SDL_FRect dst{at.x - px * W, at.y - (1 - py) * H, W, H};
    // Off screen, whatever the rotation: the circle around the picture misses the view.
    const float reach = std::sqrt(W * W + H * H);
    if (at.x + reach < 0 || at.y + reach < 0 || at.x - reach > static_cast<float>(view_.width) ||
        at.y - reach > static_cast<float>(view_.height)) {
        ++stats_.culled;
        return;
    }
    const float angle = -(RollOf(t.rotation()) - view_.roll);
    int flip = SDL_FLIP_NONE;
    if (fx) flip |= SDL_FLIP_HORIZONTAL;
    if (fy) flip |= SDL_FLIP_VERTICAL;
    ++stats_.sprites;
    DrawPicture(*sprite, false, dst, angle, {px * W, (1 - py) * H}, static_cast<SDL_RendererFlip>(flip), color);
}

void SdlRenderDevice::DrawPicture(const Sprite& sprite, bool ui, const SDL_FRect& dst, float angle, SDL_FPoint center,
                                  SDL_RendererFlip flip, Color color) {
    const TextureLevel* level = textures_.Pick(sprite, ui, dst.w, dst.h);
    if (!level) return;
    const bool straight = Straight(angle) && flip == SDL_FLIP_NONE;
    if (software_ && straight) {
        // At its exact size the picture is copied 1:1, SDL's fastest blit.
        const float x0 = std::round(dst.x), y0 = std::round(dst.y);
        const int w = static_cast<int>(std::round(dst.x + dst.w) - x0), h = static_cast<int>(std::round(dst.y + dst.h) - y0);
        if (const TextureLevel* exact = textures_.Exact(sprite, w, h, color)) {
            ++stats_.exact;
            SDL_SetTextureColorMod(exact->texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(exact->texture, 255);
            DrawParts(*exact, exact->texture, {x0, y0, static_cast<float>(w), static_cast<float>(h)}, true);
            return;
        }
    }
    SDL_Texture* texture = level->texture;
    bool modulated = true;
    if (software_) {
        if (SDL_Texture* tinted = textures_.Tinted(sprite, *level, color)) {
            texture = tinted;
            modulated = false;
        }
    }
    if (modulated) {
        SDL_SetTextureColorMod(texture, Byte(color.r), Byte(color.g), Byte(color.b));
        SDL_SetTextureAlphaMod(texture, Byte(color.a));
    } else {
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
    }
    if (!straight) {
        ++stats_.rotated;
        SDL_RenderCopyExF(renderer_, texture, nullptr, &dst, angle, &center, flip);
        return;
    }
    ++stats_.scaled;
    if (!software_) {
        SDL_RenderCopyF(renderer_, texture, nullptr, &dst);
        return;
    }
    // The opaque inside is the level's own pixels: usable only when nothing tints them.
    const bool untinted = color.a >= 1.0f && color.r >= 1 && color.g >= 1 && color.b >= 1;
    DrawParts(*level, texture, dst, untinted);
}

// Software renderer: an opaque inside is copied without blending and the bands around it with
// blending; a wide picture with empty space goes strip by strip; anything else in one copy.
void SdlRenderDevice::DrawParts(const TextureLevel& level, SDL_Texture* texture, const SDL_FRect& dst, bool opaqueAllowed) {
    const float tw = static_cast<float>(level.width), th = static_cast<float>(level.height);
    const float kx = dst.w / tw, ky = dst.h / th;
    auto part = [&](float u0, float v0, float u1, float v1) {
        if (u1 <= u0 || v1 <= v0) return;
        CopyClipped(texture, {u0, v0, u1 - u0, v1 - v0}, {dst.x + u0 * kx, dst.y + v0 * ky, (u1 - u0) * kx, (v1 - v0) * ky});
    };
    const SDL_Rect& o = level.opaque;
    // Four more copies cost more than blending a small inside saves.
    if (opaqueAllowed && level.opaqueTexture && static_cast<float>(o.w * o.h) * kx * ky >= 6000.0f) {
        const float ix0 = static_cast<float>(o.x), iy0 = static_cast<float>(o.y), ix1 = ix0 + static_cast<float>(o.w),
                    iy1 = iy0 + static_cast<float>(o.h);
        CopyClipped(level.opaqueTexture, {0, 0, ix1 - ix0, iy1 - iy0}, {dst.x + ix0 * kx, dst.y + iy0 * ky, (ix1 - ix0) * kx, (iy1 - iy0) * ky});
        part(0, 0, tw, iy0);
        part(0, iy1, tw, th);
        part(0, iy0, ix0, iy1);
        part(ix1, iy0, tw, iy1);
        return;
    }
    if (!level.strips.empty()) {
        for (const SDL_Rect& r : level.strips)
            part(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.x + r.w), static_cast<float>(r.y + r.h));
        return;
    }
    part(0, 0, tw, th);
}

void SdlRenderDevice::CopyClipped(SDL_Texture* texture, const SDL_FRect& src, const SDL_FRect& dst) {
    // Whole screen pixels, clipped: SDL's software renderer scales a copy that crosses the screen's
    // edge through a temporary surface of its full size.
    float x0 = std::round(dst.x), y0 = std::round(dst.y), x1 = std::round(dst.x + dst.w), y1 = std::round(dst.y + dst.h);
    if (x1 <= x0 || y1 <= y0) return;
    const float kx = src.w / (x1 - x0), ky = src.h / (y1 - y0);
    float cx0 = std::max(x0, 0.0f), cy0 = std::max(y0, 0.0f);
    float cx1 = std::min(x1, static_cast<float>(view_.width)), cy1 = std::min(y1, static_cast<float>(view_.height));
    if (cx1 <= cx0 || cy1 <= cy0) return;
    float u0 = src.x + (cx0 - x0) * kx, u1 = src.x + (cx1 - x0) * kx;
    float v0 = src.y + (cy0 - y0) * ky, v1 = src.y + (cy1 - y0) * ky;
    SDL_Rect s{static_cast<int>(std::lround(u0)), static_cast<int>(std::lround(v0)), 0, 0};
    s.w = static_cast<int>(std::lround(u1)) - s.x;
    s.h = static_cast<int>(std::lround(v1)) - s.y;
    if (s.w <= 0 || s.h <= 0) return;
    SDL_Rect d{static_cast<int>(cx0), static_cast<int>(cy0), static_cast<int>(cx1 - cx0), static_cast<int>(cy1 - cy0)};
    SDL_RenderCopy(renderer_, texture, &s, &d);
}

void SdlRenderDevice::FillRect(const SDL_FRect& dst, Color color) {
    if (color.a <= 0) return;
    SDL_SetRenderDrawBlendMode(renderer_, color.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a));
    SDL_RenderFillRectF(renderer_, &dst);
}

void SdlRenderDevice::DrawUiItem(const UIDrawItem& item) {
    const float H = static_cast<float>(view_.height);
    const SDL_FRect dst{item.rect.x, H - item.rect.y - item.rect.height, item.rect.width, item.rect.height};
    if (dst.w <= 0 || dst.h <= 0) return;
    if (item.text) {
        ++stats_.texts;
        float size = static_cast<float>(item.text->fontSize) * item.pixelsPerUnit;
        bool steady = std::fabs(item.pixelsPerUnit - canvasScale_) <= canvasScale_ * 1e-3f;
        if (item.text->shrinkToFit) {
            const float width = texts_.MeasureLine(item.text->text, size);
            if (width > dst.w && width > 0) {
                size *= dst.w / width * 0.97f;  // glyphs of another atlas size may come out a little wider
                steady = false;
            }
        }
        texts_.Draw(item.text->text, dst, item.text->alignment, size, item.color, steady);
        return;
    }
    ++stats_.images;
    const SpriteRef& sprite = item.image->sprite;
    if (!sprite) {
        FillRect(dst, item.color);
        return;
    }
    const hop::art::Look look = textures_.LookOf(sprite->name);
    if (look.layout == hop::art::Layout::Flat) {
        FillRect(dst, item.color);
        return;
    }
    if (look.layout == hop::art::Layout::Picture) {
        DrawPicture(*sprite, true, dst, 0, {0, 0}, SDL_FLIP_NONE, item.color);
        return;
    }
    DrawPieces(sprite->name, item.color, dst, look.layout, look.border * item.pixelsPerUnit);
}

// A Panel keeps its corners' size and stretches edges and middle; a Pill keeps round ends as tall
// as the rectangle and stretches its middle.
void SdlRenderDevice::DrawPieces(std::string_view name, Color color, const SDL_FRect& dst, hop::art::Layout layout, float border) {
    const float x0 = std::round(dst.x), y0 = std::round(dst.y), x3 = std::round(dst.x + dst.w), y3 = std::round(dst.y + dst.h);
    const float w = x3 - x0, h = y3 - y0;
    if (w < 1 || h < 1) return;
    const bool pill = layout == hop::art::Layout::Pill;
    const float corner = pill ? std::min(h, w) * 0.5f : std::min(border, std::min(w, h) * 0.5f);
    bool baked = false;
    const PieceSource* src = textures_.Pieces(name, corner, color, baked);
    if (!src) return;
    if (baked) SDL_SetTextureColorMod(src->texture, 255, 255, 255);
    else SDL_SetTextureColorMod(src->texture, Byte(color.r), Byte(color.g), Byte(color.b));
    SDL_SetTextureAlphaMod(src->texture, Byte(color.a));
    const float sw = static_cast<float>(src->width), sh = static_cast<float>(src->height);
    const float sx[4] = {0, static_cast<float>(src->insets.left), sw - static_cast<float>(src->insets.right), sw};
    const float sy[4] = {0, static_cast<float>(src->insets.top), sh - static_cast<float>(src->insets.bottom), sh};
    const float dl = std::round(corner), dt = pill ? 0 : std::round(corner);
    const float dx[4] = {x0, x0 + dl, x3 - dl, x3};
    const float dy[4] = {y0, y0 + dt, y3 - dt, y3};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (dx[c + 1] <= dx[c] || dy[r + 1] <= dy[r] || sx[c + 1] <= sx[c] || sy[r + 1] <= sy[r]) continue;
            const SDL_FRect s{sx[c], sy[r], sx[c + 1] - sx[c], sy[r + 1] - sy[r]};
            const SDL_FRect d{dx[c], dy[r], dx[c + 1] - dx[c], dy[r + 1] - dy[r]};
            if (!pill && r == 1 && c == 1) {
                // The middle of a panel is flat: a fill is much cheaper than a stretched copy.
                FillRect(d, color);
                continue;
            }
            if (software_) {
                CopyClipped(src->texture, s, d);
            } else {
                const SDL_Rect si{static_cast<int>(s.x), static_cast<int>(s.y), static_cast<int>(s.w), static_cast<int>(s.h)};
                SDL_RenderCopyF(renderer_, src->texture, &si, &d);
            }
        }
    }
}

bool SdlRenderDevice::ReadPixels(std::vector<uint32_t>& out, int& width, int& height) {
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return false;
    out.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // The whole window, bands beside the play area included.
    SDL_Rect viewport{0, 0, 0, 0};
    SDL_RenderGetViewport(renderer_, &viewport);
    SDL_RenderSetViewport(renderer_, nullptr);
    const bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), width * 4) == 0;
    if (area_.w > 0 && area_.h > 0) SDL_RenderSetViewport(renderer_, &viewport);
    return ok;
}

}  // namespace engine::sdl
