#pragma once
// Draws a scene with SDL's 2D renderer: the camera's clear colour (or the backdrop's gradient),
// then every sprite and mesh of the world by sorting order (ties in creation order) with its
// position, rotation, scale, tint and opacity, then every UI canvas above the world.
//
// The same code drives a hardware renderer and SDL's software one; with the software renderer it
// avoids the slow blits it can (off-screen parts are clipped away, opaque insides are copied
// without blending, steady tints are applied once to a copy of the picture).
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "backends/sdl/SpriteTextures.h"
#include "backends/sdl/TextRenderer.h"
#include "platform/Canvas.h"
#include "platform/RenderDevice.h"

namespace engine {
class Camera;
class LocalAdService;
class LocalGamesService;
class MeshRenderer;
class SpriteRenderer;
}  // namespace engine

namespace engine::sdl {

class SdlRenderDevice final : public RenderDevice {
public:
    // `software`: the renderer is SDL's software one. `fontPath` empty: no texts.
    SdlRenderDevice(SDL_Renderer* renderer, bool software, const std::string& fontPath);

    void Draw(const Scene& scene) override;
    // Paints every picture the scene refers to, at the sizes the next frame draws them.
    void Warm(const Scene& scene);

    // The services whose screens are drawn over the game (a shown ad, banners, the leaderboard).
    // Not owned; null: none.
    void SetServices(const LocalAdService* ads, const LocalGamesService* games) {
        ads_ = ads;
        games_ = games;
    }

    // Where the game is drawn in the target (letterboxing); the rest is cleared to the camera's
    // background colour. w or h 0: the whole target.
    void SetPlayArea(SDL_Rect area) { area_ = area; }

    // The game loop may run several steps per shown frame; only the last one needs drawing.
    void SetDrawing(bool on) { drawing_ = on; }
    bool drawing() const { return drawing_; }
    // Whether the last Draw call drew (tests, screenshots).
    uint64_t framesDrawn() const { return framesDrawn_; }

    // The pixels of the frame drawn last (before it is shown), 0xAARRGGBB from the top row.
    bool ReadPixels(std::vector<uint32_t>& out, int& width, int& height);

    SpriteTextures& textures() { return textures_; }
    TextRenderer& texts() { return texts_; }
    SDL_Renderer* renderer() const { return renderer_; }

    // Counts of the last frame (benchmark and tests).
    struct Stats {
        int sprites = 0, culled = 0, images = 0, texts = 0;
        int exact = 0, scaled = 0, rotated = 0;  // how pictures were copied (software renderer)
        bool backdrop = false;
    };
    const Stats& stats() const { return stats_; }

private:
    struct WorldItem {
        int order;
        uint32_t sequence;
        const SpriteRenderer* sprite;
        const MeshRenderer* mesh;
    };
    struct View {
        float cx = 0, cy = 0, ppu = 1, roll = 0, rollCos = 1, rollSin = 0;
        int width = 1, height = 1;
    };

    void CollectWorld(const Scene& scene);
    void UpdateScales(const Scene& scene);
    bool DrawBackdrop(const WorldItem& item, Color background);
    void DrawWorldItem(const WorldItem& item);
    void DrawUiItem(const UIDrawItem& item);
    void DrawPicture(const Sprite& sprite, bool ui, const SDL_FRect& dst, float angle, SDL_FPoint center, SDL_RendererFlip flip,
                     Color color);
    void DrawPieces(std::string_view name, Color color, const SDL_FRect& dst, hop::art::Layout layout, float border);
    void FillRect(const SDL_FRect& dst, Color color);
    void DrawServices();
    void Label(std::string_view text, const SDL_FRect& box, float size, Color color, TextAlignment alignment);
    SDL_FRect FromPixels(float x, float y, float w, float h) const;
    // Software renderer: a copy of `src` (texture pixels) onto `dst` (screen pixels) clipped to the
    // screen, scaled in whole pixels.
    void CopyClipped(SDL_Texture* texture, const SDL_FRect& src, const SDL_FRect& dst);
    void DrawParts(const TextureLevel& level, SDL_Texture* texture, const SDL_FRect& dst, bool opaqueAllowed);
    SDL_FPoint ToScreen(float x, float y) const;

    SDL_Renderer* renderer_;
    bool software_;
    SpriteTextures textures_;
    TextRenderer texts_;
    bool drawing_ = true;
    uint64_t framesDrawn_ = 0;
    View view_;
    float canvasScale_ = 1;
    SDL_Rect area_{0, 0, 0, 0};
    std::vector<WorldItem> world_;
    std::vector<UIDrawItem> ui_;
    std::vector<Canvas*> canvases_;
    const LocalAdService* ads_ = nullptr;
    const LocalGamesService* games_ = nullptr;
    Stats stats_;
};

}  // namespace engine::sdl
