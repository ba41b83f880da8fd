/*
 * Paints named pictures at about the size the screen needs and keeps each as a chain of halved
 * levels, with tinted, exact-size and nine-piece copies made on demand. Pick paints or repaints a
 * picture and chooses its level; in software mode Exact and Tinted offer ready copies of it, and
 * ComposedPieces joins what Pieces painted, once a request has held over several frames. WarmAll
 * paints ahead on threads that fill only Prepared data, while textures are made on the calling
 * thread. Those threads must be joined through TakeRefined before entries_ or refines_ is emptied.
 */
#include "backends/sdl/SpriteTextures.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "engine/base/Log.h"
#include "engine/render/PictureDrafts.h"

namespace engine::sdl {

namespace {

// Caps the height in SizeOf, the width Pick grows a picture to, and, through Pieces, the corner
// size.
constexpr int kMaxSide = 1024;
// The least width SizeOf gives, and where halving ends: a level is halved again only if half its
// longer side is still 6 or more. A side of 13 gives one more level of 7, and 7 is the last.
constexpr int kMinSide = 6;

// Clamps and rounds each channel, so 0.5 becomes 128, and lays them out as ARGB like the pixels of
// PictureImage. Opaque white packs to 0xFFFFFFFF, which the methods below use as the key for no
// tint.
uint32_t Pack(Color c) {
    auto ch = [](float v) { return static_cast<uint32_t>(std::lround(Clamp01(v) * 255)); };
    return (ch(c.a) << 24) | (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
}

}  // namespace

// Finds a fully opaque rectangle around the middle pixel, so that part can be copied without
// blending. It returns an empty rectangle if the picture is under 3 pixels on a side, if its
// middle pixel is not opaque, or if the best rectangle covers less than a quarter of the picture:
// a 100 x 100 picture needs at least 2500 pixels.
SDL_Rect OpaqueInterior(const PictureImage& im) {
    const int w = im.width, h = im.height;
    if (w < 3 || h < 3) return {0, 0, 0, 0};
    const int cx = w / 2, cy = h / 2;
    auto opaque = [&](int x, int y) { return (im.At(x, y) >> 24) == 255; };
    // The opaque run through the middle column on every row, then the best band of rows around
    // the middle row whose runs overlap.
    // Kept between calls: exact-size copies are made during play.
    thread_local std::vector<int> left, right;
    // A row keeps -1 when its middle pixel is not fully opaque, and such a row ends the band in
    // both searches below.
    left.assign(static_cast<size_t>(h), -1);
    right.assign(static_cast<size_t>(h), -1);
    for (int y = 0; y < h; ++y) {
        if (!opaque(cx, y)) continue;
        int l = cx, r = cx;
        while (l > 0 && opaque(l - 1, y)) --l;
        while (r + 1 < w && opaque(r + 1, y)) ++r;
        left[static_cast<size_t>(y)] = l;
        right[static_cast<size_t>(y)] = r;
    }
    if (left[static_cast<size_t>(cy)] < 0) return {0, 0, 0, 0};
    SDL_Rect best{0, 0, 0, 0};
    int L0 = 0, R0 = w - 1;
    for (int y0 = cy; y0 >= 0 && left[static_cast<size_t>(y0)] >= 0; --y0) {
        // L0 and R0 hold the overlap of the rows from y0 to the middle, and the inner loop narrows
        // a copy of them while it adds rows below. With runs 10..50 and 20..60 the overlap is
        // 20..50, 31 pixels wide, so a taller band is taken only when its area beats the best so
        // far.
        L0 = std::max(L0, left[static_cast<size_t>(y0)]);
        R0 = std::min(R0, right[static_cast<size_t>(y0)]);
        int L = L0, R = R0;
        for (int y1 = cy; y1 < h && left[static_cast<size_t>(y1)] >= 0; ++y1) {
            L = std::max(L, left[static_cast<size_t>(y1)]);
            R = std::min(R, right[static_cast<size_t>(y1)]);
            if (R < L) break;
            const int area = (R - L + 1) * (y1 - y0 + 1);
            if (area > best.w * best.h) best = {L, y0, R - L + 1, y1 - y0 + 1};
        }
    }
    // Too small to be worth a draw of its own.
    if (best.w * best.h * 4 < w * h) return {0, 0, 0, 0};
    return best;
}

// Sets 1 for each row whose pixels are all the same packed value and 0 for the others. Alpha
// counts too, and two fully transparent pixels with different colour bits are not the same.
void SameRows(const PictureImage& im, std::vector<uint8_t>& out) {
    out.assign(static_cast<size_t>(std::max(0, im.height)), 0);
    for (int y = 0; y < im.height; ++y) {
        const uint32_t* row = im.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(im.width);
        out[static_cast<size_t>(y)] = std::all_of(row, row + im.width, [first = row[0]](uint32_t p) { return p == first; });
    }
}

// Averages each 2 x 2 block with colours weighted by alpha, so transparent pixels do not darken
// edges. One opaque red pixel among three clear ones gives pure red at alpha 64 (255 / 4 rounded).
// Odd sides round up and repeat the last pixel: width 5 becomes 3, and the last column reads
// source column 4 twice.
void Halve(const PictureImage& in, PictureImage& out) {
    out.width = std::max(1, (in.width + 1) / 2);
    out.height = std::max(1, (in.height + 1) / 2);
    out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            float a = 0, r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const uint32_t p = in.At(std::min(in.width - 1, 2 * x + dx), std::min(in.height - 1, 2 * y + dy));
                    const float pa = static_cast<float>(p >> 24);
                    a += pa;
                    r += pa * static_cast<float>((p >> 16) & 255);
                    g += pa * static_cast<float>((p >> 8) & 255);
                    b += pa * static_cast<float>(p & 255);
                }
            }
            // A block with no alpha stays 0 from the assign above, and the division by a below is
            // never done with zero.
            if (a <= 0) continue;
            auto ch = [a](float v) { return static_cast<uint32_t>(std::lround(std::min(255.0f, v / a))); };
            const uint32_t A = static_cast<uint32_t>(std::lround(a / 4));
            out.pixels[static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)] =
                (A << 24) | (ch(r) << 16) | (ch(g) << 8) | ch(b);
        }
    }
}

// Cuts the picture into columns `strip` pixels wide and gives for each the rows between its first
// and last pixel with any alpha, so empty space above and below need not be blended. Columns with
// nothing in them are left out, and the last one may be narrower: 300 pixels in strips of 64 end
// with one of 44. `strip` must be above zero or the loop would not advance.
void ContentStrips(const PictureImage& im, int strip, std::vector<SDL_Rect>& out) {
    out.clear();
    for (int x0 = 0; x0 < im.width; x0 += strip) {
        const int x1 = std::min(im.width, x0 + strip);
        int top = -1, bottom = -1;
        for (int y = 0; y < im.height && top < 0; ++y)
            for (int x = x0; x < x1; ++x)
                if (im.At(x, y) >> 24) {
                    top = y;
                    break;
                }
        if (top < 0) continue;
        // The scan from below always finds a row, at the latest `top` itself, which is known to
        // hold a visible pixel.
        for (int y = im.height - 1; y >= top && bottom < 0; --y)
            for (int x = x0; x < x1; ++x)
                if (im.At(x, y) >> 24) {
                    bottom = y;
                    break;
                }
        out.push_back({x0, top, x1 - x0, bottom - top + 1});
    }
}

namespace {

// std::lround of a value from 0 up (below 2^23): the same integer, without the library call. The
// fraction v - trunc(v) is exact in float there, so halves round up as lround rounds them.
inline uint32_t RoundUp(float v) {
    const uint32_t t = static_cast<uint32_t>(v);
    return t + (v - static_cast<float>(t) >= 0.5f ? 1u : 0u);
}

}  // namespace

// Scales with bilinear sampling, weighting colour by alpha, and multiplies by the tint in the same
// pass. Only four source pixels are read for each result, so shrinking to less than half would
// skip some: Exact therefore starts from the smallest level that is large enough. `w` and `h` must
// be above zero, and `out` must not be `in`, because it is resized before the source is read.
void Resample(const PictureImage& in, int w, int h, uint32_t tint, PictureImage& out) {
    out.width = w;
    out.height = h;
    out.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    const float sx = static_cast<float>(in.width) / static_cast<float>(w), sy = static_cast<float>(in.height) / static_cast<float>(h);
    const float ta = static_cast<float>(tint >> 24) / 255.0f, tr = static_cast<float>((tint >> 16) & 255) / 255.0f;
    const float tg = static_cast<float>((tint >> 8) & 255) / 255.0f, tb = static_cast<float>(tint & 255) / 255.0f;
    // The columns' sources and weights are the same on every row.
    thread_local std::vector<int> cols;
    thread_local std::vector<float> colWeights;
    cols.resize(2 * static_cast<size_t>(w));
    colWeights.resize(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) {
        // Maps pixel centres to pixel centres: from 4 columns to 2, column 0 lands at 0.5 and
        // mixes columns 0 and 1 equally. When enlarging, the first column would fall below 0 and
        // the last neighbour past the edge, so both are clamped.
        const float fx = std::max(0.0f, (static_cast<float>(x) + 0.5f) * sx - 0.5f);
        const int x0 = std::min(in.width - 1, static_cast<int>(fx)), x1 = std::min(in.width - 1, x0 + 1);
        cols[2 * static_cast<size_t>(x)] = x0;
        cols[2 * static_cast<size_t>(x) + 1] = x1;
        colWeights[static_cast<size_t>(x)] = fx - static_cast<float>(x0);
    }
    for (int y = 0; y < h; ++y) {
        const float fy = std::max(0.0f, (static_cast<float>(y) + 0.5f) * sy - 0.5f);
        const int y0 = std::min(in.height - 1, static_cast<int>(fy)), y1 = std::min(in.height - 1, y0 + 1);
        const float wy = fy - static_cast<float>(y0);
        const uint32_t* row0 = in.pixels.data() + static_cast<size_t>(y0) * static_cast<size_t>(in.width);
        const uint32_t* row1 = in.pixels.data() + static_cast<size_t>(y1) * static_cast<size_t>(in.width);
        uint32_t* to = out.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int x = 0; x < w; ++x) {
            const int x0 = cols[2 * static_cast<size_t>(x)], x1 = cols[2 * static_cast<size_t>(x) + 1];
            const float wx = colWeights[static_cast<size_t>(x)];
            float a = 0, r = 0, g = 0, b = 0;
            auto take = [&](uint32_t p, float weight) {
                const float pa = static_cast<float>(p >> 24) * weight;
                a += pa;
                r += pa * static_cast<float>((p >> 16) & 255);
                g += pa * static_cast<float>((p >> 8) & 255);
                b += pa * static_cast<float>(p & 255);
            };
            take(row0[x0], (1 - wx) * (1 - wy));
            take(row0[x1], wx * (1 - wy));
            take(row1[x0], (1 - wx) * wy);
            take(row1[x1], wx * wy);
            uint32_t px = 0;
            // Alpha under half a step gives a clear pixel, which also keeps the division below
            // away from zero. Dividing by a turns the weighted sums back into straight colour, and
            // the tint's alpha is applied to the opacity alone.
            if (a > 0.5f) {
                auto ch = [a](float v, float t) { return RoundUp(std::min(255.0f, v / a * t)); };
                px = (RoundUp(std::min(255.0f, a * ta)) << 24) | (ch(r, tr) << 16) | (ch(g, tg) << 8) | ch(b, tb);
            }
            to[x] = px;
        }
    }
}

SpriteTextures::SpriteTextures(SDL_Renderer* renderer, bool software, const PicturePainter& painter)
    : renderer_(renderer), software_(software), painter_(painter) {}

// Painting threads use this object, so they are joined before anything goes. The renderer must
// still exist here, since SDL_DestroyRenderer frees its textures and they would be destroyed a
// second time.
SpriteTextures::~SpriteTextures() {
    TakeRefined(true);
    Clear();
}

// Drops the levels and the tinted, exact and composed copies, but keeps the look, the tint history
// and the pieces. levels, images and tints are matched by index and so must be emptied together.
// Pointers to levels handed out earlier are no longer valid afterwards.
void SpriteTextures::DestroyEntry(Entry& e) {
    for (auto& l : e.levels) {
        if (l.texture) SDL_DestroyTexture(l.texture);
        if (l.opaqueTexture) SDL_DestroyTexture(l.opaqueTexture);
    }
    for (auto& slots : e.tints)
        for (auto& s : slots)
            if (s.texture) SDL_DestroyTexture(s.texture);
    for (std::vector<ExactSlot>* slots : {&e.exact, &e.composed}) {
        for (auto& x : *slots) {
            if (x.texture) SDL_DestroyTexture(x.texture);
            if (x.opaque) SDL_DestroyTexture(x.opaque);
        }
        slots->clear();
    }
    e.levels.clear();
    e.images.clear();
    e.tints.clear();
}

void SpriteTextures::Clear() {
    // Waiting refines point at entries, so they are finished before the entries are erased.
    TakeRefined(true);
    for (auto& [name, e] : entries_) {
        DestroyEntry(e);
        for (auto& p : e.pieces) {
            SDL_DestroyTexture(p.source.texture);
            if (p.source.stretched) SDL_DestroyTexture(p.source.stretched);
        }
        for (auto& x : e.composed) {
            if (x.texture) SDL_DestroyTexture(x.texture);
            if (x.opaque) SDL_DestroyTexture(x.opaque);
        }
    }
    entries_.clear();
}

// Repaints everything when either scale moves more than 1.25 times from the one the pictures were
// painted for: from 2.0, a scale of 2.4 is kept and 2.6 clears. The comparison is with the stored
// scales, so slow drift adds up until it passes the limit. Pictures are painted 1.25 times their
// usual size, which covers growth up to that point.
void SpriteTextures::SetScales(float world, float canvas) {
    auto far = [](float a, float b) { return b <= 0 || a / b > 1.25f || b / a > 1.25f; };
    if (far(world, worldScale_) || far(canvas, canvasScale_)) {
        if (worldScale_ > 0) Clear();
        worldScale_ = world;
        canvasScale_ = canvas;
    }
}

PictureLook SpriteTextures::LookOf(std::string_view name) { return EntryFor(name).look; }

// Adds up memory at 4 bytes a pixel for textures plus the capacity of the pixel buffers kept
// beside them. Composed copies count in exactBytes but not in `exact`, and a piece source counts
// double when it has its second texture.
SpriteTextures::Counts SpriteTextures::counts() const {
    Counts c;
    c.painted = painted_;
    c.exactMade = exactMade_;
    c.tintsMade = tintsMade_;
    c.composedMade = composedMade_;
    auto slotBytes = [](const ExactSlot& x) {
        const long side = 4L * x.width * x.height;
        return (x.texture ? side : 0) + (x.opaque ? side : 0) + (x.pixels ? 4L * static_cast<long>(x.pixels->pixels.capacity()) : 0);
    };
    for (const auto& [name, e] : entries_) {
        ++c.pictures;
        c.levels += static_cast<int>(e.levels.size());
        for (size_t i = 0; i < e.levels.size(); ++i) {
            const TextureLevel& l = e.levels[i];
            if (l.texture) c.levelBytes += 4L * l.width * l.height;
            if (l.opaqueTexture) c.levelBytes += 4L * l.opaque.w * l.opaque.h;
            if (i < e.images.size()) c.levelBytes += 4L * static_cast<long>(e.images[i].pixels.capacity());
            if (i < e.tints.size())
                for (const TintSlot& t : e.tints[i]) c.tintBytes += t.texture ? 4L * l.width * l.height : 0;
        }
        for (const ExactSlot& x : e.exact) {
            c.exact += x.filled ? 1 : 0;
            c.exactBytes += slotBytes(x);
        }
        for (const ExactSlot& x : e.composed) c.exactBytes += slotBytes(x);
        for (const auto& slots : e.tints)
            for (const TintSlot& t : slots) c.tinted += t.texture ? 1 : 0;
        c.pieces += static_cast<int>(e.pieces.size());
        for (const auto& p : e.pieces) c.pieceBytes += 4L * p.source.width * p.source.height * (p.source.stretched ? 2 : 1) + 4L * static_cast<long>(p.source.pixels.pixels.capacity());
    }
    return c;
}

// Creates the entry at first use, so the message about a missing painting comes once for a name
// until Clear. WarmAll keeps pointers to entries while it adds others, so entries_ must be a
// container that does not move its elements.
SpriteTextures::Entry& SpriteTextures::EntryFor(std::string_view name) {
    auto it = entries_.find(name);
    if (it != entries_.end()) return it->second;
    Entry& e = entries_[std::string(name)];
    e.look = painter_.LookOf(name);
    if (!e.look.known) Log::Info("No painting for the picture '" + std::string(name) + "': drawn with a plain look");
    return e;
}

// The caller owns the texture, or gets null when SDL cannot make it. Blending is with straight
// alpha, which is why the colours above are divided by alpha again after averaging.
SDL_Texture* SpriteTextures::Upload(const PictureImage& image) {
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, image.width, image.height);
    if (!t) return nullptr;
    SDL_UpdateTexture(t, nullptr, image.pixels.data(), image.width * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, software_ ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    return t;
}

// Copies only the opaque part into a texture with blending off. A texture passed as `into` is
// reused and must be at least as large as `inside`; with an empty rectangle it is returned
// untouched.
SDL_Texture* SpriteTextures::UploadOpaque(const PictureImage& image, const SDL_Rect& inside, SDL_Texture* into) {
    if (inside.w <= 0 || inside.h <= 0) return into;
    SDL_Texture* t = into;
    if (!t) {
        t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, inside.w, inside.h);
        if (!t) return nullptr;
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    }
    const SDL_Rect at{0, 0, inside.w, inside.h};
    // Starts at the rectangle's first pixel but steps by the whole picture's row: for a part at
    // (10, 5) of a picture 100 wide, that is pixel 510 and a pitch of 400 bytes.
    SDL_UpdateTexture(t, &at, &image.pixels[static_cast<size_t>(inside.y) * static_cast<size_t>(image.width) + static_cast<size_t>(inside.x)],
                      image.width * 4);
    return t;
}

// Paints once and derives each smaller level from the one before: 100 x 50 gives 50 x 25, 25 x 13,
// 13 x 7 and 7 x 4. It makes no SDL calls and writes only to `out`, so WarmAll can run it on
// several threads at once; the painter's Paint must allow that.
void SpriteTextures::PrepareLevels(std::string_view name, int width, int height, Prepared& out) const {
    PictureImage image;
    painter_.Paint(name, width, height, image);
    while (true) {
        PreparedLevel level;
        if (software_) {
            level.opaque = OpaqueInterior(image);
            // Only wide pictures are worth cutting: 192 pixels give three strips of 64, 512 give
            // four of 128.
            if (image.width >= 192) ContentStrips(image, image.width >= 512 ? 128 : 64, level.strips);
            SameRows(image, level.sameRows);
        }
        const bool last = std::max(image.width, image.height) / 2 < kMinSide;
        PictureImage half;
        // The half is made before the image is moved into the level, as the move leaves nothing to
        // read.
        if (!last) Halve(image, half);
        level.image = std::move(image);
        out.levels.push_back(std::move(level));
        if (last) break;
        image = std::move(half);
    }
}

// Replaces whatever the entry held, and must run on the renderer's thread because it makes
// textures. If an upload fails the larger levels made so far are kept; if the first one fails the
// entry stays empty and Pick returns null.
void SpriteTextures::InstallLevels(Entry& e, Prepared& prepared) {
    DestroyEntry(e);
    ++painted_;
    for (PreparedLevel& p : prepared.levels) {
        TextureLevel level;
        level.width = p.image.width;
        level.height = p.image.height;
        // The software renderer samples and copies a painted level from its pixels alone
        // (SdlRenderDevice::CopyPicture): a texture of it would be a second copy never read.
        if (!software_) {
            level.texture = Upload(p.image);
            if (!level.texture) break;
        }
        if (software_) {
            level.opaque = p.opaque;
            level.strips = std::move(p.strips);
            level.sameRows = std::move(p.sameRows);
        }
        e.levels.push_back(level);
        e.tints.emplace_back();
        if (software_) e.images.push_back(std::move(p.image));
    }
}

void SpriteTextures::PaintLevels(Entry& e, std::string_view name, int width, int height) {
    Prepared prepared;
    PrepareLevels(name, width, height, prepared);
    InstallLevels(e, prepared);
}

// Paints each picture not painted yet, at the size its first use in the list asks for, and returns
// once all have levels to draw. With `drafts`, large ones get a smaller version now and their full
// size from background threads, which TakeRefined installs later. The names in `pictures` are only
// viewed by the jobs, so the list must not change during the call.
void SpriteTextures::WarmAll(const std::vector<PictureUse>& pictures, bool drafts) {
    struct Job {
        Entry* entry;
        std::string_view name;
        int width, height;
        Prepared prepared;
    };
    TakeRefined(true);  // the painting threads read the list of refines: it is not changed under them
    std::vector<Job> jobs;
    for (const PictureUse& use : pictures) {
        const DrawPicture& picture = use.picture;
        const bool ui = use.layer != DrawLayer::World;
        if (picture.name.empty()) continue;
        Entry& e = EntryFor(picture.name);
        // Interface pictures with another layout are drawn from Pieces and would never use these
        // levels.
        if (ui && e.look.layout != PictureLayout::Picture) continue;
        if (!e.levels.empty()) continue;
        bool queued = false;
        // A picture listed twice is painted once, since the second job would only replace the
        // result of the first.
        for (const Job& j : jobs) queued = queued || j.entry == &e;
        if (queued) continue;
        int w = 0, h = 0;
        PaintSize(picture, ui, 0, 0, w, h);
        if (drafts && w * h > kDraftAbovePixels) {
            auto r = std::make_unique<Refine>();
            r->entry = &e;
            // The refine outlives this call, so it needs its own copy of the name where a job can
            // do with a view.
            r->name = std::string(picture.name);
            r->width = w;
            r->height = h;
            refines_.push_back(std::move(r));
            // While this is set, Pick does not repaint the small draft to a larger size, as the
            // full one is already on its way.
            e.draft = true;
            w = DraftSide(w);
            h = DraftSide(h);
        }
        jobs.push_back({&e, picture.name, w, h, {}});
    }
    // Largest first, so no large picture is left to paint alone at the end.
    std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.width * a.height > b.width * b.height; });
    std::sort(refines_.begin(), refines_.end(), [](const auto& a, const auto& b) { return a->width * a->height > b->width * b->height; });
    // The painting is plain arithmetic on the painter's side: spread over a few threads, then the
    // textures are made here, on the renderer's thread.
    std::atomic<size_t> next{0};
    auto work = [&] {
        // The counter hands each job to exactly one thread, so each Prepared has a single writer
        // and needs no lock.
        for (size_t i; (i = next.fetch_add(1)) < jobs.size();) PrepareLevels(jobs[i].name, jobs[i].width, jobs[i].height, jobs[i].prepared);
    };
    // One core is left for this thread: 8 cores give 7 helpers, 4 give 3. hardware_concurrency may
    // return 0 when it does not know, which gives none, and then this thread paints everything.
    const unsigned helpers = std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()) - 1, 7);
    std::vector<std::thread> threads;
    // This thread works too, so three jobs start at most two helpers.
    for (unsigned t = 0; t < helpers && t + 1 < jobs.size(); ++t) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
    for (Job& j : jobs) InstallLevels(*j.entry, j.prepared);
    if (refines_.empty()) return;
    // The pictures at their size, on threads of their own while the frames go on.
    nextRefine_ = 0;
    auto refine = [this] {
        // refines_ must keep its size and order until these threads are joined, since they index
        // it without a lock.
        for (size_t i; (i = nextRefine_.fetch_add(1)) < refines_.size();) {
            Refine& r = *refines_[i];
            PrepareLevels(r.name, r.width, r.height, r.prepared);
            // The release pairs with the acquire in TakeRefined: whoever sees `done` set also sees
            // the finished levels.
            r.done.store(true, std::memory_order_release);
        }
    };
    // At least one thread is started even with no helpers, because nothing else would paint the
    // refines.
    for (unsigned t = 0; t < std::max(1u, helpers) && t < refines_.size(); ++t) painters_.emplace_back(refine);
}

// Installs the full-size pictures that are ready and leaves the rest for a later call; with `all`
// it waits for every one. It must run on the renderer's thread. Installing discards the draft's
// levels and the copies made from them.
void SpriteTextures::TakeRefined(bool all) {
    if (refines_.empty()) return;
    if (all)
        for (std::thread& t : painters_) t.join();
    bool left = false;
    for (auto& r : refines_) {
        if (!r || !r->done.load(std::memory_order_acquire)) {
            left = left || r;
            continue;
        }
        // Pick may grow the picture again from here on.
        r->entry->draft = false;
        InstallLevels(*r->entry, r->prepared);
        // A taken refine becomes null but keeps its place, because the threads may still be
        // indexing the list.
        r.reset();
    }
    if (left) return;
    // Every refine is done, so the threads have only to find the counter past the end and the wait
    // is short. After a call with `all` they are joined already, hence the check.
    for (std::thread& t : painters_)
        if (t.joinable()) t.join();
    painters_.clear();
    refines_.clear();
}

void SpriteTextures::FinishPainting() { TakeRefined(true); }

// Counts refines not installed yet, including those whose painting is finished.
int SpriteTextures::draftsLeft() const {
    int n = 0;
    for (const auto& r : refines_) n += r ? 1 : 0;
    return n;
}

// Turns a wanted width into a size with the given aspect, limiting the height: width 800 at aspect
// 0.5 would be 1600 high, so it becomes 512 x 1024. `aspect` must be above zero; the callers pass
// 1 for a picture without a size.
void SpriteTextures::SizeOf(float target, float aspect, int& width, int& height) {
    float w = std::max(target, static_cast<float>(kMinSide));
    float h = w / aspect;
    if (h > kMaxSide) {
        h = kMaxSide;
        w = h * aspect;
    }
    width = std::max(1, static_cast<int>(std::lround(w)));
    height = std::max(1, static_cast<int>(std::lround(h)));
}

// The size a picture not painted yet is first painted at (as Pick paints it).
void SpriteTextures::PaintSize(const DrawPicture& sprite, bool ui, float pw, float ph, int& width, int& height) const {
    // Without a valid size the picture is taken as square. The draw size may be negative, so only
    // its magnitude counts.
    const float aspect = sprite.size.y > 0 && sprite.size.x > 0 ? sprite.size.x / sprite.size.y : 1.0f;
    const float need = std::max(std::fabs(pw), std::fabs(ph) * aspect);
    const float scale = (ui ? canvasScale_ : worldScale_) * 1.25f;
    const float nominal = std::max(sprite.size.x * scale, 1.0f);
    // A picture 100 wide at world scale 2 has a nominal width of 250 and a quick limit of 500. A
    // draw needing 300 paints 375, while one needing 600 is cut from 750 to 500.
    const float quick = ui ? static_cast<float>(kMaxSide) : std::min(static_cast<float>(kMaxSide), nominal * 2.0f);
    SizeOf(std::max(nominal, std::min(need * 1.25f, quick)), aspect, width, height);
}

// Returns the level to draw from, painting the picture on the spot when it has none or is far too
// small. Null means no level could be made. A repaint replaces the levels, so a pointer from an
// earlier call for the same picture may be dead after this one.
const TextureLevel* SpriteTextures::Pick(const DrawPicture& sprite, bool ui, float pw, float ph) {
    Entry& e = EntryFor(sprite.name);
    const float aspect = sprite.size.y > 0 && sprite.size.x > 0 ? sprite.size.x / sprite.size.y : 1.0f;
    // The width the picture needs for this draw, in its own aspect.
    const float need = std::max(std::fabs(pw), std::fabs(ph) * aspect);
    // Painted a little larger than their usual size on screen, larger at once (to a limit) when the
    // camera comes close, and as large as needed when a large size lasts (a big parallax light).
    const float scale = (ui ? canvasScale_ : worldScale_) * 1.25f;
    const float nominal = std::max(sprite.size.x * scale, 1.0f);
    const float quick = ui ? static_cast<float>(kMaxSide) : std::min(static_cast<float>(kMaxSide), nominal * 2.0f);
    const float have = e.levels.empty() ? 0.0f : static_cast<float>(e.levels[0].width);
    float target = 0;
    if (e.levels.empty()) {
        target = std::max(nominal, std::min(need * 1.25f, quick));
    } else if (need > have * 1.5f && !e.draft) {
        // growFirst marks the start of an unbroken run of frames that needed more; a gap of a
        // single frame starts the run again.
        if (e.growLast + 1 < frame_) e.growFirst = frame_;
        e.growLast = frame_;
        // Up to the quick limit the picture grows at once, beyond it only when the need has
        // lasted: a run begun at frame 10 repaints at frame 13. The new width is 1.25 times the
        // need and the next growth waits for 1.5 times that width, so the need must rise about 1.9
        // times before another repaint.
        if (have < quick) target = std::min(need * 1.25f, quick);
        else if (frame_ - e.growFirst >= 3 && have < kMaxSide) target = std::min(need * 1.25f, static_cast<float>(kMaxSide));
    }
    if (target > 0) {
        int w = 0, h = 0;
        SizeOf(target, aspect, w, h);
        PaintLevels(e, sprite.name, w, h);
    }
    if (e.levels.empty()) return nullptr;
    // The smallest level that is still at least as large as the draw (nearly), else the largest.
    const TextureLevel* pick = &e.levels[0];
    // Levels run from large to small, so the first one that is too small ends the search. One 100
    // wide still serves a draw 105 wide, a slight enlargement that costs less than reading the 200
    // wide level.
    for (const TextureLevel& l : e.levels) {
        if (static_cast<float>(l.width) * 1.1f < std::fabs(pw) || static_cast<float>(l.height) * 1.1f < std::fabs(ph)) break;
        pick = &l;
    }
    return pick;
}

// Gives a copy of a level with the tint multiplied in, for the software renderer only. Null means
// there is no copy to use. `level` must be an element of the entry's own list, because its index
// is worked out from its address.
SDL_Texture* SpriteTextures::Tinted(const DrawPicture& sprite, const TextureLevel& level, Color tint) {
    if (!software_) return nullptr;
    const uint32_t key = Pack(tint);
    if (key == 0xFFFFFFFFu) return level.texture;
    auto it = entries_.find(std::string_view(sprite.name));
    if (it == entries_.end()) return nullptr;
    Entry& e = it->second;
    const size_t index = static_cast<size_t>(&level - e.levels.data());
    if (index >= e.levels.size()) return nullptr;
    auto& slots = e.tints[index];
    for (TintSlot& s : slots) {
        if (s.texture && s.tint == key) {
            s.used = frame_;
            return s.texture;
        }
    }
    // Only a tint asked for in the previous frame too is worth a copy: fades change every frame.
    bool steady = false;
    size_t oldest = 0;
    // Looks for the tint's mark from the previous frame and, on the way, for the oldest mark to
    // overwrite. This comes before the tint is marked for this frame, or every new tint would find
    // its own mark and count as steady.
    for (size_t i = 0; i < e.seen.size(); ++i) {
        if (e.seen[i].first == key && e.seen[i].second + 1 >= frame_) steady = true;
        if (e.seen[i].second < e.seen[oldest].second) oldest = i;
    }
    bool refreshed = false;
    for (auto& s : e.seen)
        if (s.first == key) s.second = frame_, refreshed = true;
    if (!refreshed) e.seen[oldest] = {key, frame_};
    if (!steady) return nullptr;

    // Reuse the least recently used slot; its texture has the level's size already.
    TintSlot* slot = &slots[0];
    for (TintSlot& s : slots)
        if (!s.texture || s.used < slot->used) slot = &s;
    if (!slot->texture) {
        slot->texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, level.width, level.height);
        if (!slot->texture) return nullptr;
        SDL_SetTextureBlendMode(slot->texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(slot->texture, SDL_ScaleModeNearest);
    }
    const PictureImage& src = e.images[index];
    scratch_.resize(src.pixels.size());
    const uint32_t tr = (key >> 16) & 255, tg = (key >> 8) & 255, tb = key & 255, ta = key >> 24;
    for (size_t i = 0; i < src.pixels.size(); ++i) {
        const uint32_t p = src.pixels[i];
        // Adding 127 before dividing by 255 rounds to the nearest: 200 times 128 gives 100, and a
        // factor of 255 leaves a value unchanged.
        const uint32_t a = ((p >> 24) * ta + 127) / 255, r = (((p >> 16) & 255) * tr + 127) / 255;
        const uint32_t g = (((p >> 8) & 255) * tg + 127) / 255, b = ((p & 255) * tb + 127) / 255;
        scratch_[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
    SDL_UpdateTexture(slot->texture, nullptr, scratch_.data(), level.width * 4);
    ++tintsMade_;
    slot->tint = key;
    slot->used = frame_;
    return slot->texture;
}

// Finds the pixels behind a painted level by its address in the entry's list. Levels from Exact or
// ComposedPieces are not in that list and give null, as does hardware mode, where no pixels are
// kept.
const PictureImage* SpriteTextures::ImageOf(const DrawPicture& sprite, const TextureLevel& level) const {
    auto it = entries_.find(std::string_view(sprite.name));
    if (it == entries_.end()) return nullptr;
    const Entry& e = it->second;
    if (e.levels.empty() || &level < e.levels.data() || &level >= e.levels.data() + e.levels.size()) return nullptr;
    const size_t index = static_cast<size_t>(&level - e.levels.data());
    return index < e.images.size() ? &e.images[index] : nullptr;
}

// Gives a tinted copy at exactly w x h, so the draw is a plain copy with no scaling. Null means
// the copy is not worth making yet, does not fit this frame's budget, or would be larger than the
// painted picture.
const TextureLevel* SpriteTextures::Exact(const DrawPicture& sprite, int w, int h, Color tint) {
    if (!software_ || w < 2 || h < 2) return nullptr;
    auto it = entries_.find(std::string_view(sprite.name));
    if (it == entries_.end() || it->second.levels.empty()) return nullptr;
    Entry& e = it->second;
    const uint32_t t = Pack(tint);
    // Tint, width and height in one number: 64 x 32 untinted is 0xFFFFFFFF00400020.
    const uint64_t key = (static_cast<uint64_t>(t) << 32) | (static_cast<uint64_t>(w & 0xFFFF) << 16) | static_cast<uint64_t>(h & 0xFFFF);
    for (ExactSlot& x : e.exact) {
        // A slot filled while pixelsOnly_ was set has no texture, so it does not count as a match
        // once textures are wanted again.
        if (x.key == key && x.filled && (pixelsOnly_ || x.level.texture)) {
            x.used = frame_;
            return &x.level;
        }
    }
    // Steady: asked for in each of the last few frames. Sizes that change every frame or two (a
    // zoom, a scale animation) are drawn scaled instead of being made again and again.
    if (!Steady(e.asked, key)) return nullptr;
    // One copy a frame whatever its size; more while the budget lasts.
    if (static_cast<long>(w) * h > resampleBudget_ && resampleBudget_ < kResamplePixelsPerFrame) return nullptr;
    const TextureLevel& top = e.levels[0];
    if (w > top.width || h > top.height) return nullptr;  // only ever smaller than the painted picture

    const size_t bytes = static_cast<size_t>(top.width) * static_cast<size_t>(top.height) * 4;
    // About 8 MB of painted size for each picture, within 2 to 12 slots: 512 x 512 takes 1 MB and
    // gets 8, 1024 x 1024 gets 2, and 256 x 256 is held to 12.
    ExactSlot* slot = FreeSlot(e.exact, std::clamp<size_t>((8u << 20) / std::max<size_t>(bytes, 1), 2, 12));
    if (!slot) return nullptr;
    // From the smallest painted level that is still at least as large.
    size_t from = 0;
    // Levels shrink with the index, so the last match is the smallest. Level 0 was checked above
    // and always matches.
    for (size_t i = 0; i < e.levels.size(); ++i)
        if (e.levels[i].width >= w && e.levels[i].height >= h) from = i;
    // A copy larger than the whole budget takes it below zero, and then no other is made until it
    // is refilled.
    resampleBudget_ -= static_cast<long>(w) * h;
    ++exactMade_;
    Resample(e.images[from], w, h, t, exactImage_);
    // Slots are made at the painted picture's size, so any later size fits.
    if (!FillSlot(*slot, exactImage_, top.width, top.height)) return nullptr;
    slot->key = key;
    slot->used = frame_;
    return &slot->level;
}

// Adds slots up to `max`, then reuses the one unused for longest. Slots used in this frame are
// passed over because their level may already have been handed out for drawing; if that leaves
// none, the result is null.
SpriteTextures::ExactSlot* SpriteTextures::FreeSlot(std::vector<ExactSlot>& slots, size_t max) {
    if (slots.size() < max) {
        slots.emplace_back();
        return &slots.back();
    }
    ExactSlot* slot = nullptr;
    for (ExactSlot& x : slots)
        if (x.used != frame_ && (!slot || x.used < slot->used)) slot = &x;
    return slot;
}

// Stores a finished image in a slot and describes it in slot.level. The pixels are copied because
// callers pass the shared exactImage_, which the next copy overwrites. minW and minH are the least
// texture size, so a slot can take other sizes later without a new texture.
bool SpriteTextures::FillSlot(ExactSlot& slot, const PictureImage& image, int minW, int minH) {
    const int w = image.width, h = image.height;
    // If a texture cannot be made, the slot stays unfilled and lookups pass it by although it
    // still has its old key.
    slot.filled = false;
    if (pixelsOnly_) {
        // Blended from its pixels alone: no textures, and the pixels at the copy's own size.
        if (slot.texture) SDL_DestroyTexture(slot.texture);
        if (slot.opaque) SDL_DestroyTexture(slot.opaque);
        slot.texture = slot.opaque = nullptr;
        slot.width = w;
        slot.height = h;
        if (!slot.pixels) slot.pixels = std::make_unique<PictureImage>();
        slot.pixels->width = w;
        slot.pixels->height = h;
        slot.pixels->pixels.assign(image.pixels.begin(), image.pixels.end());
        slot.level = {};
        slot.level.pixels = slot.pixels.get();
        slot.level.width = w;
        slot.level.height = h;
        slot.level.opaque = OpaqueInterior(image);
        if (w >= 192) ContentStrips(image, w >= 512 ? 128 : 64, slot.level.strips);
        slot.filled = true;
        return true;
    }
    // For a picture painted at 400 x 300, a first copy of 120 x 90 gets a 400 x 300 texture, and a
    // later one of 200 x 150 fits into it.
    if (!slot.texture || slot.width < w || slot.height < h) {
        if (slot.texture) SDL_DestroyTexture(slot.texture);
        if (slot.opaque) SDL_DestroyTexture(slot.opaque);
        slot.opaque = nullptr;
        slot.level = {};
        slot.width = std::max(w, minW);
        slot.height = std::max(h, minH);
        slot.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, slot.width, slot.height);
        if (!slot.texture) return false;
        SDL_SetTextureBlendMode(slot.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(slot.texture, SDL_ScaleModeNearest);
    }
    // Only this corner of the texture is written and the rest may hold an older copy, so a draw
    // must take level.width and level.height as its source area.
    const SDL_Rect area{0, 0, w, h};
    SDL_UpdateTexture(slot.texture, &area, image.pixels.data(), w * 4);
    if (!slot.pixels) slot.pixels = std::make_unique<PictureImage>();
    slot.pixels->width = w;
    slot.pixels->height = h;
    slot.pixels->pixels.assign(image.pixels.begin(), image.pixels.end());
    slot.level.pixels = slot.pixels.get();
    slot.level.texture = slot.texture;
    slot.level.width = w;
    slot.level.height = h;
    slot.level.opaque = OpaqueInterior(image);
    if (slot.level.opaque.w > 0 && !slot.opaque) {
        // Made at the slot's full size, so the opaque part of any later copy in this slot fits
        // too.
        slot.opaque = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, slot.width, slot.height);
        if (slot.opaque) {
            SDL_SetTextureBlendMode(slot.opaque, SDL_BLENDMODE_NONE);
            SDL_SetTextureScaleMode(slot.opaque, SDL_ScaleModeNearest);
        }
    }
    // The rectangle is reported only together with a texture for it; otherwise the whole copy is
    // drawn blended.
    if (!slot.opaque) slot.level.opaque = {0, 0, 0, 0};
    slot.level.opaqueTexture = slot.level.opaque.w > 0 ? UploadOpaque(image, slot.level.opaque, slot.opaque) : nullptr;
    if (w >= 192) ContentStrips(image, w >= 512 ? 128 : 64, slot.level.strips);
    else slot.level.strips.clear();
    slot.filled = true;
    return true;
}

// Joins the nine pieces of a stretched picture into one image of w x h, so the software renderer
// makes one copy instead of nine scaled ones. `baked` says that the source already has the tint's
// colour. Sides stay below 4096 because the key has 12 bits for each.
const TextureLevel* SpriteTextures::ComposedPieces(std::string_view name, const PieceSource& source, const PieceLayout& layout, int w, int h,
                                                   Color tint, bool baked) {
    if (!software_ || w < 2 || h < 2 || w >= 4096 || h >= 4096) return nullptr;
    const PictureImage& in = source.pixels;
    // Only sources made in software mode keep their pixels; without them there is nothing to join.
    if (in.width != source.width || in.height != source.height || in.pixels.empty()) return nullptr;
    auto it = entries_.find(name);
    if (it == entries_.end()) return nullptr;
    Entry& e = it->second;
    const uint32_t t = Pack(tint);
    const int corner = layout.dx[1] - layout.dx[0];
    const uint64_t key = (static_cast<uint64_t>(t) << 32) | (static_cast<uint64_t>(corner & 0xFF) << 24) |
                         (static_cast<uint64_t>(w & 0xFFF) << 12) | static_cast<uint64_t>(h & 0xFFF);
    for (ExactSlot& x : e.composed) {
        if (x.key == key && x.filled && (pixelsOnly_ || x.level.texture)) {
            x.used = frame_;
            return &x.level;
        }
    }
    if (!Steady(e.composedAsked, key)) return nullptr;
    if (static_cast<long>(w) * h > resampleBudget_ && resampleBudget_ < kResamplePixelsPerFrame) return nullptr;
    ExactSlot* slot = FreeSlot(e.composed, 8);
    if (!slot) return nullptr;
    resampleBudget_ -= static_cast<long>(w) * h;
    // The pieces as the renderer lays them out: each sampled at its pixels' centres.
    exactImage_.width = w;
    exactImage_.height = h;
    exactImage_.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    // The flat middle must match the pieces around it: with a baked source it takes the tint's
    // colour, otherwise white, which the tinting pass below colours along with the rest.
    const uint32_t fill = baked ? (0xFF000000u | (t & 0xFFFFFFu)) : 0xFFFFFFFFu;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const int dx0 = layout.dx[c], dx1 = std::min(w, layout.dx[c + 1]), dy0 = layout.dy[r], dy1 = std::min(h, layout.dy[r + 1]);
            const int sx0 = layout.sx[c], sw = layout.sx[c + 1] - sx0, sy0 = layout.sy[r], sh = layout.sy[r + 1] - sy0;
            // Skips empty pieces, which also keeps the divisions below from dividing by zero.
            // Those use the piece's full size rather than the part clipped to w and h, so a piece
            // that is cut off is not squeezed.
            if (dx1 <= dx0 || dy1 <= dy0 || sw <= 0 || sh <= 0) continue;
            const bool flat = layout.fillMiddle && r == 1 && c == 1;
            // Stepped as SDL steps a scaled copy (16.16 fixed point from the middle of the first
            // pixel), so the look is the one its pieces give.
            const uint32_t incx = (static_cast<uint32_t>(sw) << 16) / static_cast<uint32_t>(layout.dx[c + 1] - dx0);
            const uint32_t incy = (static_cast<uint32_t>(sh) << 16) / static_cast<uint32_t>(layout.dy[r + 1] - dy0);
            // Half a step in is the middle of the first pixel. Ten source pixels over twenty give
            // a step of 0.5, so positions 0.25, 0.75 and 1.25 read pixels 0, 0 and 1.
            uint32_t posy = incy / 2;
            for (int y = dy0; y < dy1; ++y, posy += incy) {
                const int sy = std::min(in.height - 1, sy0 + static_cast<int>(posy >> 16));
                uint32_t* out = exactImage_.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
                uint32_t posx = incx / 2;
                for (int x = dx0; x < dx1; ++x, posx += incx) {
                    const int sx = std::min(in.width - 1, sx0 + static_cast<int>(posx >> 16));
                    out[x] = flat ? fill : in.At(sx, sy);
                }
            }
        }
    }
    // The tint (its opacity alone when the source has its colour), as the pieces are drawn with it.
    const uint32_t ta = t >> 24, tr = baked ? 255 : (t >> 16) & 255, tg = baked ? 255 : (t >> 8) & 255, tb = baked ? 255 : t & 255;
    // The four values combine to 255 only if each is 255, so an untinted opaque picture skips the
    // pass.
    if ((ta & tr & tg & tb) != 255) {
        for (uint32_t& p : exactImage_.pixels) {
            const uint32_t a = ((p >> 24) * ta + 127) / 255, r = (((p >> 16) & 255) * tr + 127) / 255;
            const uint32_t g = (((p >> 8) & 255) * tg + 127) / 255, b = ((p & 255) * tb + 127) / 255;
            p = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    // Unlike Exact, the texture starts at this copy's own size, and a larger copy in the same slot
    // makes a new one.
    if (!FillSlot(*slot, exactImage_, w, h)) return nullptr;
    ++composedMade_;
    slot->key = key;
    slot->used = frame_;
    return &slot->level;
}

// Returns the source picture the nine pieces are cut from, for a corner size and a colour. `baked`
// tells the caller whether the colour is already in it or still has to be applied. The pointer
// leads into e.pieces, so it holds only until a later call for the same name adds or drops a copy.
// Null means the texture could not be made.
const PieceSource* SpriteTextures::Pieces(std::string_view name, float cornerPx, Color tint, bool& baked) {
    Entry& e = EntryFor(name);
    // Corner sizes in steps of about a fifth, so a growing button repaints only now and then.
    int corner = std::max(2, static_cast<int>(std::lround(std::exp2(std::ceil(std::log2(std::max(cornerPx, 2.0f)) * 4) / 4))));
    // The steps are powers of two with quarter exponents: corners of 20 and 22 both become 23. The
    // upper limit is 508.
    corner = std::min(corner, kMaxSide / 2 - 4);
    // Opacity is left out of the copy, so a fading button keeps using the same one and the draw
    // has to apply its alpha.
    tint.a = 1;
    uint32_t key = software_ ? Pack(tint) : 0xFFFFFFFFu;
    // A colour is baked into a copy only once it has held for a few frames: a colour tween would
    // otherwise paint a new copy every frame. Until then the white copy is tinted as it is drawn.
    const bool steady = Steady(e.pieceAsked, (static_cast<uint64_t>(corner) << 32) | key, kSteadyPieceFrames + 1);
    // A colour that has not held long enough still uses its baked copy if one exists from before;
    // only a missing one falls back to white.
    if (key != 0xFFFFFFFFu && !steady) {
        bool have = false;
        for (auto& p : e.pieces) have = have || (p.corner == corner && p.tint == key);
        if (!have) key = 0xFFFFFFFFu;
    }
    baked = key != 0xFFFFFFFFu;
    for (auto& p : e.pieces) {
        if (p.corner == corner && p.tint == key) {
            p.used = frame_;
            return &p.source;
        }
    }
    // Each picture keeps at most 12 copies, and the one unused for longest makes room, along with
    // both its textures.
    if (e.pieces.size() >= 12) {
        auto oldest = std::min_element(e.pieces.begin(), e.pieces.end(), [](auto& a, auto& b) { return a.used < b.used; });
        SDL_DestroyTexture(oldest->source.texture);
        if (oldest->source.stretched) SDL_DestroyTexture(oldest->source.stretched);
        e.pieces.erase(oldest);
    }
    PieceSource p;
    painter_.PieceSourceSize(name, corner, p.width, p.height);
    PictureImage image;
    painter_.Paint(name, p.width, p.height, image);
    ++painted_;
    if (key != 0xFFFFFFFFu) {
        const uint32_t tr = (key >> 16) & 255, tg = (key >> 8) & 255, tb = key & 255;
        for (uint32_t& px : image.pixels) {
            const uint32_t r = (((px >> 16) & 255) * tr + 127) / 255, g = (((px >> 8) & 255) * tg + 127) / 255;
            const uint32_t b = ((px & 255) * tb + 127) / 255;
            // Alpha is kept as painted, only the colour is multiplied.
            px = (px & 0xFF000000u) | (r << 16) | (g << 8) | b;
        }
    }
    p.texture = Upload(image);
    if (!p.texture) return nullptr;
    if (software_) {
        // Software mode keeps a second texture, to be destroyed along with the first, and the
        // pixels that ComposedPieces reads.
        p.stretched = Upload(image);
        p.pixels = std::move(image);
    }
    p.insets = painter_.PieceInsets(name, p.width, p.height);
    e.pieces.push_back({corner, key, p, frame_});
    return &e.pieces.back().source;
}

// Paints a picture ahead of its first draw. A draw size of 0 makes Pick use the nominal size and
// leave a picture that is already painted alone. Interface pictures made of pieces are skipped, as
// their corner size and tint are not known here.
void SpriteTextures::Warm(const DrawPicture& picture, bool ui) {
    if (picture.name.empty()) return;
    if (ui && LookOf(picture.name).layout != PictureLayout::Picture) return;
    Pick(picture, ui, 0, 0);
}

}  // namespace engine::sdl
