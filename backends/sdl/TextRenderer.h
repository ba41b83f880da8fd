#pragma once
// Texts with SDL_ttf: each glyph is rendered once per pixel size, in white (tinted as it is copied;
// the software renderer's drop shadow has an atlas of its own), into an atlas texture, the first time a text needs it (the digits at once), and a
// text is drawn glyph by glyph from it. A score going up therefore renders nothing new. An atlas
// starts with room for a few glyphs and grows as more come; with the software renderer the
// atlases of one size drawn in other ways start from its pixels instead of rendering again.
#include <SDL.h>
#include <SDL_ttf.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backends/sdl/SteadyAsks.h"
#include "engine/base/Math.h"
#include "engine/render/TextLayout.h"
#include "engine/ui/UIText.h"

namespace engine::sdl {

class TextRenderer {
public:
    TextRenderer(SDL_Renderer* renderer, bool software);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // The bold sans-serif font of the system (Debian's fonts-dejavu-core), or "" when missing.
    static std::string FindFont();
    // Opens the font; false, logged once, when it cannot be used (texts are then not drawn).
    bool Open(const std::string& path);
    bool ready() const { return !path_.empty(); }

    // Draws `text` inside `box` (pixels, top-left origin) with an em of `pixelSize` pixels, laid out
    // as engine/render/TextLayout.h says. `steady` says the size is the text's usual one
    // (not mid-animation): it then gets an atlas of exactly that size.
    void Draw(std::string_view text, const SDL_FRect& box, TextAlignment alignment, float pixelSize, Color color, bool steady);
    // Width in pixels of one line of `text` at `pixelSize` (no wrapping).
    float MeasureLine(std::string_view text, float pixelSize);

    int atlasCount() const { return static_cast<int>(atlases_.size()); }
    // Atlases and glyphs made so far, and fonts open (benchmarks).
    long atlasesMade() const { return atlasesMade_; }
    long glyphsMade() const { return glyphsMade_; }
    int fontCount() const { return static_cast<int>(fonts_.size()); }
    // Pixel memory of the atlases, in bytes.
    long atlasBytes() const {
        long n = 0;
        for (const auto& a : atlases_) n += 4L * a->width * a->height;
        return n;
    }
    // Marks the start of a frame (a steady size gets its own atlas after a few frames in a row).
    void BeginFrame() { ++frame_; }

private:
    struct Glyph {
        bool present = false;
        SDL_Rect src{0, 0, 0, 0};  // ink box in the atlas
        int dx = 0, dy = 0;        // ink box offset from the pen and from the line top
        int advance = 0;
        bool tried = false;  // rendered (or found missing) already
    };
    struct Atlas {
        int px = 0;
        uint32_t tint = 0xFFFFFFFF;  // 0xAARRGGBB the glyphs are rendered in
        int mode = 0;
        TTF_Font* font = nullptr;
        SDL_Texture* texture = nullptr;
        // Software renderer: the same pixels for the glyphs copied at another size. SDL rebuilds a
        // texture's blit set-up (with allocations) each time its copies switch between scaled and
        // not, and a text a little larger than its atlas has glyphs of both kinds.
        SDL_Texture* stretched = nullptr;
        int width = 0, height = 0, penX = 0, penY = 0, rowHeight = 0;
        int maxHeight = 0;  // it grows to this as glyphs come
        int ascent = 0, lineSkip = 0;
        std::array<Glyph, 256> latin{};
        std::vector<std::pair<uint32_t, Glyph>> extra;
        uint64_t used = 0;
    };
    struct Font {
        int px;
        TTF_Font* font;
    };

    static int BucketFor(float pixelSize);
    int SizeFor(float pixelSize, bool steady);
    TTF_Font* FontAt(int px);
    // `mode`: which modulations the atlas is drawn with (software renderer: 1 colour, 2 alpha).
    Atlas* AtlasFor(int px, uint32_t tint, int mode);
    const Glyph* GlyphFor(Atlas& a, uint32_t codepoint);
    bool AddGlyph(Atlas& a, uint32_t codepoint, Glyph& g);
    // A cleared atlas texture.
    SDL_Texture* NewTexture(int width, int height);
    // Doubles the atlas's height (up to its most), keeping its glyphs; false when it cannot.
    bool Grow(Atlas& a);
    // The atlas's `stretched` texture, made from its pixels when first needed (nullptr: none).
    SDL_Texture* StretchedOf(Atlas& a);
    static void DestroyTextures(Atlas& a);
    // A scaled copy of `src` onto `dst` (whole pixels) cut to the target; false when none of it shows.
    bool ClipScaled(SDL_Rect& src, SDL_FRect& dst) const;
    float Advance(Atlas& a, std::string_view text, size_t from, size_t to, float scale);

    SDL_Renderer* renderer_;
    bool software_;
    std::string path_;
    bool warned_ = false;
    std::vector<Font> fonts_;
    std::vector<std::unique_ptr<Atlas>> atlases_;
    uint64_t frame_ = 1;
    long atlasesMade_ = 0, glyphsMade_ = 0;
    SteadyAsks asked_;
    static constexpr uint64_t kSteadyFrames = 5;  // frames in a row
    // An atlas's glyphs at `scale` as the text layout's measure.
    struct AtlasMeasure final : TextMeasure {
        AtlasMeasure(TextRenderer& r, Atlas& a, float s) : renderer(r), atlas(a), scale(s) {}
        float Width(std::string_view line) override { return renderer.Advance(atlas, line, 0, line.size(), scale); }
        TextRenderer& renderer;
        Atlas& atlas;
        float scale;
    };
    std::vector<TextLine> lines_;
};

// Next code point of UTF-8 `s` at `i` (advanced past it); U+FFFD for a broken sequence.
uint32_t NextCodepoint(std::string_view s, size_t& i);

}  // namespace engine::sdl
