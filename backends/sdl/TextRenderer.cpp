#include "backends/sdl/TextRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "engine/base/Log.h"

namespace engine::sdl {

namespace {

constexpr int kBuckets[] = {8, 10, 12, 14, 16, 20, 24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256};
constexpr int kMaxPx = 256;
// The software renderer keeps an atlas per size and way of drawing (see Draw): the play's texts
// and a game-over screen's animated ones need about 90 between them, and an atlas made again
// and again costs its glyphs each time.
constexpr size_t kMaxAtlases = 128;
// And their pixels at most (each costs about twice this in memory with a GL renderer: SDL's copy
// of a streaming texture, and the driver's): past it, the atlases least recently drawn go first.
constexpr long kMostAtlasBytes = 24L << 20;
// Room for this many glyphs per atlas at most: a size is used by a few texts, and so by few
// glyphs. An atlas starts with room for the first few and grows as they come.
constexpr int kAtlasGlyphs = 96;
constexpr int kFirstGlyphs = 24;


Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(Clamp01(v) * 255)); }

}  // namespace

uint32_t NextCodepoint(std::string_view s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80) return b0;
    int n = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
    if (n < 0) return 0xFFFD;
    uint32_t cp = b0 & (0x3F >> n);
    for (int k = 0; k < n; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

TextRenderer::TextRenderer(SDL_Renderer* renderer, bool software) : renderer_(renderer), software_(software) {}

TextRenderer::~TextRenderer() {
    for (auto& a : atlases_) DestroyTextures(*a);
    for (auto& f : fonts_) TTF_CloseFont(f.font);
    if (!path_.empty()) TTF_Quit();
}

std::string TextRenderer::FindFont() {
    for (const char* p : {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf",
                          "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf"}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    return "";
}

bool TextRenderer::Open(const std::string& path) {
    if (path.empty() || TTF_Init() != 0) {
        if (!warned_) Log::Warning("No font for the texts (install fonts-dejavu-core): texts are not drawn");
        warned_ = true;
        return false;
    }
    TTF_Font* probe = TTF_OpenFont(path.c_str(), 16);
    if (!probe) {
        Log::Warning("The font " + path + " cannot be opened (" + TTF_GetError() + "): texts are not drawn");
        warned_ = true;
        TTF_Quit();
        return false;
    }
    fonts_.push_back({16, probe});
    path_ = path;
    return true;
}

TTF_Font* TextRenderer::FontAt(int px) {
    for (const Font& f : fonts_)
        if (f.px == px) return f.font;
    TTF_Font* font = TTF_OpenFont(path_.c_str(), px);
    if (!font) return nullptr;
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    fonts_.push_back({px, font});
    return font;
}

bool TextRenderer::AddGlyph(Atlas& a, uint32_t cp, Glyph& g) {
    g = Glyph{};
    if (!TTF_GlyphIsProvided32(a.font, cp)) return false;
    int minx, maxx, miny, maxy, advance;
    if (TTF_GlyphMetrics32(a.font, cp, &minx, &maxx, &miny, &maxy, &advance) != 0) return false;
    g.advance = advance;
    const SDL_Color colour{static_cast<Uint8>((a.tint >> 16) & 255), static_cast<Uint8>((a.tint >> 8) & 255),
                           static_cast<Uint8>(a.tint & 255), 255};
    SDL_Surface* s = TTF_RenderGlyph32_Blended(a.font, cp, colour);
    if (!s) return false;
    ++glyphsMade_;
    SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888 ? s : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) {
        SDL_FreeSurface(s);
        return false;
    }
    // The ink's box: blank rows and columns cost blending time for nothing.
    int x0 = argb->w, y0 = argb->h, x1 = -1, y1 = -1;
    const uint32_t alphaScale = a.tint >> 24;
    for (int y = 0; y < argb->h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(argb->pixels) + y * argb->pitch);
        for (int x = 0; x < argb->w; ++x) {
            uint32_t alpha = row[x] >> 24;
            if (alphaScale != 255) {
                alpha = (alpha * alphaScale + 127) / 255;
                row[x] = (alpha << 24) | (row[x] & 0xFFFFFF);
            }
            if (alpha == 0) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    g.present = true;
    if (x1 >= x0) {
        const int w = x1 - x0 + 1, h = y1 - y0 + 1;
        if (a.penX + w + 1 > a.width) {
            a.penX = 1;
            a.penY += a.rowHeight + 1;
            a.rowHeight = 0;
        }
        if (a.penY + h + 1 > a.height && a.height < a.maxHeight && Grow(a)) {
            // Placed in the grown atlas below.
        }
        if (a.penY + h + 1 > a.height) {
            g.present = false;  // full: drawn as a blank of its width
        } else {
            g.src = {a.penX, a.penY, w, h};
            const void* ink = static_cast<uint8_t*>(argb->pixels) + y0 * argb->pitch + x0 * 4;
            SDL_UpdateTexture(a.texture, &g.src, ink, argb->pitch);
            if (a.stretched) SDL_UpdateTexture(a.stretched, &g.src, ink, argb->pitch);
            g.dx = std::min(0, minx) + x0;
            g.dy = y0;
            a.penX += w + 1;
            a.rowHeight = std::max(a.rowHeight, h);
        }
    }
    if (argb != s) SDL_FreeSurface(argb);
    SDL_FreeSurface(s);
    return g.present;
}

TextRenderer::Atlas* TextRenderer::AtlasFor(int px, uint32_t tint, int mode) {
    for (auto& a : atlases_) {
        if (a->px == px && a->tint == tint && a->mode == mode) {
            a->used = frame_;
            return a.get();
        }
    }
    TTF_Font* font = FontAt(px);
    if (!font) return nullptr;
    // Only atlases not drawn from in this frame go: a text being drawn holds its atlases.
    while (!atlases_.empty() && (atlases_.size() >= kMaxAtlases || atlasBytes() >= kMostAtlasBytes)) {
        auto oldest = std::min_element(atlases_.begin(), atlases_.end(), [](auto& x, auto& y) { return x->used < y->used; });
        if ((*oldest)->used >= frame_) break;
        DestroyTextures(**oldest);
        atlases_.erase(oldest);
    }
    auto a = std::make_unique<Atlas>();
    ++atlasesMade_;
    a->px = px;
    a->tint = tint;
    a->mode = mode;
    a->font = font;
    a->ascent = TTF_FontAscent(font);
    a->lineSkip = TTF_FontLineSkip(font);
    a->width = px <= 48 ? 512 : (px <= 112 ? 1024 : 2048);
    const int cell = TTF_FontHeight(font) + 1;
    const int perRow = std::max(1, a->width / (px * 2 / 3 + 2));
    a->maxHeight = std::min(4096, cell * (kAtlasGlyphs / perRow + 1));
    a->height = std::min(a->maxHeight, cell * (kFirstGlyphs / perRow + 1));
    // Software renderer: the same size in another way of drawing has the same pixels already.
    Atlas* same = nullptr;
    if (software_)
        for (auto& o : atlases_)
            if (o->px == px && o->tint == tint && o->width == a->width) same = o.get();
    if (same) a->height = same->height;
    a->texture = NewTexture(a->width, a->height);
    if (!a->texture) return nullptr;
    void* to = nullptr;
    void* from = nullptr;
    int toPitch = 0, fromPitch = 0;
    if (same && SDL_LockTexture(a->texture, nullptr, &to, &toPitch) == 0) {
        if (SDL_LockTexture(same->texture, nullptr, &from, &fromPitch) == 0) {
            for (int y = 0; y < a->height; ++y)
                std::memcpy(static_cast<uint8_t*>(to) + y * toPitch, static_cast<uint8_t*>(from) + y * fromPitch, static_cast<size_t>(a->width) * 4);
            SDL_UnlockTexture(same->texture);
        } else {
            same = nullptr;
        }
        SDL_UnlockTexture(a->texture);
    }
    if (same) {
        a->latin = same->latin;
        a->extra = same->extra;
        a->penX = same->penX;
        a->penY = same->penY;
        a->rowHeight = same->rowHeight;
    } else {
        a->penX = a->penY = 1;
        // The digits at once, so a score that goes up renders nothing; other glyphs on first use.
        for (uint32_t cp = '0'; cp <= '9'; ++cp) AddGlyph(*a, cp, a->latin[cp]);
        AddGlyph(*a, ' ', a->latin[' ']);
    }
    a->used = frame_;
    atlases_.push_back(std::move(a));
    return atlases_.back().get();
}

SDL_Texture* TextRenderer::NewTexture(int width, int height) {
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!t) return nullptr;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(t, nullptr, &pixels, &pitch) == 0) {
        std::memset(pixels, 0, static_cast<size_t>(pitch) * static_cast<size_t>(height));
        SDL_UnlockTexture(t);
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, software_ ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    return t;
}

bool TextRenderer::Grow(Atlas& a) {
    const int height = std::min(a.maxHeight, a.height * 2);
    SDL_Texture* t = NewTexture(a.width, height);
    if (!t) return false;
    // The software renderer's texture can be read back; another renderer's glyphs are rendered
    // again into the new one.
    bool copied = false;
    void* to = nullptr;
    void* from = nullptr;
    int toPitch = 0, fromPitch = 0;
    if (software_ && SDL_LockTexture(t, nullptr, &to, &toPitch) == 0) {
        if (SDL_LockTexture(a.texture, nullptr, &from, &fromPitch) == 0) {
            for (int y = 0; y < a.height; ++y)
                std::memcpy(static_cast<uint8_t*>(to) + y * toPitch, static_cast<uint8_t*>(from) + y * fromPitch, static_cast<size_t>(a.width) * 4);
            SDL_UnlockTexture(a.texture);
            copied = true;
        }
        SDL_UnlockTexture(t);
    }
    DestroyTextures(a);  // the stretched copy is made again when needed
    a.texture = t;
    a.height = height;
    if (copied) return true;
    a.penX = a.penY = 1;
    a.rowHeight = 0;
    for (uint32_t cp = 0; cp < a.latin.size(); ++cp)
        if (a.latin[cp].present) AddGlyph(a, cp, a.latin[cp]);
    for (auto& [cp, g] : a.extra)
        if (g.present) AddGlyph(a, cp, g);
    return true;
}

bool TextRenderer::ClipScaled(SDL_Rect& src, SDL_FRect& dst) const {
    SDL_Rect view{0, 0, 0, 0};
    SDL_RenderGetViewport(renderer_, &view);
    const float x0 = std::max(dst.x, 0.0f), y0 = std::max(dst.y, 0.0f);
    const float x1 = std::min(dst.x + dst.w, static_cast<float>(view.w)), y1 = std::min(dst.y + dst.h, static_cast<float>(view.h));
    if (x1 <= x0 || y1 <= y0) return false;
    if (x0 == dst.x && y0 == dst.y && x1 == dst.x + dst.w && y1 == dst.y + dst.h) return true;
    const float kx = static_cast<float>(src.w) / dst.w, ky = static_cast<float>(src.h) / dst.h;
    const int u0 = src.x + static_cast<int>(std::lround((x0 - dst.x) * kx)), u1 = src.x + static_cast<int>(std::lround((x1 - dst.x) * kx));
    const int v0 = src.y + static_cast<int>(std::lround((y0 - dst.y) * ky)), v1 = src.y + static_cast<int>(std::lround((y1 - dst.y) * ky));
    if (u1 <= u0 || v1 <= v0) return false;
    src = {u0, v0, u1 - u0, v1 - v0};
    dst = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

void TextRenderer::DestroyTextures(Atlas& a) {
    if (a.texture) SDL_DestroyTexture(a.texture);
    if (a.stretched) SDL_DestroyTexture(a.stretched);
    a.texture = a.stretched = nullptr;
}

SDL_Texture* TextRenderer::StretchedOf(Atlas& a) {
    if (a.stretched || !software_) return a.stretched;
    SDL_Texture* t = NewTexture(a.width, a.height);
    if (!t) return nullptr;
    void* to = nullptr;
    void* from = nullptr;
    int toPitch = 0, fromPitch = 0;
    if (SDL_LockTexture(t, nullptr, &to, &toPitch) == 0) {
        if (SDL_LockTexture(a.texture, nullptr, &from, &fromPitch) == 0) {
            for (int y = 0; y < a.height; ++y)
                std::memcpy(static_cast<uint8_t*>(to) + y * toPitch, static_cast<uint8_t*>(from) + y * fromPitch, static_cast<size_t>(a.width) * 4);
            SDL_UnlockTexture(a.texture);
        }
        SDL_UnlockTexture(t);
    }
    a.stretched = t;
    return t;
}

const TextRenderer::Glyph* TextRenderer::GlyphFor(Atlas& a, uint32_t cp) {
    if (cp < 256) {
        Glyph& g = a.latin[cp];
        if (!g.present && g.advance == 0 && !g.tried) {
            AddGlyph(a, cp, g);
            g.tried = true;
        }
        return g.present || g.advance ? &g : nullptr;
    }
    for (auto& [c, g] : a.extra)
        if (c == cp) return g.present || g.advance ? &g : nullptr;
    Glyph g;
    AddGlyph(a, cp, g);
    a.extra.emplace_back(cp, g);
    return g.present || g.advance ? &a.extra.back().second : nullptr;
}

float TextRenderer::Advance(Atlas& a, std::string_view text, size_t from, size_t to, float scale) {
    float w = 0;
    uint32_t prev = 0;
    for (size_t i = from; i < to;) {
        uint32_t cp = NextCodepoint(text, i);
        const Glyph* g = GlyphFor(a, cp);
        if (!g) g = GlyphFor(a, '?');
        if (prev) w += static_cast<float>(TTF_GetFontKerningSizeGlyphs32(a.font, prev, cp));
        if (g) w += static_cast<float>(g->advance);
        prev = cp;
    }
    return w * scale;
}

int TextRenderer::BucketFor(float pixelSize) {
    for (int b : kBuckets)
        if (static_cast<float>(b) >= pixelSize * 0.97f) return b;
    return kMaxPx;
}

int TextRenderer::SizeFor(float pixelSize, bool steady) {
    if (!steady && pixelSize < kMaxPx) return BucketFor(pixelSize);
    const int px = std::clamp(static_cast<int>(std::lround(pixelSize)), 4, kMaxPx);
    for (auto& a : atlases_)
        if (a->px == px) return px;
    // A size of its own only once it has been asked for in a few frames in a row: a text whose
    // box is animated (a pop, a slide in) says it is steady while its size changes every frame.
    return asked_.Ask(static_cast<uint64_t>(px), frame_, kSteadyFrames) ? px : BucketFor(pixelSize);
}

float TextRenderer::MeasureLine(std::string_view text, float pixelSize) {
    if (!ready() || pixelSize <= 0) return 0;
    // Any size measures about the same once scaled: the nearest kept one, not an atlas of its own.
    const int px = BucketFor(pixelSize);
    Atlas* a = AtlasFor(px, 0xFFFFFFFF, 0);
    return a ? Advance(*a, text, 0, text.size(), pixelSize / static_cast<float>(px)) : 0;
}

void TextRenderer::Draw(std::string_view text, const SDL_FRect& box, TextAlignment alignment, float pixelSize, Color color,
                        bool steady) {
    if (!ready() || text.empty() || pixelSize < 1 || color.a <= 0) return;
    const int px = SizeFor(pixelSize, steady);
    const float scale = pixelSize / static_cast<float>(px);
    const TextShadow shadow = ShadowFor(color, pixelSize);
    // One atlas per size, white, tinted as it is copied: an atlas per colour (to spare the
    // software renderer its modulated blit) made every colour of a tween a new atlas.
    // SDL's software renderer rebuilds a texture's blit set-up (with allocations) whenever its
    // colour or alpha modulation switches on or off: each combination has atlases of its own.
    const Uint8 alpha = static_cast<Uint8>(std::lround(Clamp01(color.a) * 255));
    const bool tinted = Byte(color.r) != 255 || Byte(color.g) != 255 || Byte(color.b) != 255;
    // Likewise when its copies switch between scaled and not.
    const int mode = software_ ? (tinted ? 1 : 0) | (alpha != 255 ? 2 : 0) | (px != pixelSize ? 4 : 0) : 0;
    Atlas* atlas = AtlasFor(px, 0xFFFFFFFF, mode);
    if (!atlas) return;
    // The software renderer's shadow atlas has the shadow's opacity in its glyphs.
    const Uint8 shadowByte = static_cast<Uint8>(std::lround(shadow.opacity * 255));
    Atlas* shade = shadow.on ? AtlasFor(px, software_ ? uint32_t{shadowByte} << 24 : 0xFFFFFFFF, mode & 6) : nullptr;
    // Every glyph in place before anything is drawn: an atlas that grows gets a new texture.
    if (shade) Advance(*shade, text, 0, text.size(), 1);

    AtlasMeasure measure(*this, *atlas, scale);
    BreakLines(text, box.w, measure, lines_);

    const float lineHeight = static_cast<float>(atlas->lineSkip) * scale;
    const float total = lineHeight * static_cast<float>(lines_.size());
    const Rect area{box.x, box.y, box.w, box.h};
    const float top = TextTop(area, alignment, total);

    auto pass = [&](Atlas& at, float ox, float oy, Color tint, Uint8 al) {
        const bool plain = &at == shade && software_;
        auto modulate = [&](SDL_Texture* t) {
            if (plain) SDL_SetTextureColorMod(t, 255, 255, 255);
            else SDL_SetTextureColorMod(t, Byte(tint.r), Byte(tint.g), Byte(tint.b));
            SDL_SetTextureAlphaMod(t, al);
        };
        modulate(at.texture);
        if (at.stretched) modulate(at.stretched);
        float y = top + oy;
        for (const TextLine& line : lines_) {
            float x = LineLeft(area, alignment, line.width) + ox;
            uint32_t prev = 0;
            for (size_t i = line.from; i < line.to;) {
                const uint32_t cp = NextCodepoint(text, i);
                const Glyph* g = GlyphFor(at, cp);
                if (!g) g = GlyphFor(at, '?');
                if (prev) x += static_cast<float>(TTF_GetFontKerningSizeGlyphs32(at.font, prev, cp)) * scale;
                prev = cp;
                if (!g) continue;
                const float penX = x;
                x += static_cast<float>(g->advance) * scale;
                if (g->present && g->src.w > 0) {
                    SDL_FRect dst{penX + static_cast<float>(g->dx) * scale, y + static_cast<float>(g->dy) * scale,
                                  static_cast<float>(g->src.w) * scale, static_cast<float>(g->src.h) * scale};
                    SDL_Texture* texture = at.texture;
                    if (scale == 1.0f) {
                        dst.x = std::round(dst.x);
                        dst.y = std::round(dst.y);
                    } else if (software_) {
                        // Whole pixels, so the copy's kind is known here: a glyph that comes out
                        // at its own size is copied from the atlas, one scaled from its copy.
                        const float x0 = std::round(dst.x), y0 = std::round(dst.y);
                        dst = {x0, y0, std::round(dst.x + dst.w) - x0, std::round(dst.y + dst.h) - y0};
                        if (dst.w != static_cast<float>(g->src.w) || dst.h != static_cast<float>(g->src.h)) {
                            if (!at.stretched && StretchedOf(at)) modulate(at.stretched);
                            if (at.stretched) texture = at.stretched;
                            // Clipped to the target here: SDL scales a copy that crosses its edge
                            // through a temporary surface (allocations on every copy).
                            SDL_Rect src = g->src;
                            if (!ClipScaled(src, dst)) continue;
                            if (static_cast<float>(src.w) == dst.w && static_cast<float>(src.h) == dst.h) texture = at.texture;
                            SDL_RenderCopyF(renderer_, texture, &src, &dst);
                            continue;
                        }
                    }
                    SDL_RenderCopyF(renderer_, texture, &g->src, &dst);
                }
            }
            y += lineHeight;
        }
    };
    if (shade) {
        const Uint8 shadeAlpha = software_ ? alpha : static_cast<Uint8>(std::lround(alpha * shadow.opacity));
        pass(*shade, 0, shadow.drop, Color{0, 0, 0, 1}, shadeAlpha);
    }
    pass(*atlas, 0, 0, color, alpha);
}

}  // namespace engine::sdl
