#include "backends/sdl/SdlRenderDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/render/Backdrop.h"
#include "engine/render/NineSlice.h"
#include "engine/render/PlayArea.h"
#include "engine/render/TextLayout.h"

namespace engine::sdl {

namespace {

Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(Clamp01(v) * 255)); }

bool Straight(float degrees) {
    float a = std::fmod(std::fabs(degrees), 360.0f);
    return a < 0.01f || a > 359.99f;
}

SDL_FRect ToSdl(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

uint32_t Pack(Color c) {
    return (uint32_t{Byte(c.a)} << 24) | (uint32_t{Byte(c.r)} << 16) | (uint32_t{Byte(c.g)} << 8) | Byte(c.b);
}

// `n` pixels of `src` (straight alpha, 0xAARRGGBB) over `dst` (0x..RRGGBB): each channel
// d + (s - d) × a / 256, rounded down, and an opaque pixel copied; SDL's 1:1 blend gives the same.
void BlendRow(const uint32_t* src, uint32_t* dst, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi32(255);
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i alpha = _mm_srli_epi32(s, 24);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF) continue;
        const __m128i opaque = _mm_cmpeq_epi32(alpha, full);
        __m128i* to = reinterpret_cast<__m128i*>(dst + i);
        if (_mm_movemask_epi8(opaque) == 0xFFFF) {
            _mm_storeu_si128(to, s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(to);
        auto half = [](__m128i s16, __m128i d16) {
            // The alpha of each pixel in all four of its lanes; (s - d) a / 256 as the high half
            // of (s - d) 128 × 2a, which stays inside 16 bits.
            const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
            const __m128i p = _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(s16, d16), 7), _mm_slli_epi16(a, 1));
            return _mm_add_epi16(d16, p);
        };
        const __m128i lo = half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        const __m128i out = _mm_packus_epi16(lo, hi);
        _mm_storeu_si128(to, _mm_or_si128(_mm_and_si128(opaque, s), _mm_andnot_si128(opaque, out)));
    }
#endif
    for (; i < n; ++i) {
        const uint32_t s = src[i], a = s >> 24;
        if (a == 0) continue;
        if (a == 255) {
            dst[i] = s;
            continue;
        }
        const uint32_t d = dst[i];
        uint32_t out = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const int sc = static_cast<int>((s >> shift) & 255), dc = static_cast<int>((d >> shift) & 255);
            out |= static_cast<uint32_t>(dc + ((sc - dc) * static_cast<int>(a) >> 8)) << shift;
        }
        dst[i] = out;
    }
}

// The first of `dw` screen pixels whose sample falls at or after source pixel `u` of `sw`
// (pixel i samples ((2i + 1) sw) / (2 dw), its centre).
int FirstAt(int u, int sw, int dw) {
    const int64_t a = 2 * int64_t{dw} * u - sw, b = 2 * int64_t{sw};
    return static_cast<int>(a >= 0 ? (a + b - 1) / b : -((-a) / b));
}

}  // namespace

SdlRenderDevice::SdlRenderDevice(SDL_Renderer* renderer, bool software, const std::string& fontPath, const PicturePainter& painter)
    : renderer_(renderer), software_(software), painter_(painter), textures_(renderer, software, painter), texts_(renderer, software) {
    texts_.Open(fontPath);
}

SdlRenderDevice::~SdlRenderDevice() {
    for (SDL_Texture* t : scratch_)
        if (t) SDL_DestroyTexture(t);
}

void SdlRenderDevice::SetScales(const DrawList& frame) {
    width_ = frame.width;
    height_ = frame.height;
    // World pictures are painted for the usual zoom; a frame with no camera keeps the last one.
    if (frame.worldScale > 0) worldScale_ = frame.worldScale;
    textures_.SetScales(worldScale_, frame.canvasScale);
}

void SdlRenderDevice::Warm(const DrawList& frame, const std::vector<PictureUse>& pictures, bool drafts) {
    SetScales(frame);
    textures_.WarmAll(pictures, drafts);
}

long SdlRenderDevice::CachesMade() const {
    const SpriteTextures::Counts c = textures_.counts();
    return c.painted + c.exactMade + c.tintsMade + c.composedMade + texts_.atlasesMade() + texts_.glyphsMade();
}

bool SdlRenderDevice::SettledOn(const DrawList& frame) {
    const long made = CachesMade();
    const bool quiet = made == madeAtLast_;
    madeAtLast_ = made;
    if (sameDraws_ > 0 && frame.SameAs(last_)) {
        // Drawn kSettleFrames times (the caches' steady copies come within them), the last time
        // making nothing new.
        if (sameDraws_ <= kSettleFrames) ++sameDraws_;
        return sameDraws_ > kSettleFrames && quiet && textures_.draftsLeft() == 0;
    }
    last_.CopyFrom(frame);
    sameDraws_ = 1;
    return false;
}

void SdlRenderDevice::Draw(const DrawList& frame) {
    if (!drawing_) return;
    skipped_ = skipUnchanged_ && SettledOn(frame);
    if (skipped_) {
        ++framesSkipped_;
        return;
    }
    ++framesDrawn_;
    stats_ = {};
    stats_.culled = frame.culled;
    SetScales(frame);
    target_ = nullptr;
    float scaleX = 1, scaleY = 1;
    SDL_RenderGetScale(renderer_, &scaleX, &scaleY);
    // Our own writes know nothing of a render target or of the renderer's scale.
    if (software_ && !SDL_GetRenderTarget(renderer_) && scaleX == 1.0f && scaleY == 1.0f) {
        SDL_Surface* t = surface_;
        if (!t)
            if (SDL_Window* window = SDL_RenderGetWindow(renderer_)) t = SDL_GetWindowSurface(window);
        const SDL_PixelFormat* f = t ? t->format : nullptr;
        if (f && f->BytesPerPixel == 4 && f->Rmask == 0xFF0000u && f->Gmask == 0xFF00u && f->Bmask == 0xFFu && !SDL_MUSTLOCK(t) && t->pixels)
            target_ = t;
    }
    textures_.SetPixelsOnly(target_ != nullptr);
    const long madeBefore = CachesMade();
    textures_.BeginFrame();
    texts_.BeginFrame();
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_RenderSetClipRect(renderer_, nullptr);
    const std::vector<DrawItem>& items = frame.items();
    FindDims(items);
    const size_t layer = LayerCount(frame);
    const bool restore = layer > 0 && LayerHolds(frame, layer);
    // Letterboxed: the sides take the clear colour, then everything is drawn in the area (the
    // viewport moves and clips every draw below).
    SDL_RenderSetViewport(renderer_, nullptr);
    if (boxed() && restore) {
        SDL_RenderSetViewport(renderer_, &area_);
    } else if (boxed()) {
        const Color c = frame.clearColor;
        SDL_SetRenderDrawColor(renderer_, Byte(c.r), Byte(c.g), Byte(c.b), 255);
        SDL_RenderClear(renderer_);
        SDL_RenderSetViewport(renderer_, &area_);
    }
    clipping_ = false;
    clipX0_ = clipY0_ = 0;
    clipX1_ = static_cast<float>(width_);
    clipY1_ = static_cast<float>(height_);

    auto dimmed = [this](const DrawItem& item) {
        DrawItem d = item;
        d.color.r *= dim_, d.color.g *= dim_, d.color.b *= dim_;
        return d;
    };
    size_t first = 0;
    Color clear = frame.clearColor;
    clear.r *= dim_, clear.g *= dim_, clear.b *= dim_;
    if (restore) {
        SDL_RenderFlush(renderer_);
        std::memcpy(target_->pixels, layer_.data(), layer_.size() * 4);
        first = layer;
    } else if (!items.empty() && DrawBackdrop(dimmed(items.front()), clear)) {
        first = 1;
    }
    if (first == 0) {
        SDL_SetRenderDrawColor(renderer_, Byte(clear.r), Byte(clear.g), Byte(clear.b), 255);
        SDL_RenderClear(renderer_);
    }
    size_t nextDim = 0;
    for (size_t i = first; i < items.size(); ++i) {
        if (i == layer && !restore) SaveLayer(madeBefore);
        if (nextDim < dimCount_ && dimAt_[nextDim] == i) {
            // Folded into everything drawn before it.
            dim_ /= dimBy_[nextDim++];
            continue;
        }
        const DrawItem& item = dim_ < 1.0f ? dimmedItem_ = dimmed(items[i]) : items[i];
        if (item.clipped || clipping_) Clip(item);
        switch (item.kind) {
            case DrawKind::Quad: DrawQuad(item); break;
            case DrawKind::Image: DrawImage(item); break;
            case DrawKind::Text: DrawText(item); break;
        }
    }
    if (layer == items.size() && !restore) SaveLayer(madeBefore);
    dim_ = 1;
    if (clipping_) SDL_RenderSetClipRect(renderer_, nullptr);
}

// The still background: the backdrop first in the list, and the world pictures after it that are
// at least as wide as the frame, straight and unclipped (the ridges of hills across it).
size_t SdlRenderDevice::LayerCount(const DrawList& frame) const {
    const std::vector<DrawItem>& items = frame.items();
    if (!target_ || items.empty() || !IsBackdropItem(items.front(), painter_)) return 0;
    size_t n = 1;
    while (n < items.size()) {
        const DrawItem& d = items[n];
        if (d.kind != DrawKind::Quad || d.layer != DrawLayer::World || d.clipped || d.flipX || d.flipY || !Straight(d.angle) ||
            d.rect.width < static_cast<float>(width_))
            break;
        ++n;
    }
    return n;
}

bool SdlRenderDevice::LayerHolds(const DrawList& frame, size_t count) {
    const size_t pixels = static_cast<size_t>(target_->h) * static_cast<size_t>(target_->pitch / 4);
    bool same = layerSame_ > 0 && layerList_.size() == count && layerList_.width == frame.width && layerList_.height == frame.height &&
                layerList_.clearColor == frame.clearColor && layerList_.canvasScale == frame.canvasScale &&
                layerList_.worldScale == frame.worldScale && layerDim_ == dim_ && layerPixels_ == pixels && target_->pitch % 4 == 0;
    for (size_t i = 0; same && i < count; ++i) same = SameDrawing(layerList_[i], frame[i]);
    if (!same) {
        layerList_.Clear(frame.width, frame.height);
        layerList_.clearColor = frame.clearColor;
        layerList_.canvasScale = frame.canvasScale;
        layerList_.worldScale = frame.worldScale;
        for (size_t i = 0; i < count; ++i) layerList_.Add(frame[i]);
        layerDim_ = dim_;
        layerPixels_ = pixels;
        layerSame_ = 1;
        layerReady_ = false;
        return false;
    }
    if (layerSame_ <= kSettleFrames) ++layerSame_;
    return layerReady_;
}

void SdlRenderDevice::SaveLayer(long madeBefore) {
    // Kept once the caches have settled on it, as a skipped frame is (SettledOn).
    if (layerReady_ || layerSame_ <= kSettleFrames || CachesMade() != madeBefore || textures_.draftsLeft() > 0) return;
    SDL_RenderFlush(renderer_);
    layer_.resize(layerPixels_);
    std::memcpy(layer_.data(), target_->pixels, layerPixels_ * 4);
    layerReady_ = true;
}

// A black translucent fill over the whole frame (the dim behind the game-over and pause screens)
// is folded into what lies under it: blending is linear, so darkening the colour of each item
// beneath (and the clear colour) by the dim's opacity gives the same pixels as blending the dim
// over them, without a blend of every pixel of the screen each frame.
void SdlRenderDevice::FindDims(const std::vector<DrawItem>& items) {
    dimCount_ = 0;
    dim_ = 1;
    // Letterboxed, the bars are drawn first (the clear colour, the backdrop's bands), so they are
    // dimmed with everything else: a dim covers the whole window (engine/render/PlayArea.h).
    const float w = static_cast<float>(width_), h = static_cast<float>(height_);
    for (size_t i = 0; i < items.size() && dimCount_ < kMaxDims; ++i) {
        const DrawItem& d = items[i];
        if (d.kind != DrawKind::Image || d.clipped || Byte(d.color.a) == 0 || Byte(d.color.a) == 255) continue;
        if (d.color.r > 0.002f || d.color.g > 0.002f || d.color.b > 0.002f) continue;
        if (d.rect.x > 0.5f || d.rect.y > 0.5f || d.rect.x + d.rect.width < w - 0.5f || d.rect.y + d.rect.height < h - 0.5f) continue;
        if (!d.picture.name.empty() && textures_.LookOf(d.picture.name).layout != PictureLayout::Flat) continue;
        dimAt_[dimCount_] = i;
        dimBy_[dimCount_] = 1 - Byte(d.color.a) / 255.0f;  // the opacity a blend of its fill would use
        dim_ *= dimBy_[dimCount_];
        ++dimCount_;
        ++stats_.dims;
    }
}

void SdlRenderDevice::Clip(const DrawItem& item) {
    float x0 = 0, y0 = 0, x1 = static_cast<float>(width_), y1 = static_cast<float>(height_);
    if (item.clipped) {
        x0 = std::clamp(std::round(item.clip.x), 0.0f, x1);
        y0 = std::clamp(std::round(item.clip.y), 0.0f, y1);
        x1 = std::clamp(std::round(item.clip.x + item.clip.width), x0, x1);
        y1 = std::clamp(std::round(item.clip.y + item.clip.height), y0, y1);
    }
    if (clipping_ == item.clipped && x0 == clipX0_ && y0 == clipY0_ && x1 == clipX1_ && y1 == clipY1_) return;
    clipping_ = item.clipped;
    clipX0_ = x0, clipY0_ = y0, clipX1_ = x1, clipY1_ = y1;
    if (!clipping_) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const SDL_Rect r{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
    SDL_RenderSetClipRect(renderer_, &r);
}

// The backdrop (engine/render/Backdrop.h) as opaque bands of its exact colours: it costs a fill,
// not a screen of blended pixels.
bool SdlRenderDevice::DrawBackdrop(const DrawItem& item, Color background) {
    if (!IsBackdropItem(item, painter_)) return false;
    const float top = item.rect.y, bottom = item.rect.y + item.rect.height;
    const Color tint = item.color;
    auto colourAt = [&](int y) {
        const Color c = BackdropColour(item, painter_, background, (static_cast<float>(y) + 0.5f - top) / std::max(1.0f, bottom - top));
        return (uint32_t{Byte(c.r)} << 16) | (uint32_t{Byte(c.g)} << 8) | Byte(c.b);
    };
    // The rows' colours are worked out again only when the backdrop moves or changes colour (it
    // rides on the camera, so most frames reuse them).
    const size_t rows = static_cast<size_t>(height_);
    if (rowColours_.size() != rows || rowsKey_.top != top || rowsKey_.bottom != bottom || rowsKey_.tint != tint ||
        rowsKey_.background != background || rowsKey_.name != item.picture.name) {
        rowColours_.resize(rows);
        for (size_t y = 0; y < rows; ++y) rowColours_[y] = colourAt(static_cast<int>(y));
        rowsKey_ = {top, bottom, tint, background, std::string(item.picture.name)};
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    // Letterboxed, the bands run on across the sides too (the area is the target's full height).
    int fullWidth = width_;
    if (boxed()) {
        int h = 0;
        SDL_GetRendererOutputSize(renderer_, &fullWidth, &h);
        SDL_RenderSetViewport(renderer_, nullptr);
    }
    // Rows of one colour go as one band.
    int y0 = 0;
    uint32_t current = rowColours_[0];
    for (int y = 1; y <= height_; ++y) {
        const uint32_t next = y < height_ ? rowColours_[static_cast<size_t>(y)] : ~current;
        if (next == current) continue;
        SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(current >> 16), static_cast<Uint8>(current >> 8), static_cast<Uint8>(current), 255);
        const SDL_Rect band{0, y0 + (boxed() ? area_.y : 0), fullWidth, y - y0};
        SDL_RenderFillRect(renderer_, &band);
        y0 = y;
        current = next;
    }
    if (boxed()) SDL_RenderSetViewport(renderer_, &area_);
    stats_.backdrop = true;
    return true;
}

void SdlRenderDevice::DrawQuad(const DrawItem& item) {
    int flip = SDL_FLIP_NONE;
    if (item.flipX) flip |= SDL_FLIP_HORIZONTAL;
    if (item.flipY) flip |= SDL_FLIP_VERTICAL;
    ++stats_.sprites;
    CopyPicture(item.picture, false, ToSdl(item.rect), item.angle, {item.pivot.x, item.pivot.y}, static_cast<SDL_RendererFlip>(flip),
                item.color);
}

void SdlRenderDevice::CopyPicture(const engine::DrawPicture& sprite, bool ui, const SDL_FRect& dst, float angle, SDL_FPoint center,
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
            if (exact->texture) {
                SDL_SetTextureColorMod(exact->texture, 255, 255, 255);
                SDL_SetTextureAlphaMod(exact->texture, 255);
            }
            DrawParts(*exact, exact->texture, {x0, y0, static_cast<float>(w), static_cast<float>(h)}, true);
            return;
        }
    }
    if (software_) {
        if (const PictureImage* image = textures_.ImageOf(sprite, *level)) {
            if (straight) {
                // Not steady at one size (a zoom, a scale animation): sampled at the size it is
                // drawn and copied 1:1, several times cheaper than SDL's scaled, tinted blend.
                ++stats_.scaled;
                ++stats_.resampled;
                DrawResampled(*level, *image, dst, color);
            } else {
                ++stats_.rotated;
                DrawTurnedSampled(*image, dst, angle, center, flip, color);
            }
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
        if (software_) DrawTurned(texture, *level, dst, angle, center, flip);
        else SDL_RenderCopyExF(renderer_, texture, nullptr, &dst, angle, &center, flip);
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

// Software renderer: a turned picture as two textured triangles. SDL's own turned copy makes a
// turned surface (several allocations) on every call.
void SdlRenderDevice::DrawTurned(SDL_Texture* texture, const TextureLevel& level, const SDL_FRect& dst, float angle, SDL_FPoint center,
                                 SDL_RendererFlip flip) {
    const float radians = angle * 3.14159265358979f / 180.0f, c = std::cos(radians), s = std::sin(radians);
    const float cx = dst.x + center.x, cy = dst.y + center.y;
    int tw = 0, th = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    // The level may fill only part of its texture.
    const float umax = static_cast<float>(level.width) / static_cast<float>(std::max(1, tw));
    const float vmax = static_cast<float>(level.height) / static_cast<float>(std::max(1, th));
    Uint8 r = 255, g = 255, b = 255, a = 255;
    SDL_GetTextureColorMod(texture, &r, &g, &b);
    SDL_GetTextureAlphaMod(texture, &a);
    SDL_Vertex v[4];
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        const float x = dst.x + corners[i][0] * dst.w - cx, y = dst.y + corners[i][1] * dst.h - cy;
        v[i].position = {cx + x * c - y * s, cy + x * s + y * c};
        v[i].color = {r, g, b, a};
        float u = corners[i][0], w = corners[i][1];
        if (flip & SDL_FLIP_HORIZONTAL) u = 1 - u;
        if (flip & SDL_FLIP_VERTICAL) w = 1 - w;
        v[i].tex_coord = {u * umax, w * vmax};
    }
    static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, texture, v, 4, kIndices, 6);
}

// Software renderer: an opaque inside is copied without blending and the bands around it with
// blending; a wide picture with empty space goes strip by strip; anything else in one copy.
void SdlRenderDevice::DrawParts(const TextureLevel& level, SDL_Texture* texture, const SDL_FRect& dst, bool opaqueAllowed) {
    const float tw = static_cast<float>(level.width), th = static_cast<float>(level.height);
    const float kx = dst.w / tw, ky = dst.h / th;
    // A copy at its exact size with its pixels at hand is blended straight into the target.
    const bool direct = target_ && level.pixels && kx == 1.0f && ky == 1.0f && texture == level.texture;
    auto part = [&](float u0, float v0, float u1, float v1) {
        if (u1 <= u0 || v1 <= v0) return;
        const SDL_FRect from{u0, v0, u1 - u0, v1 - v0}, to{dst.x + u0 * kx, dst.y + v0 * ky, (u1 - u0) * kx, (v1 - v0) * ky};
        if (direct) DirectCopy(*level.pixels, from, to, false);
        else CopyClipped(texture, from, to);
    };
    const SDL_Rect& o = level.opaque;
    // Four more copies cost more than blending a small inside saves.
    if (opaqueAllowed && (level.opaqueTexture || direct) && o.w > 0 && static_cast<float>(o.w * o.h) * kx * ky >= 6000.0f) {
        const float ix0 = static_cast<float>(o.x), iy0 = static_cast<float>(o.y), ix1 = ix0 + static_cast<float>(o.w),
                    iy1 = iy0 + static_cast<float>(o.h);
        const SDL_FRect inside{dst.x + ix0 * kx, dst.y + iy0 * ky, (ix1 - ix0) * kx, (iy1 - iy0) * ky};
        if (direct) DirectCopy(*level.pixels, {ix0, iy0, ix1 - ix0, iy1 - iy0}, inside, true);
        else CopyClipped(level.opaqueTexture, {0, 0, ix1 - ix0, iy1 - iy0}, inside);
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

// The same parts as DrawParts (an opaque inside copied without blending, the bands around it, or
// the strips with content), each cut at the screen pixels whose samples fall in it.
void SdlRenderDevice::DrawResampled(const TextureLevel& level, const PictureImage& image, const SDL_FRect& dst, Color color) {
    const int X0 = static_cast<int>(std::lround(dst.x)), Y0 = static_cast<int>(std::lround(dst.y));
    const int dw = static_cast<int>(std::lround(dst.x + dst.w)) - X0, dh = static_cast<int>(std::lround(dst.y + dst.h)) - Y0;
    const int sw = image.width, sh = image.height;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || static_cast<size_t>(sw) * static_cast<size_t>(sh) > image.pixels.size()) return;
    const uint32_t key = Pack(color);
    if ((key >> 24) == 0) return;
    SetTint(key);
    const bool sameSize = level.width == sw && level.height == sh;
    auto part = [&](int u0, int v0, int u1, int v1, bool opaque) {
        if (u1 <= u0 || v1 <= v0) return;
        const int x0 = std::max(X0 + FirstAt(u0, sw, dw), static_cast<int>(clipX0_));
        const int x1 = std::min(X0 + FirstAt(u1, sw, dw), static_cast<int>(clipX1_));
        const int y0 = std::max(Y0 + FirstAt(v0, sh, dh), static_cast<int>(clipY0_));
        const int y1 = std::min(Y0 + FirstAt(v1, sh, dh), static_cast<int>(clipY1_));
        if (x1 <= x0 || y1 <= y0) return;
        SampleAndCopy(image, sameSize ? level.sameRows : noRows_, X0, Y0, dw, dh, x0, y0, x1, y1, opaque);
    };
    const SDL_Rect& o = level.opaque;
    const float kx = static_cast<float>(dw) / static_cast<float>(sw), ky = static_cast<float>(dh) / static_cast<float>(sh);
    if (sameSize && (key >> 24) == 255 && o.w > 0 && static_cast<float>(o.w * o.h) * kx * ky >= 6000.0f) {
        part(o.x, o.y, o.x + o.w, o.y + o.h, true);
        part(0, 0, sw, o.y, false);
        part(0, o.y + o.h, sw, sh, false);
        part(0, o.y, o.x, o.y + o.h, false);
        part(o.x + o.w, o.y, sw, o.y + o.h, false);
        return;
    }
    if (sameSize && !level.strips.empty()) {
        for (const SDL_Rect& r : level.strips) part(r.x, r.y, r.x + r.w, r.y + r.h, false);
        return;
    }
    part(0, 0, sw, sh, false);
}

void SdlRenderDevice::SetTint(uint32_t key) {
    if (key == tint_) return;
    tint_ = key;
    tinted_ = key != 0xFFFFFFFFu;
    for (int c = 0; c < 4; ++c) {
        const uint32_t t = (key >> (24 - 8 * c)) & 255;
        for (uint32_t v = 0; v < 256; ++v) tintTable_[c][v] = static_cast<uint8_t>((v * t + 127) / 255);
    }
}

SDL_Texture* SdlRenderDevice::LockScratch(bool opaque, int w, int h, uint32_t*& pixels, int& pitch) {
    if (scratchW_ < w || scratchH_ < h) {
        // As large as the frame (made again only when the frame grows).
        for (SDL_Texture*& t : scratch_) {
            if (t) SDL_DestroyTexture(t);
            t = nullptr;
        }
        scratchW_ = std::max({w, width_, scratchW_});
        scratchH_ = std::max({h, height_, scratchH_});
        for (int k = 0; k < 2; ++k) {
            scratch_[k] = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, scratchW_, scratchH_);
            if (!scratch_[k]) continue;
            SDL_SetTextureBlendMode(scratch_[k], k == 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(scratch_[k], SDL_ScaleModeNearest);
        }
    }
    SDL_Texture* texture = scratch_[opaque ? 1 : 0];
    if (!texture) {
        scratchW_ = scratchH_ = 0;
        return nullptr;
    }
    const SDL_Rect area{0, 0, w, h};
    void* at = nullptr;
    if (SDL_LockTexture(texture, &area, &at, &pitch) != 0) return nullptr;
    pixels = static_cast<uint32_t*>(at);
    return texture;
}

void SdlRenderDevice::SampleAndCopy(const PictureImage& image, const std::vector<uint8_t>& sameRows, int X0, int Y0, int dw, int dh, int x0,
                                    int y0, int x1, int y1, bool opaque) {
    int w = x1 - x0, h = y1 - y0;
    uint32_t* pixels = nullptr;
    int pitch = 0;
    SDL_Texture* texture = nullptr;
    if (target_) {
        // Sampled a row at a time and blended straight into the target.
        w = std::min(x1, target_->w) - x0, h = std::min(y1, target_->h) - y0;
        if (w <= 0 || h <= 0) return;
        SDL_RenderFlush(renderer_);
        row_.resize(static_cast<size_t>(w));
    } else {
        texture = LockScratch(opaque, w, h, pixels, pitch);
        if (!texture) return;
    }
    const int sw = image.width, sh = image.height;
    columns_.resize(static_cast<size_t>(w));
    for (int i = 0; i < w; ++i)
        columns_[static_cast<size_t>(i)] = std::min(sw - 1, static_cast<int>(((2 * int64_t{x0 + i - X0} + 1) * sw) / (2 * int64_t{dw})));
    const int* cols = columns_.data();
    for (int j = 0; j < h; ++j) {
        const int sy = std::min(sh - 1, static_cast<int>(((2 * int64_t{y0 + j - Y0} + 1) * sh) / (2 * int64_t{dh})));
        const uint32_t* src = image.pixels.data() + static_cast<size_t>(sy) * static_cast<size_t>(sw);
        uint32_t* out = target_ ? row_.data() : reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(j) * pitch);
        if (static_cast<size_t>(sy) < sameRows.size() && sameRows[static_cast<size_t>(sy)]) {
            std::fill(out, out + w, Tinted(src[0]));
        } else if (!tinted_) {
            for (int i = 0; i < w; ++i) out[i] = src[cols[i]];
        } else if ((tint_ & 0xFFFFFFu) == 0xFFFFFFu) {  // opacity alone (a fading or see-through layer)
            const uint8_t* ta = tintTable_[0];
            for (int i = 0; i < w; ++i) {
                const uint32_t p = src[cols[i]];
                out[i] = (uint32_t{ta[p >> 24]} << 24) | (p & 0xFFFFFFu);
            }
        } else {
            for (int i = 0; i < w; ++i) out[i] = Tinted(src[cols[i]]);
        }
        if (target_) {
            uint32_t* to = TargetRow(y0 + j) + x0;
            if (opaque) std::memcpy(to, out, static_cast<size_t>(w) * 4);
            else BlendRow(out, to, w);
        }
    }
    if (!texture) return;
    SDL_UnlockTexture(texture);
    const SDL_Rect area{0, 0, w, h}, to{x0, y0, w, h};
    SDL_RenderCopy(renderer_, texture, &area, &to);
}

// Software renderer: a turned picture sampled over the box it covers on screen into the scratch
// texture, and copied 1:1: SDL's textured triangles cost about ten times as much per pixel.
void SdlRenderDevice::DrawTurnedSampled(const PictureImage& image, const SDL_FRect& dst, float angle, SDL_FPoint center, SDL_RendererFlip flip,
                                        Color color) {
    const int sw = image.width, sh = image.height;
    if (dst.w <= 0 || dst.h <= 0 || sw <= 0 || sh <= 0 || static_cast<size_t>(sw) * static_cast<size_t>(sh) > image.pixels.size()) return;
    const uint32_t key = Pack(color);
    if ((key >> 24) == 0) return;
    SetTint(key);
    const double radians = angle * 3.14159265358979 / 180.0, c = std::cos(radians), s = std::sin(radians);
    const double cx = dst.x + center.x, cy = dst.y + center.y;
    // The box of the turned corners, clipped.
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (int i = 0; i < 4; ++i) {
        const double x = dst.x + (i == 1 || i == 2 ? dst.w : 0) - cx, y = dst.y + (i >= 2 ? dst.h : 0) - cy;
        const double X = cx + x * c - y * s, Y = cy + x * s + y * c;
        minX = std::min(minX, X), maxX = std::max(maxX, X), minY = std::min(minY, Y), maxY = std::max(maxY, Y);
    }
    const int x0 = std::max(static_cast<int>(std::floor(minX)), static_cast<int>(clipX0_));
    const int x1 = std::min(static_cast<int>(std::ceil(maxX)), static_cast<int>(clipX1_));
    const int y0 = std::max(static_cast<int>(std::floor(minY)), static_cast<int>(clipY0_));
    const int y1 = std::min(static_cast<int>(std::ceil(maxY)), static_cast<int>(clipY1_));
    const int w = (target_ ? std::min(x1, target_->w) : x1) - x0, h = (target_ ? std::min(y1, target_->h) : y1) - y0;
    if (w <= 0 || h <= 0) return;
    uint32_t* pixels = nullptr;
    int pitch = 0;
    SDL_Texture* texture = nullptr;
    if (target_) {
        // A row at a time, blended straight into the target.
        SDL_RenderFlush(renderer_);
        row_.resize(static_cast<size_t>(w));
    } else {
        texture = LockScratch(false, w, h, pixels, pitch);
        if (!texture) return;
    }
    // Screen pixel centre -> the picture's pixels: turned back about the centre, then scaled. A
    // mirrored side counts from the far edge.
    const double ku = sw / static_cast<double>(dst.w), kv = sh / static_cast<double>(dst.h);
    // In 16.16 fixed point, from the middle of the pixel to the left and above (bilinear).
    const int32_t dU = static_cast<int32_t>(std::lround(c * ku * 65536)), dV = static_cast<int32_t>(std::lround(-s * kv * 65536));
    const bool mirrorU = flip & SDL_FLIP_HORIZONTAL, mirrorV = flip & SDL_FLIP_VERTICAL;
    const int64_t limitU = int64_t{sw} << 16, limitV = int64_t{sh} << 16;
    const uint32_t* src = image.pixels.data();
    auto at = [&](int pu, int pv) {
        pu = std::clamp(pu, 0, sw - 1), pv = std::clamp(pv, 0, sh - 1);
        if (mirrorU) pu = sw - 1 - pu;
        if (mirrorV) pv = sh - 1 - pv;
        return src[static_cast<size_t>(pv) * static_cast<size_t>(sw) + static_cast<size_t>(pu)];
    };
    for (int j = 0; j < h; ++j) {
        const double X = x0 + 0.5 - cx, Y = y0 + j + 0.5 - cy;
        int64_t U = std::llround((cx + X * c + Y * s - dst.x) * ku * 65536), V = std::llround((cy - X * s + Y * c - dst.y) * kv * 65536);
        uint32_t* out = target_ ? row_.data() : reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(j) * pitch);
        for (int i = 0; i < w; ++i, U += dU, V += dV) {
            if (U < 0 || V < 0 || U >= limitU || V >= limitV) {
                out[i] = 0;
                continue;
            }
            // Bilinear, by alpha: a small turned picture sampled nearest shows jagged edges.
            const int64_t fu = U - 32768, fv = V - 32768;
            const int u0 = static_cast<int>(fu >> 16), v0 = static_cast<int>(fv >> 16);
            const uint32_t wx = static_cast<uint32_t>(fu >> 8) & 255, wy = static_cast<uint32_t>(fv >> 8) & 255;
            const uint32_t p[4] = {at(u0, v0), at(u0 + 1, v0), at(u0, v0 + 1), at(u0 + 1, v0 + 1)};
            const uint32_t k[4] = {(256 - wx) * (256 - wy), wx * (256 - wy), (256 - wx) * wy, wx * wy};
            uint32_t a = 0, r = 0, g = 0, b = 0;
            for (int n = 0; n < 4; ++n) {
                const uint32_t pa = ((p[n] >> 24) * k[n]) >> 8;
                a += pa, r += pa * ((p[n] >> 16) & 255), g += pa * ((p[n] >> 8) & 255), b += pa * (p[n] & 255);
            }
            if (a < 256) {
                out[i] = 0;
                continue;
            }
            const uint32_t A = std::min(255u, (a + 128) >> 8);
            out[i] = Tinted((A << 24) | (std::min(255u, (r + a / 2) / a) << 16) | (std::min(255u, (g + a / 2) / a) << 8) | std::min(255u, (b + a / 2) / a));
        }
        if (target_) BlendRow(out, TargetRow(y0 + j) + x0, w);
    }
    if (!texture) return;
    SDL_UnlockTexture(texture);
    const SDL_Rect area{0, 0, w, h}, to{x0, y0, w, h};
    SDL_RenderCopy(renderer_, texture, &area, &to);
}

uint32_t* SdlRenderDevice::TargetRow(int y) const {
    const int ox = boxed() ? area_.x : 0, oy = boxed() ? area_.y : 0;
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target_->pixels) + static_cast<ptrdiff_t>(y + oy) * target_->pitch) + ox;
}

// A 1:1 copy of `src` of `image` onto `dst`, clipped, blended by our own code (or copied, `opaque`).
void SdlRenderDevice::DirectCopy(const PictureImage& image, const SDL_FRect& src, const SDL_FRect& dst, bool opaque) {
    const int x0 = static_cast<int>(std::round(dst.x)), y0 = static_cast<int>(std::round(dst.y));
    const int u0 = static_cast<int>(std::lround(src.x)), v0 = static_cast<int>(std::lround(src.y));
    const int w = static_cast<int>(std::lround(src.w)), h = static_cast<int>(std::lround(src.h));
    const int cx0 = std::max(x0, static_cast<int>(clipX0_)), cy0 = std::max(y0, static_cast<int>(clipY0_));
    const int cx1 = std::min({x0 + w, static_cast<int>(clipX1_), target_->w}), cy1 = std::min({y0 + h, static_cast<int>(clipY1_), target_->h});
    if (cx1 <= cx0 || cy1 <= cy0) return;
    if (u0 + (cx0 - x0) < 0 || v0 + (cy0 - y0) < 0 || u0 + (cx1 - x0) > image.width || v0 + (cy1 - y0) > image.height) return;
    SDL_RenderFlush(renderer_);  // what SDL has queued lies beneath
    for (int y = cy0; y < cy1; ++y) {
        const uint32_t* from = image.pixels.data() + static_cast<size_t>(v0 + y - y0) * static_cast<size_t>(image.width) + (u0 + cx0 - x0);
        uint32_t* to = TargetRow(y) + cx0;
        if (opaque) std::memcpy(to, from, static_cast<size_t>(cx1 - cx0) * 4);
        else BlendRow(from, to, cx1 - cx0);
    }
}

void SdlRenderDevice::CopyClipped(SDL_Texture* texture, const SDL_FRect& src, const SDL_FRect& dst, SDL_Texture* stretched) {
    // Whole screen pixels, clipped: SDL's software renderer scales a copy that crosses the screen's
    // edge through a temporary surface of its full size.
    float x0 = std::round(dst.x), y0 = std::round(dst.y), x1 = std::round(dst.x + dst.w), y1 = std::round(dst.y + dst.h);
    if (x1 <= x0 || y1 <= y0) return;
    const float kx = src.w / (x1 - x0), ky = src.h / (y1 - y0);
    float cx0 = std::max(x0, clipX0_), cy0 = std::max(y0, clipY0_);
    float cx1 = std::min(x1, clipX1_), cy1 = std::min(y1, clipY1_);
    if (cx1 <= cx0 || cy1 <= cy0) return;
    float u0 = src.x + (cx0 - x0) * kx, u1 = src.x + (cx1 - x0) * kx;
    float v0 = src.y + (cy0 - y0) * ky, v1 = src.y + (cy1 - y0) * ky;
    SDL_Rect s{static_cast<int>(std::lround(u0)), static_cast<int>(std::lround(v0)), 0, 0};
    s.w = static_cast<int>(std::lround(u1)) - s.x;
    s.h = static_cast<int>(std::lround(v1)) - s.y;
    if (s.w <= 0 || s.h <= 0) return;
    SDL_Rect d{static_cast<int>(cx0), static_cast<int>(cy0), static_cast<int>(cx1 - cx0), static_cast<int>(cy1 - cy0)};
    if (stretched && (s.w != d.w || s.h != d.h)) texture = stretched;
    SDL_RenderCopy(renderer_, texture, &s, &d);
}

void SdlRenderDevice::FillRect(const SDL_FRect& dst, Color color) {
    if (color.a <= 0) return;
    SDL_SetRenderDrawBlendMode(renderer_, color.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a));
    SDL_RenderFillRectF(renderer_, &dst);
}

void SdlRenderDevice::DrawText(const DrawItem& item) {
    const SDL_FRect dst = ToSdl(item.rect);
    if (dst.w <= 0 || dst.h <= 0) return;
    ++stats_.texts;
    float size = item.fontPixels;
    bool steady = item.steadySize;
    if (item.shrinkToFit) {
        const float fitted = FitPixels(size, texts_.MeasureLine(item.text, size), dst.w);
        if (fitted != size) steady = false;
        size = fitted;
    }
    texts_.Draw(item.text, dst, item.alignment, size, item.color, steady);
}

void SdlRenderDevice::DrawImage(const DrawItem& item) {
    const SDL_FRect dst = ToSdl(item.rect);
    if (dst.w <= 0 || dst.h <= 0) return;
    ++stats_.images;
    if (boxed() && CoversPlayArea(item, width_, height_, painter_)) {
        // Over the bars beside the column too (engine/render/PlayArea.h).
        int fullWidth = 0, fullHeight = 0;
        SDL_GetRendererOutputSize(renderer_, &fullWidth, &fullHeight);
        SDL_RenderSetViewport(renderer_, nullptr);
        FillRect({0, static_cast<float>(area_.y), static_cast<float>(fullWidth), static_cast<float>(area_.h)}, item.color);
        SDL_RenderSetViewport(renderer_, &area_);
        return;
    }
    if (item.picture.name.empty()) {
        FillRect(dst, item.color);
        return;
    }
    const PictureLook look = textures_.LookOf(item.picture.name);
    if (look.layout == PictureLayout::Flat) {
        FillRect(dst, item.color);
        return;
    }
    if (look.layout == PictureLayout::Picture) {
        CopyPicture(item.picture, true, dst, 0, {0, 0}, SDL_FLIP_NONE, item.color);
        return;
    }
    DrawPieces(item.picture.name, item.color, item.rect, look.layout, look.border * item.pixelsPerUnit);
}

// A Panel's or Pill's pieces where engine/render/NineSlice.h puts them.
void SdlRenderDevice::DrawPieces(std::string_view name, Color color, const Rect& rect, PictureLayout layout, float border) {
    NineSlice slice = NineSliceFor(rect, layout, border);
    if (slice.empty()) return;
    const float x0 = slice.x0, y0 = slice.y0, w = slice.width(), h = slice.height();
    const bool pill = slice.pill;
    bool baked = false;
    const PieceSource* src = textures_.Pieces(name, slice.corner, color, baked);
    if (!src) return;
    for (SDL_Texture* t : {src->texture, src->stretched}) {
        if (!t) continue;
        if (baked) SDL_SetTextureColorMod(t, 255, 255, 255);
        else SDL_SetTextureColorMod(t, Byte(color.r), Byte(color.g), Byte(color.b));
        SDL_SetTextureAlphaMod(t, Byte(color.a));
    }
    slice.CutFrom(src->width, src->height, src->insets);
    const float* sx = slice.sx;
    const float* sy = slice.sy;
    const float* dx = slice.dx;
    const float* dy = slice.dy;
    if (software_) {
        // Steady (most frames of a screen): the look composed whole at its size, copied 1:1 with an
        // opaque inside, instead of stretched pieces through SDL's scaled blend.
        PieceLayout at;
        for (int i = 0; i < 4; ++i) {
            at.sx[i] = static_cast<int>(sx[i]), at.sy[i] = static_cast<int>(sy[i]);
            at.dx[i] = static_cast<int>(dx[i] - x0), at.dy[i] = static_cast<int>(dy[i] - y0);
        }
        at.fillMiddle = !pill;
        if (const TextureLevel* whole = textures_.ComposedPieces(name, *src, at, static_cast<int>(w), static_cast<int>(h), color, baked)) {
            ++stats_.exact;
            if (whole->texture) {
                SDL_SetTextureColorMod(whole->texture, 255, 255, 255);
                SDL_SetTextureAlphaMod(whole->texture, 255);
            }
            DrawParts(*whole, whole->texture, {x0, y0, w, h}, true);
            return;
        }
    }
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (!slice.Has(r, c)) continue;
            const SDL_FRect s{sx[c], sy[r], sx[c + 1] - sx[c], sy[r + 1] - sy[r]};
            const SDL_FRect d{dx[c], dy[r], dx[c + 1] - dx[c], dy[r + 1] - dy[r]};
            if (!pill && r == 1 && c == 1) {
                // The middle of a panel is flat: a fill is much cheaper than a stretched copy.
                FillRect(d, color);
                continue;
            }
            if (software_) {
                CopyClipped(src->texture, s, d, src->stretched);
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
    if (boxed()) SDL_RenderSetViewport(renderer_, &viewport);
    return ok;
}

}  // namespace engine::sdl
