#pragma once
// Textures of the pictures, painted from their names by the host's painter (PicturePainter.h) the
// first time a picture is drawn, or ahead by Warm(). Each picture keeps a chain of halved sizes so a sprite
// is drawn from the level closest to its size on screen (SDL's renderer has no mipmaps).
//
// For SDL's software renderer, whose tinted and scaled blits are several times slower than plain
// ones, a level also knows its fully opaque inner rectangle (drawn without blending) and keeps a
// few copies with a steady tint already applied.
#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "backends/sdl/SteadyAsks.h"
#include "engine/base/Math.h"
#include "engine/render/DrawList.h"
#include "engine/render/PicturePainter.h"

namespace engine::sdl {

struct TextureLevel {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;    // the picture fills (0, 0, width, height) of the texture
    SDL_Rect opaque{0, 0, 0, 0};  // every pixel inside is fully opaque; empty when there is none
    // Software renderer: the opaque inside alone, at (0, 0), set to copy without blending. A
    // texture of its own: switching one texture between blending and not costs SDL a new blit
    // set-up (and allocations) on every switch.
    SDL_Texture* opaqueTexture = nullptr;
    // Software renderer: where the visible pixels are, as column strips cropped to their content
    // (a wide picture with much empty space above or below, such as a ridge of hills).
    std::vector<SDL_Rect> strips;
    // Software renderer: per row, whether every pixel of it is the same (the body of a ridge of
    // hills): such a row is sampled at any size by filling it with that pixel.
    std::vector<uint8_t> sameRows;
    // Software renderer: the pixels of an exact-size or composed copy (its texture's top-left
    // width × height), for blending it straight into the target; nullptr for a painted level.
    const PictureImage* pixels = nullptr;
};

// A Panel or Pill source and where its pieces are cut.
struct PieceSource {
    SDL_Texture* texture = nullptr;
    // Software renderer: the same pixels for the pieces that are stretched. SDL rebuilds a
    // texture's blit set-up (with allocations) each time its copies switch between scaled and not.
    SDL_Texture* stretched = nullptr;
    int width = 0, height = 0;
    PictureInsets insets;
    // Software renderer: the pixels of `texture` (for the look composed whole, ComposedPieces).
    PictureImage pixels;
};

// Where a Panel or Pill look's nine pieces are cut from its source and put in its rectangle (pixels
// from the rectangle's top-left); `fillMiddle`: the middle is a flat fill of the tint.
struct PieceLayout {
    int sx[4], sy[4], dx[4], dy[4];
    bool fillMiddle = false;
};

class SpriteTextures {
public:
    // `painter` must outlive the textures.
    SpriteTextures(SDL_Renderer* renderer, bool software, const PicturePainter& painter);
    ~SpriteTextures();
    SpriteTextures(const SpriteTextures&) = delete;
    SpriteTextures& operator=(const SpriteTextures&) = delete;

    // Pixels per world unit at the usual zoom, and pixels per canvas unit. When either changes by
    // more than a quarter, the cache is dropped and pictures are painted again at the new size.
    void SetScales(float worldPixelsPerUnit, float canvasScale);
    // Paints one picture ahead of its first use, at its usual size (UI pictures only when their
    // look is a whole picture), so the first frames paint nothing.
    void Warm(const DrawPicture& picture, bool ui);
    // Warm() for many pictures at once, painted on a few threads. With `drafts`, the large ones
    // are painted at a quarter of their size first (so the first frame waits for little) and at
    // their size on those threads while the frames go on: each frame takes in what is done.
    void WarmAll(const std::vector<PictureUse>& pictures, bool drafts = false);
    // Waits for the pictures still being painted after their drafts and takes them in (a frame
    // that must show every picture at its size: a screenshot).
    void FinishPainting();
    // Pictures still shown from their drafts.
    int draftsLeft() const;
    // Marks the start of a frame (tinted copies are made only for tints seen in two frames in a
    // row) and takes in the pictures painted since the last.
    void BeginFrame() {
        ++frame_;
        resampleBudget_ = kResamplePixelsPerFrame;
        if (!refines_.empty()) TakeRefined(false);
    }

    // The level to draw `sprite` covering about pw × ph pixels; `ui` for canvas pictures.
    const TextureLevel* Pick(const DrawPicture& sprite, bool ui, float pw, float ph);
    // The texture of `level` with `tint` applied, when the software renderer benefits from one and
    // the tint has been steady; otherwise nullptr (draw `level` with colour modulation).
    SDL_Texture* Tinted(const DrawPicture& sprite, const TextureLevel& level, Color tint);

    // Software renderer: the picture at exactly `w` × `h` pixels with `tint` applied, so it is
    // copied without scaling or colour modulation (SDL's fast blits). Made once the same size and
    // tint have been asked for in four frames in a row, in a few reusable slots per picture; until
    // then (or when the picture would have to grow) nullptr: draw a level scaled.
    const TextureLevel* Exact(const DrawPicture& sprite, int w, int h, Color tint);

    // The piece source of a Panel or Pill look for corners of about `cornerPx` pixels. For the
    // software renderer the tint's colour (not its opacity) is applied to the copy; `baked` says so.
    const PieceSource* Pieces(std::string_view name, float cornerPx, Color tint, bool& baked);

    // Software renderer: the pixels of `level` of `sprite` (a level Pick returned), or nullptr.
    const PictureImage* ImageOf(const DrawPicture& sprite, const TextureLevel& level) const;

    // Software renderer: a Panel or Pill look composed whole at w × h from `source` (as laid out),
    // with `tint` applied (its opacity alone when `baked`: the source has its colour), so it is
    // copied 1:1 like a picture at its exact size. Made once the same size and tint have been asked
    // for in four frames in a row; until then nullptr (draw the pieces).
    const TextureLevel* ComposedPieces(std::string_view name, const PieceSource& source, const PieceLayout& layout, int w, int h, Color tint,
                                       bool baked);

    // Software renderer: the device blends exact-size and composed copies straight from their
    // pixels into its target, so new ones are made without textures, their pixels at their own
    // size (a copy with textures is as large as its picture painted, three times over). Off: the
    // copies are drawn through SDL and have textures (those made without are made again).
    void SetPixelsOnly(bool on) { pixelsOnly_ = on && software_; }

    PictureLook LookOf(std::string_view name);
    bool software() const { return software_; }
    // Pictures painted so far (tests and the start-up report).
    int paintedCount() const { return painted_; }
    // What the cache holds now and what it has made so far (benchmarks: a cache that grows or
    // keeps remaking copies shows here).
    struct Counts {
        int pictures = 0, levels = 0, exact = 0, tinted = 0, pieces = 0;
        long painted = 0, exactMade = 0, tintsMade = 0, composedMade = 0;
        // Pixel bytes held: the levels (textures and their pixels), the exact-size and composed
        // copies (textures, opaque insides and pixels), the tinted copies and the piece sources.
        long levelBytes = 0, exactBytes = 0, tintBytes = 0, pieceBytes = 0;
    };
    Counts counts() const;

private:
    struct TintSlot {
        uint32_t tint = 0;  // 0xAARRGGBB
        uint64_t used = 0;
        SDL_Texture* texture = nullptr;
    };
    struct ExactSlot {
        SDL_Texture* texture = nullptr;
        SDL_Texture* opaque = nullptr;  // for the level's opaque inside, as large as `texture`
        int width = 0, height = 0;  // of the texture; the picture uses its top-left corner
        uint64_t key = 0, used = 0;
        TextureLevel level;
        std::unique_ptr<PictureImage> pixels;  // of `level` (kept in place while the slots move)
        bool filled = false;  // holds the copy `key` names
    };
    struct Entry {
        PictureLook look;
        std::vector<ExactSlot> exact;
        uint64_t growFirst = 0, growLast = 0;  // frames in a row that wanted a larger picture
        SteadyAsks asked;
        std::vector<TextureLevel> levels;  // largest first
        std::vector<PictureImage> images;  // CPU copies of each level (software: for tinting)
        std::vector<std::array<TintSlot, 4>> tints;        // per level
        std::array<std::pair<uint32_t, uint64_t>, 4> seen{};  // recent tints and the frame they were asked for
        struct Pieces {
            int corner;
            uint32_t tint;
            PieceSource source;
            uint64_t used;
        };
        std::vector<Pieces> pieces;  // by corner size (and tint, software)
        SteadyAsks pieceAsked;  // corner << 32 | tint
        std::vector<ExactSlot> composed;    // whole looks (ComposedPieces)
        SteadyAsks composedAsked;
        bool draft = false;  // shown from a draft while it is painted at its size
    };
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    Entry& EntryFor(std::string_view name);
    // Whether `key` has been asked for in each of the last four frames (noting it in `asked`).
    bool Steady(SteadyAsks& asked, uint64_t key, uint64_t frames = 4) { return asked.Ask(key, frame_, frames); }
    // `image` into `slot`'s textures (kept when at least as large as the image and minW × minH,
    // else made at that size), with its opaque inside and strips; false when no texture could be made.
    bool FillSlot(ExactSlot& slot, const PictureImage& image, int minW, int minH);
    // A slot of `slots` for a new copy: a new one while there are fewer than `max`, else the least
    // recently used one not drawn this frame (nullptr when all are).
    ExactSlot* FreeSlot(std::vector<ExactSlot>& slots, size_t max);
    void PaintLevels(Entry& e, std::string_view name, int width, int height);
    // A picture's levels as pixels (any thread: only the painter is called), then as textures.
    struct PreparedLevel {
        PictureImage image;
        SDL_Rect opaque{0, 0, 0, 0};
        std::vector<SDL_Rect> strips;
        std::vector<uint8_t> sameRows;
    };
    struct Prepared {
        std::vector<PreparedLevel> levels;
    };
    void PrepareLevels(std::string_view name, int width, int height, Prepared& out) const;
    // A picture being painted at its size after its draft: the painting threads fill `prepared`
    // and set `done`; the renderer's thread takes it in.
    struct Refine {
        Entry* entry;
        std::string name;
        int width, height;
        Prepared prepared;
        std::atomic<bool> done{false};
    };
    // Takes in the finished pictures; `all`: waits for every one first.
    void TakeRefined(bool all);
    void InstallLevels(Entry& e, Prepared& prepared);
    static void SizeOf(float target, float aspect, int& width, int& height);
    void PaintSize(const DrawPicture& sprite, bool ui, float pw, float ph, int& width, int& height) const;
    SDL_Texture* Upload(const PictureImage& image);
    // The opaque-inside texture of `level` painted from `image` (into `into` when given).
    SDL_Texture* UploadOpaque(const PictureImage& image, const SDL_Rect& inside, SDL_Texture* into);
    void DestroyEntry(Entry& e);
    void Clear();

    SDL_Renderer* renderer_;
    bool software_;
    const PicturePainter& painter_;
    float worldScale_ = 0, canvasScale_ = 0;
    uint64_t frame_ = 1;
    int painted_ = 0;
    long exactMade_ = 0, tintsMade_ = 0, composedMade_ = 0;
    bool pixelsOnly_ = false;
    std::unordered_map<std::string, Entry, Hash, std::equal_to<>> entries_;
    std::vector<std::unique_ptr<Refine>> refines_;
    std::vector<std::thread> painters_;
    std::atomic<size_t> nextRefine_{0};
    std::vector<uint32_t> scratch_;
    PictureImage exactImage_;
    // Exact copies made per frame are limited, so a slow zoom does not spend every frame resampling.
    static constexpr long kResamplePixelsPerFrame = 400000;
    static constexpr uint64_t kSteadyPieceFrames = 8;
    long resampleBudget_ = kResamplePixelsPerFrame;
};

// The largest rectangle of fully opaque pixels around the middle of an image (empty if none).
SDL_Rect OpaqueInterior(const PictureImage& image);
// Column strips (`strip` pixels wide) of an image, each cropped to its rows with any alpha;
// empty strips are left out.
void ContentStrips(const PictureImage& image, int strip, std::vector<SDL_Rect>& out);
// `in` resampled to w × h (bilinear, by alpha), each channel then multiplied by `tint` (0xAARRGGBB).
void Resample(const PictureImage& in, int w, int h, uint32_t tint, PictureImage& out);
// Per row of `image`: 1 when all its pixels are the same.
void SameRows(const PictureImage& image, std::vector<uint8_t>& out);
// Half the size, averaging 2 × 2 pixels with their alpha.
void Halve(const PictureImage& in, PictureImage& out);

}  // namespace engine::sdl
