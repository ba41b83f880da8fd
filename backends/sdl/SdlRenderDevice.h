#pragma once
// Rasterises a frame's draw list (engine/render/DrawList.h) with SDL's 2D renderer: the clear colour
// (or the backdrop's gradient, in bands), then every item in order: world quads with their
// rotation, mirroring and tint, UI and overlay images (pictures, panels, pills, plain fills) and
// texts. Pictures are painted by the host's painter (PicturePainter.h) into textures.
//
// The same code drives a hardware renderer and SDL's software one; with the software renderer it
// avoids the slow blits it can (off-screen parts are clipped away, opaque insides are copied
// without blending, steady tints are applied once to a copy of the picture).
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "backends/sdl/SpriteTextures.h"
#include "backends/sdl/TextRenderer.h"
#include "engine/render/DrawList.h"
#include "engine/render/PicturePainter.h"
#include "engine/render/RenderDevice.h"

namespace engine::sdl {

class SdlRenderDevice final : public RenderDevice {
public:
    // `software`: the renderer is SDL's software one. `fontPath` empty: no texts. `painter` paints
    // the pictures and must outlive the device.
    SdlRenderDevice(SDL_Renderer* renderer, bool software, const std::string& fontPath, const PicturePainter& painter);
    ~SdlRenderDevice() override;
    SdlRenderDevice(const SdlRenderDevice&) = delete;
    SdlRenderDevice& operator=(const SdlRenderDevice&) = delete;

    bool WantsFrame() const override { return drawing_; }
    void Draw(const DrawList& frame) override;
    // Paints `pictures` ahead, at the sizes a frame like `frame` (its size and canvas scale)
    // draws them, so the first frames paint nothing. With `drafts` the large pictures are shown
    // from quarter-size drafts while they are painted at their size on other threads
    // (SpriteTextures::WarmAll).
    void Warm(const DrawList& frame, const std::vector<PictureUse>& pictures, bool drafts = false);

    // Software renderer: the surface it draws into (SDL_CreateSoftwareRenderer's), so pictures can
    // be blended into it by our own code; a window's software renderer finds its window's surface.
    void SetTargetSurface(SDL_Surface* surface) {
        surface_ = surface;
        Redraw();
    }

    // Where the game is drawn in the target (letterboxing): the list's pixels start at the area's
    // top-left, and the rest of the target is cleared to the frame's clear colour (the backdrop's
    // bands run on across it); a dim or a sheet over the whole area covers it too
    // (engine/render/PlayArea.h). w or h 0: the whole target.
    void SetPlayArea(SDL_Rect area) {
        if (area.x != area_.x || area.y != area_.y || area.w != area_.w || area.h != area_.h) Redraw();
        area_ = area;
    }

    // The game loop may run several steps per shown frame; only the last one needs drawing.
    void SetDrawing(bool on) { drawing_ = on; }

    // Skipping unchanged frames (off unless a host turns it on). A frame whose list is SameAs the
    // last one drawn (DrawList.h) is not drawn again once the renderer's caches have settled
    // on it: the list has been the same for kSettleFrames draws and the last made nothing new
    // (its exact-size copies, composed panels and glyph atlases appear over the first frames of
    // a still screen, so those are drawn) and no picture is still shown from its draft. The
    // target then still holds that frame: `skipped()` says so, and the host shows it as it is
    // (a window needs no present; the platform keeps what it showed).
    void SetSkipUnchanged(bool on) {
        skipUnchanged_ = on;
        Redraw();
    }
    // The last Draw drew nothing: the target holds the frame before.
    bool skipped() const { return skipped_; }
    // The target no longer holds the last frame (a window exposed or resized, a screen read on a
    // renderer whose presents leave no frame behind): the next frame is drawn whatever its list.
    void Redraw() {
        sameDraws_ = 0;
        skipped_ = false;
        layerSame_ = 0;
        layerReady_ = false;
    }
    // Frames drawn so far (tests, screenshots).
    bool drawing() const { return drawing_; }
    // Frames drawn so far (tests, screenshots).
    uint64_t framesDrawn() const { return framesDrawn_; }
    uint64_t framesSkipped() const { return framesSkipped_; }
    static constexpr int kSettleFrames = 10;

    // The pixels of the frame drawn last (before it is shown), 0xAARRGGBB from the top row.
    bool ReadPixels(std::vector<uint32_t>& out, int& width, int& height);

    SpriteTextures& textures() { return textures_; }
    TextRenderer& texts() { return texts_; }
    SDL_Renderer* renderer() const { return renderer_; }

    // Counts of the last frame (benchmark and tests).
    struct Stats {
        int sprites = 0, culled = 0, images = 0, texts = 0;
        int exact = 0, scaled = 0, rotated = 0;  // how pictures were copied (software renderer)
        int resampled = 0;                       // of `scaled`: sampled into a scratch texture and copied 1:1
        bool backdrop = false;
        int dims = 0;  // full-screen dims folded into the items beneath
    };
    const Stats& stats() const { return stats_; }

private:
    bool boxed() const { return area_.w > 0 && area_.h > 0; }
    void SetScales(const DrawList& frame);
    bool DrawBackdrop(const DrawItem& item, Color background);
    void DrawQuad(const DrawItem& item);
    void DrawImage(const DrawItem& item);
    void DrawText(const DrawItem& item);
    void Clip(const DrawItem& item);
    void FindDims(const std::vector<DrawItem>& items);
    void CopyPicture(const engine::DrawPicture& picture, bool ui, const SDL_FRect& dst, float angle, SDL_FPoint center, SDL_RendererFlip flip,
                     Color color);
    void DrawPieces(std::string_view name, Color color, const Rect& rect, PictureLayout layout, float border);
    void FillRect(const SDL_FRect& dst, Color color);
    // Software renderer: a copy of `src` (texture pixels) onto `dst` (screen pixels) clipped to the
    // screen, scaled in whole pixels.
    // `stretched` (optional): the same pixels, for a copy that is scaled.
    void CopyClipped(SDL_Texture* texture, const SDL_FRect& src, const SDL_FRect& dst, SDL_Texture* stretched = nullptr);
    void DrawTurned(SDL_Texture* texture, const TextureLevel& level, const SDL_FRect& dst, float angle, SDL_FPoint center, SDL_RendererFlip flip);
    void DrawParts(const TextureLevel& level, SDL_Texture* texture, const SDL_FRect& dst, bool opaqueAllowed);
    void DrawResampled(const TextureLevel& level, const PictureImage& image, const SDL_FRect& dst, Color color);
    // Samples (u0, v0)-(u1, v1) of `image`, drawn over X0..X0+dw × Y0..Y0+dh, into the screen pixels
    // x0..x1 × y0..y1 of a scratch texture, and copies them there 1:1.
    // `sameRows`: per row of the image, whether it is one colour (TextureLevel::sameRows).
    void SampleAndCopy(const PictureImage& image, const std::vector<uint8_t>& sameRows, int X0, int Y0, int dw, int dh, int x0, int y0, int x1,
                       int y1, bool opaque);
    void DrawTurnedSampled(const PictureImage& image, const SDL_FRect& dst, float angle, SDL_FPoint center, SDL_RendererFlip flip, Color color);
    // The top-left w × h of a scratch texture (blended, or `opaque`), locked for writing; nullptr
    // when there is none.
    SDL_Texture* LockScratch(bool opaque, int w, int h, uint32_t*& pixels, int& pitch);
    // The tint sampled pixels get (0xAARRGGBB), and a pixel with it applied.
    void SetTint(uint32_t key);
    uint32_t Tinted(uint32_t p) const {
        if (!tinted_) return p;
        return (uint32_t{tintTable_[0][p >> 24]} << 24) | (uint32_t{tintTable_[1][(p >> 16) & 255]} << 16) |
               (uint32_t{tintTable_[2][(p >> 8) & 255]} << 8) | tintTable_[3][p & 255];
    }

    SDL_Renderer* renderer_;
    bool software_;
    const PicturePainter& painter_;
    SpriteTextures textures_;
    TextRenderer texts_;
    bool drawing_ = true;
    uint64_t framesDrawn_ = 0, framesSkipped_ = 0;
    // Skipping unchanged frames: the list drawn last, how many draws in a row it has been the
    // same, and what the caches had made when it was last drawn.
    bool SettledOn(const DrawList& frame);
    // Everything the caches have made so far (pictures, copies, glyphs).
    long CachesMade() const;
    // Software renderer blending into its target: the still background (the backdrop and the
    // ridges drawn over it) is kept as the target's pixels once drawn and settled, and copied back
    // whole while the frames begin with the same items. How many leading items it holds (0:
    // none); whether the kept pixels are this frame's (noting the frame's items when not);
    // keeping them after they are drawn.
    size_t LayerCount(const DrawList& frame) const;
    bool LayerHolds(const DrawList& frame, size_t count);
    void SaveLayer(long madeBefore);
    DrawList layerList_;
    float layerDim_ = 1;
    size_t layerPixels_ = 0;
    int layerSame_ = 0;
    bool layerReady_ = false;
    std::vector<uint32_t> layer_;
    bool skipUnchanged_ = false, skipped_ = false;
    DrawList last_;
    int sameDraws_ = 0;
    long madeAtLast_ = -1;
    int width_ = 1, height_ = 1;  // of the frame being drawn
    float worldScale_ = 0;        // DrawList::worldScale of the last frame with a camera
    SDL_Rect area_{0, 0, 0, 0};
    // The backdrop's colour per row, and what it was worked out for.
    std::vector<uint32_t> rowColours_;
    struct {
        float top = 0, bottom = 0;
        Color tint, background;
        std::string name;
    } rowsKey_;
    // The part of the target drawn to: the frame, or an item's clip within it.
    float clipX0_ = 0, clipY0_ = 0, clipX1_ = 1, clipY1_ = 1;
    bool clipping_ = false;
    Stats stats_;
    // The frame's full-screen dims: where they are in the list and what each leaves of the
    // colours beneath; `dim_` is what is left of the item being drawn.
    static constexpr size_t kMaxDims = 4;
    size_t dimAt_[kMaxDims] = {};
    float dimBy_[kMaxDims] = {};
    size_t dimCount_ = 0;
    float dim_ = 1;
    DrawItem dimmedItem_;
    // Software renderer: screen-sized scratch textures for pictures sampled at the size they are
    // drawn (one blended, one opaque: each keeps its blend mode, so SDL keeps its blit set-up),
    // the source column of each screen column, and the tint being applied (as tables).
    // Software renderer: the 32-bit surface pixels are blended into directly (nullptr: through
    // SDL's copies), and a row of samples on their way there.
    SDL_Surface* surface_ = nullptr;
    SDL_Surface* target_ = nullptr;
    std::vector<uint32_t> row_;
    uint32_t* TargetRow(int y) const;
    void DirectCopy(const PictureImage& image, const SDL_FRect& src, const SDL_FRect& dst, bool opaque);
    SDL_Texture* scratch_[2] = {nullptr, nullptr};
    int scratchW_ = 0, scratchH_ = 0;
    std::vector<int> columns_;
    const std::vector<uint8_t> noRows_;
    uint32_t tint_ = 0xFFFFFFFFu;
    uint8_t tintTable_[4][256] = {};
    bool tinted_ = false;
};

}  // namespace engine::sdl
