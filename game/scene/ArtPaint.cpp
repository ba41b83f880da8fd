/*
 * Paints a named picture into packed pixels from signed-distance shapes. A name becomes a Kind,
 * first by the exact table and then by words inside it; PaintRows runs that Kind's Paint function
 * on a Painter, one band of rows at a time, and ToImage writes the band out. Shape functions give
 * a distance, paints give a colour, and Fill blends them in call order, so later shapes cover
 * earlier ones. Painters on one thread share a float buffer, so one must be finished before the
 * next is made.
 */
#include "game/scene/ArtPaint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/base/Math.h"
#include "game/scene/Art.h"

namespace hop::art {

namespace {

constexpr float kPi = 3.14159265f;

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

// Splits 0xRRGGBB into channels from 0 to 1: 0x2A2438 gives 42/255, 36/255 and 56/255, about
// 0.165, 0.141 and 0.220.
constexpr Rgba Hex(unsigned rgb, float a = 1) {
    return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, a};
}

// Blends alpha along with the colour. t is not limited here, so callers pass 0 to 1, as VGrad does
// through Clamp01.
Rgba Mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
float Len(float x, float y) { return std::sqrt(x * x + y * y); }

// ---- Signed distances (negative inside), in shape units, y down. ----

float Circle(float x, float y, float cx, float cy, float r) { return Len(x - cx, y - cy) - r; }

float Ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    // A close approximation that is exact on the axes; plenty for one pixel of coverage ramp.
    float px = (x - cx) / rx, py = (y - cy) / ry;
    // k0 is 1 on the outline, and dividing by k1 turns the ratio back into a length. With rx 7, a
    // point 9 to the right has k0 = 9/7 and k1 = 9/49, which gives a distance of 2.
    float k0 = Len(px, py);
    float k1 = Len(px / rx, py / ry);
    // At the centre k1 is 0 and the division below would fail; the shorter radius is the true
    // depth there.
    if (k1 <= 1e-6f) return -std::min(rx, ry);
    return k0 * (k0 - 1.0f) / k1;
}

float RoundBox(float x, float y, float x0, float y0, float x1, float y1, float r) {
    float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    float hx = (x1 - x0) * 0.5f, hy = (y1 - y0) * 0.5f;
    // A radius larger than half the shorter side is cut down to it, so asking for too much gives
    // clean half-round ends. PaintPill relies on this: at height 100 it asks for 50, the half side
    // is 49.5, and 49.5 is used.
    r = std::min(r, std::min(hx, hy));
    // qx and qy measure how far the point lies past the straight part of each side. Both positive
    // means a corner, where the length of (qx, qy) counts; otherwise the larger one alone gives
    // the distance to the nearest side.
    float qx = std::fabs(x - cx) - hx + r, qy = std::fabs(y - cy) - hy + r;
    return Len(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

// A stroke from a to b with round ends.
float Segment(float x, float y, float ax, float ay, float bx, float by, float r) {
    float px = x - ax, py = y - ay, ex = bx - ax, ey = by - ay;
    float ee = ex * ex + ey * ey;
    // Limiting t to 0..1 picks the nearest point on the stroke and gives the round ends. Equal end
    // points have no direction, so t is 0 and the stroke becomes a disc.
    float t = ee > 0 ? Clamp01((px * ex + py * ey) / ee) : 0;
    return Len(px - ex * t, py - ey * t) - r;
}

struct P {
    float x, y;
};

// Distance to a closed polygon of N corners, negative inside. It keeps the smallest squared
// distance over the edges and takes a single root at the end. The direction of the corners does
// not matter, but neighbouring corners must differ, because each edge's squared length is a
// divisor.
template <size_t N>
float Polygon(float x, float y, const std::array<P, N>& v) {
    float d = (x - v[0].x) * (x - v[0].x) + (y - v[0].y) * (y - v[0].y);
    float s = 1;
    // j trails i by one and starts at the last corner, so the edge that closes the shape is
    // covered as well.
    for (size_t i = 0, j = N - 1; i < N; j = i, ++i) {
        float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
        float wx = x - v[i].x, wy = y - v[i].y;
        float t = Clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
        float bx = wx - ex * t, by = wy - ey * t;
        d = std::min(d, bx * bx + by * by);
        bool c1 = y >= v[i].y, c2 = y < v[j].y, c3 = ex * wy > ey * wx;
        // The sign flips for each edge crossed by a horizontal ray from the point; an odd number
        // of crossings leaves it negative, which means inside.
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// A stroke along the circle (cx, cy, R) from angle a0 over `sweep` degrees (0 right, 90 down),
// with round ends.
float Arc(float x, float y, float cx, float cy, float R, float a0, float sweep, float halfWidth) {
    // Angles follow the y-down picture: 0 is right, 90 down, -90 up. Adding 720 keeps the fmod
    // argument positive for the start angles used here. For the restart arrow (start -40, sweep
    // 290) a point straight up gives 670 mod 360 = 310, past the sweep, so it lies in the gap.
    float t = engine::Atan2(y - cy, x - cx) * 180.0f / kPi;
    float rel = std::fmod(t - a0 + 720.0f, 360.0f);
    if (rel <= sweep) return std::fabs(Len(x - cx, y - cy) - R) - halfWidth;
    // In the gap the nearest part of the stroke is one of its two ends, so the distance to both
    // end points is taken; this is what rounds them.
    float e0 = a0 * kPi / 180.0f, e1 = (a0 + sweep) * kPi / 180.0f;
    float d0 = Len(x - (cx + R * engine::Cos(e0)), y - (cy + R * engine::Sin(e0)));
    float d1 = Len(x - (cx + R * engine::Cos(e1)), y - (cy + R * engine::Sin(e1)));
    return std::min(d0, d1) - halfWidth;
}

// A five-pointed star's corners, worked out once per shape rather than once per pixel (twenty
// turns of the engine's sine each).
std::array<P, 10> StarCorners(float cx, float cy, float r, float inner) {
    std::array<P, 10> v{};
    for (int i = 0; i < 10; ++i) {
        // Starts at -90, straight up with y down, and turns 36 degrees a corner. Even corners lie
        // at r and odd ones at r * inner: for r 10 and inner 0.28 the notches are 2.8 from the
        // centre.
        float a = (-90.0f + 36.0f * static_cast<float>(i)) * kPi / 180.0f;
        float rr = i % 2 == 0 ? r : r * inner;
        v[static_cast<size_t>(i)] = {cx + rr * engine::Cos(a), cy + rr * engine::Sin(a)};
    }
    return v;
}

// ---- Paints: the colour at a point, straight alpha. ----

struct Solid {
    Rgba c;
    Rgba operator()(float, float) const { return c; }
};

// Vertical blend from c0 at y0 to c1 at y1.
struct VGrad {
    // y0 and y1 must differ, since their difference is a divisor. Above and below the pair the end
    // colours continue flat, so a shape may reach past the gradient.
    float y0;
    Rgba c0;
    float y1;
    Rgba c1;
    Rgba operator()(float, float y) const { return Mix(c0, c1, Clamp01((y - y0) / (y1 - y0))); }
};

struct Box {
    float x0, y0, x1, y1;
};

// A half-open range: `first` is painted, `last` is not, so neighbouring bands meet without
// overlap.
struct Rows {
    int first, last;
};

// An image being painted: premultiplied floats, composed "over". Shapes are given in shape units,
// which the current frame maps to design units (offset + scale); the design rectangle covers the
// whole image.
class Painter {
public:
    // Paints only the rows [rows.first, rows.last) of the picture: a picture is painted a band of
    // rows at a time, each band running every shape again over its rows alone, so a large picture
    // needs a band's floats rather than its whole size's (and every pixel composes the same shapes
    // in the same order either way).
    Painter(Rows rows, int w, int h, float designW, float designH)
        : w_(w), r0_(rows.first), r1_(rows.last), sx_(designW / static_cast<float>(w)), sy_(designH / static_cast<float>(h)),
          px_(Band(static_cast<size_t>(w) * static_cast<size_t>(rows.last - rows.first) * 4)) {}

    // Sets how later shapes are placed: design = shape * scale + offset. It replaces the previous
    // frame instead of adding to it, and shapes already painted stay where they are.
    void SetFrame(float ox, float oy, float scale) {
        ox_ = ox;
        oy_ = oy;
        s_ = scale;
    }
    // The mean of the horizontal and vertical pixel sizes, so the edge ramp stays sensible when a
    // picture is stretched. With 100 design units over 200 pixels it is 0.5, and about 0.64 in a
    // frame scaled by 0.78.
    float pixel() const { return 0.5f * (sx_ + sy_) / s_; }  // one pixel in shape units
    int width() const { return w_; }
    // The pixel column whose centre is at shape x (identity frame).
    int Column(float x) const { return std::clamp(static_cast<int>((x * s_ + ox_) / sx_), 0, w_ - 1); }
    // Inverse of Column for pixel centres: feeding the result back gives the same column, which is
    // how PaintHills finds its precomputed heights again.
    float ColumnX(int column) const { return ((static_cast<float>(column) + 0.5f) * sx_ - ox_) / s_; }

    // Covers the shape with one pixel of ramp, or with `soft` shape units of ramp when given.
    // One loop for every shape, called through plain function pointers: a loop per shape would
    // be copied into the program for each of the many shapes (the web build's size).
    template <class Sdf, class Paint>
    void Fill(Box b, Sdf sdf, Paint paint, float soft = 0) {
        // The two small functions without captures cast the erased pointers back to the real
        // types. The shape and paint are this call's own parameters, so the pointers stay valid
        // until FillWith returns, and it does not keep them.
        FillWith(b, [](const void* f, float x, float y) { return (*static_cast<const Sdf*>(f))(x, y); }, &sdf,
                 [](const void* f, float x, float y) { return (*static_cast<const Paint*>(f))(x, y); }, &paint, soft);
    }

    // Blends one shape into the band. The box only limits which pixels are tested, so it must
    // enclose the visible shape: a part lying outside is cut off, while a generous box merely
    // costs time.
    void FillWith(Box b, float (*sdf)(const void*, float, float), const void* sdfOf, Rgba (*paint)(const void*, float, float),
                  const void* paintOf, float soft) {
        const float ramp = soft > 0 ? soft : pixel();
        // Widens the box by the ramp and one more pixel on each side, so a box drawn tight around
        // a shape does not cut its faded edge.
        const float grow = ramp + pixel();
        int x0 = std::max(0, static_cast<int>(std::floor(((b.x0 - grow) * s_ + ox_) / sx_)));
        int x1 = std::min(w_, static_cast<int>(std::ceil(((b.x1 + grow) * s_ + ox_) / sx_)) + 1);
        // Vertical limits are those of the band, not of the picture. A shape wholly outside the
        // band gets an empty range and the loop does not run.
        int y0 = std::max(r0_, static_cast<int>(std::floor(((b.y0 - grow) * s_ + oy_) / sy_)));
        int y1 = std::min(r1_, static_cast<int>(std::ceil(((b.y1 + grow) * s_ + oy_) / sy_)) + 1);
        for (int py = y0; py < y1; ++py) {
            // Sampling at pixel centres, hence the half, gives the same coordinates whichever band
            // a row falls in, so bands leave no seam.
            const float y = ((static_cast<float>(py) + 0.5f) * sy_ - oy_) / s_;
            // The buffer starts at the band's first row, so r0_ is taken off here and added back
            // in ToImage.
            float* row = &px_[(static_cast<size_t>(py - r0_) * static_cast<size_t>(w_)) * 4];
            for (int px = x0; px < x1; ++px) {
                const float x = ((static_cast<float>(px) + 0.5f) * sx_ - ox_) / s_;
                const float d = sdf(sdfOf, x, y);
                // Coverage is one half exactly on the edge, full half a ramp inside and zero half
                // a ramp outside. With the shadow's ramp of 14 the fade runs from 7 units inside
                // to 7 outside.
                float cov = soft > 0 ? Clamp01(0.5f - d / ramp) : Clamp01(0.5f - d / ramp);
                // Eases both ends of a soft ramp so that no line shows where the fade begins:
                // coverage 0.25 becomes 0.0625 * 2.5, about 0.156.
                if (soft > 0) cov = cov * cov * (3 - 2 * cov);
                if (cov <= 0) continue;
                const Rgba c = paint(paintOf, x, y);
                // From here the colour is multiplied by its alpha, as the stored floats are.
                // Half-transparent white over opaque black gives 0.5 + 0 * 0.5 in each channel and
                // alpha 0.5 + 1 * 0.5 = 1.
                const float a = c.a * cov;
                float* o = row + static_cast<size_t>(px) * 4;
                const float k = 1 - a;
                o[0] = c.r * a + o[0] * k;
                o[1] = c.g * a + o[1] * k;
                o[2] = c.b * a + o[2] * k;
                o[3] = a + o[3] * k;
            }
        }
    }

    // Writes the painted rows into `out`, which is already the picture's size (and clear).
    void ToImage(Image& out) const {
        // Index of the band's first pixel in the whole picture, since the buffer counts from the
        // band's own start.
        const size_t first = static_cast<size_t>(r0_) * static_cast<size_t>(w_);
        const size_t count = static_cast<size_t>(r1_ - r0_) * static_cast<size_t>(w_);
        for (size_t i = 0; i < count; ++i) {
            const float* p = &px_[i * 4];
            const float a = Clamp01(p[3]);
            uint32_t A = static_cast<uint32_t>(std::lround(a * 255));
            // Pixels that round to no alpha are left as they are in `out`. This also keeps the
            // division by `a` below away from zero, and it is why the target rows must be clear
            // beforehand.
            if (A == 0) continue;
            // Divides the alpha out again, because the picture holds straight alpha: a stored 0.25
            // under alpha 0.5 is a channel of 0.5 and is written as 128. The packed order is
            // alpha, red, green, blue from the top byte.
            auto ch = [a](float v) { return static_cast<uint32_t>(std::lround(Clamp01(v / a) * 255)); };
            out.pixels[first + i] = (A << 24) | (ch(p[0]) << 16) | (ch(p[1]) << 8) | ch(p[2]);
        }
    }

private:
    // The band's floats, cleared: one buffer per thread, kept from picture to picture.
    static std::vector<float>& Band(size_t floats) {
        // assign clears the floats but keeps the capacity, so later bands seldom allocate. A
        // Painter holds a reference to this buffer, so making a second Painter on the same thread
        // wipes and resizes the first one's pixels.
        thread_local std::vector<float> band;
        band.assign(floats, 0.0f);
        return band;
    }

    int w_, r0_, r1_;
    float sx_, sy_;
    float ox_ = 0, oy_ = 0, s_ = 1;
    std::vector<float>& px_;
};

// ---- Lettering: a rounded stroke alphabet for the few words painted into pictures. ----

struct Glyph {
    // Width of the letter without the gap after it, in letter units; Lettering scales it and adds
    // the gap.
    float advance;
    void (*draw)(Painter&, float x, float y, float unit, float hw, Rgba c);
};

// The end points are in letter units and are scaled by u, but hw is already in shape units.
// Scaling hw here as well would thicken the strokes twice.
void Seg(Painter& p, float ox, float oy, float u, float hw, Rgba c, float ax, float ay, float bx, float by) {
    const float x0 = ox + ax * u, y0 = oy + ay * u, x1 = ox + bx * u, y1 = oy + by * u;
    p.Fill({std::min(x0, x1) - hw, std::min(y0, y1) - hw, std::max(x0, x1) + hw, std::max(y0, y1) + hw},
           [=](float x, float y) { return Segment(x, y, x0, y0, x1, y1, hw); }, Solid{c});
}

// Like Seg, for part of a circle. The box covers the full circle, because working out the swept
// part would save little.
void Bow(Painter& p, float ox, float oy, float u, float hw, Rgba c, float cx, float cy, float R, float a0, float sweep) {
    const float X = ox + cx * u, Y = oy + cy * u, r = R * u;
    p.Fill({X - r - hw, Y - r - hw, X + r + hw, Y + r + hw},
           [=](float x, float y) { return Arc(x, y, X, Y, r, a0, sweep, hw); }, Solid{c});
}

// Letters sit in a box 14 units tall; (x, y) is its top-left corner.
const Glyph* GlyphFor(char ch) {
    static const Glyph B{9.5f, [](Painter& p, float x, float y, float u, float hw, Rgba c) {
                             Seg(p, x, y, u, hw, c, 0, 0, 0, 14);
                             Seg(p, x, y, u, hw, c, 0, 0, 5, 0);
                             Seg(p, x, y, u, hw, c, 0, 7, 5.5f, 7);
                             Seg(p, x, y, u, hw, c, 0, 14, 5.5f, 14);
                             Bow(p, x, y, u, hw, c, 5, 3.5f, 3.5f, -90, 180);
                             Bow(p, x, y, u, hw, c, 5.5f, 10.5f, 3.5f, -90, 180);
                         }};
    static const Glyph E{8, [](Painter& p, float x, float y, float u, float hw, Rgba c) {
                             Seg(p, x, y, u, hw, c, 0, 0, 0, 14);
                             Seg(p, x, y, u, hw, c, 0, 0, 8, 0);
                             Seg(p, x, y, u, hw, c, 0, 7, 6.5f, 7);
                             Seg(p, x, y, u, hw, c, 0, 14, 8, 14);
                         }};
    static const Glyph S{9.2f, [](Painter& p, float x, float y, float u, float hw, Rgba c) {
                             // The upper bow runs from its lowest point around the left and over
                             // the top; the lower one starts at its own top and goes around the
                             // right. They nearly coincide in the middle, at 7.2 and 6.8, so the
                             // strokes merge into one letter.
                             Bow(p, x, y, u, hw, c, 4.6f, 3.6f, 3.6f, 90, 245);
                             Bow(p, x, y, u, hw, c, 4.6f, 10.4f, 3.6f, 270, 245);
                         }};
    static const Glyph T{10, [](Painter& p, float x, float y, float u, float hw, Rgba c) {
                             Seg(p, x, y, u, hw, c, 0, 0, 10, 0);
                             Seg(p, x, y, u, hw, c, 5, 0, 5, 14);
                         }};
    static const Glyph L{8, [](Painter& p, float x, float y, float u, float hw, Rgba c) {
                             Seg(p, x, y, u, hw, c, 0, 0, 0, 14);
                             Seg(p, x, y, u, hw, c, 0, 14, 8, 14);
                         }};
    static const Glyph A{10, [](Painter& p, float x, float y, float u, float hw, Rgba c) {
                             Seg(p, x, y, u, hw, c, 0, 14, 5, 0);
                             Seg(p, x, y, u, hw, c, 5, 0, 10, 14);
                             Seg(p, x, y, u, hw, c, 2, 9, 8, 9);
                         }};
    switch (ch) {
        case 'B': return &B;
        case 'E': return &E;
        case 'S': return &S;
        case 'T': return &T;
        case 'L': return &L;
        case 'A': return &A;
        // Only the letters of BEST and LAST exist. Lettering passes over any other character
        // without leaving a space, so a new word needs its letters added here first.
        default: return nullptr;
    }
}

// Paints `word` centred on (cx, cy) with capitals `capHeight` tall.
void Lettering(Painter& p, std::string_view word, float cx, float cy, float capHeight, Rgba c) {
    // Letter units become shape units through u, and the stroke thickness follows it. BEST at
    // height 26 has u about 1.857 and a width of 36.7 for letters plus 9.6 for gaps, together
    // about 86 units, so centred on 80 it starts near 37.
    const float u = capHeight / 14.0f, gap = 3.2f, hw = 1.55f * u;
    float width = 0;
    // A gap is added only between letters; one after the last would push the word off centre to
    // the left.
    for (size_t i = 0; i < word.size(); ++i)
        if (const Glyph* g = GlyphFor(word[i])) width += g->advance + (i + 1 < word.size() ? gap : 0);
    float x = cx - width * u * 0.5f;
    const float y = cy - capHeight * 0.5f;
    for (char ch : word) {
        if (const Glyph* g = GlyphFor(ch)) {
            g->draw(p, x, y, u, hw, c);
            x += (g->advance + gap) * u;
        }
    }
}

// ---- The pictures. Each paints in its own design units (y down). ----

constexpr Rgba kInk = Hex(0x2A2438);
constexpr Rgba kWhite = Hex(0xFFFFFF);

// The darker slab reaches down to 97 and the lit face over it only to 86, which leaves an 11-unit
// lip along the bottom. The drawing order matters: the slab first, then the face, the highlight
// and the rivets.
void PaintPlatform(Painter& p) {  // 200 x 100
    p.Fill({3, 3, 197, 97}, [](float x, float y) { return RoundBox(x, y, 3, 3, 197, 97, 18); }, Solid{Hex(0xC4B39B)});
    p.Fill({3, 3, 197, 86}, [](float x, float y) { return RoundBox(x, y, 3, 3, 197, 86, 18); },
           VGrad{3, Hex(0xFFFBF3), 86, Hex(0xE7DAC6)});
    p.Fill({10, 8, 190, 21}, [](float x, float y) { return RoundBox(x, y, 10, 8, 190, 21, 6.5f); }, Solid{Hex(0xFFFFFF, 0.7f)});
    // Two rivets give the slab a made, solid feel.
    for (float cx : {24.0f, 176.0f})
        p.Fill({cx - 6, 48, cx + 6, 60}, [cx](float x, float y) { return Circle(x, y, cx, 54, 5); }, Solid{Hex(0xD3C4AE)});
}

// Facets go from back to front over a dark outline. Taking 2.5 from the outline's distance grows
// it by that much and rounds its corners, which leaves a rim around the lighter facets.
void PaintDiamond(Painter& p) {  // 100 x 100
    static const std::array<P, 5> outline{{{50, 95}, {4, 39}, {23, 11}, {77, 11}, {96, 39}}};
    p.Fill({0, 6, 100, 100}, [](float x, float y) { return Polygon(x, y, outline) - 2.5f; }, Solid{Hex(0x1B8FC4)});
    static const std::array<P, 3> pavilion{{{6, 40}, {94, 40}, {50, 92}}};
    p.Fill({4, 38, 96, 94}, [](float x, float y) { return Polygon(x, y, pavilion); }, Solid{Hex(0x2EC0EE)});
    static const std::array<P, 3> keel{{{31, 40}, {69, 40}, {50, 92}}};
    p.Fill({29, 38, 71, 94}, [](float x, float y) { return Polygon(x, y, keel); }, Solid{Hex(0x5FD9FA)});
    static const std::array<P, 4> crown{{{24, 13}, {76, 13}, {94, 39}, {6, 39}}};
    p.Fill({4, 11, 96, 41}, [](float x, float y) { return Polygon(x, y, crown); }, Solid{Hex(0x8DEEFF)});
    static const std::array<P, 4> table{{{37, 13}, {63, 13}, {69, 39}, {31, 39}}};
    p.Fill({29, 11, 71, 41}, [](float x, float y) { return Polygon(x, y, table); }, Solid{Hex(0xCDFAFF)});
    // The star's corners are worked out when the shape is made, not once for each pixel tested.
    p.Fill({20, 16, 44, 40}, [v = StarCorners(31, 27, 10, 0.28f)](float x, float y) { return Polygon(x, y, v); }, Solid{kWhite});
}

void PaintBody(Painter& p) {  // 100 x 100
    auto body = [](float x, float y) { return RoundBox(x, y, 2, 2, 98, 98, 20); };
    p.Fill({2, 2, 98, 98}, body, VGrad{2, Hex(0xFFD85E), 98, Hex(0xFFAE3C)});
    // max keeps the part common to both shapes: the body's own outline below y = 86. The shade
    // therefore follows the rounded bottom corners.
    p.Fill({2, 80, 98, 98}, [body](float x, float y) { return std::max(body(x, y), 86 - y); }, Solid{Hex(0xEE8E2C, 0.75f)});
    p.Fill({12, 8, 50, 18}, [](float x, float y) { return RoundBox(x, y, 12, 8, 50, 18, 5); }, Solid{Hex(0xFFFFFF, 0.5f)});
    p.Fill({54, 8, 64, 18}, [](float x, float y) { return Circle(x, y, 59, 13, 5); }, Solid{Hex(0xFFFFFF, 0.5f)});
}

void PaintShadow(Painter& p) {  // 100 x 100, a soft blot; the renderer's colour sets its strength
    // The box's edge is at 14 and the ramp is 14 wide, so the blot fades out 7 units beyond it, at
    // 7 and 93, and does not touch the border of the picture.
    p.Fill({6, 6, 94, 94}, [](float x, float y) { return RoundBox(x, y, 14, 14, 86, 86, 22); }, Solid{Hex(0x000000)}, 14);
}

void PaintShadowAt(Painter& p) {  // the character's shadow, a little down and right
    p.Fill({6, 6, 112, 112}, [](float x, float y) { return RoundBox(x, y, 10, 10, 108, 108, 20); }, Solid{Hex(0x000000, 0.22f)}, 10);
}

// One spike in the 100 x 100 square whose top is at `top`, pointing right (+x).
void PaintSpikeAt(Painter& p, float top) {
    // The blade is a triangle from the left edge to a point at x 97, 50 below `top`. Its upper and
    // lower corners stay 3 units inside the square, so spikes one above the other keep apart.
    const std::array<P, 3> blade{{{0, top + 3}, {97, top + 50}, {0, top + 97}}};
    p.Fill({0, top, 100, top + 100}, [&blade](float x, float y) { return Polygon(x, y, blade) - 1.5f; }, Solid{Hex(0xF4F6FA)});
    const std::array<P, 3> lower{{{0, top + 50}, {97, top + 50}, {0, top + 97}}};
    p.Fill({0, top + 48, 100, top + 100},
           [&blade, &lower](float x, float y) { return std::max(Polygon(x, y, lower) - 1.5f, -Polygon(x, y, blade) - 60); },
           Solid{Hex(0xB5BECC)});
    // The plate starts at x = -6, outside the picture, so its rounded left corners are cut off and
    // the side against the wall is straight.
    p.Fill({0, top, 14, top + 100}, [top](float x, float y) { return RoundBox(x, y, -6, top, 12, top + 100, 3); },
           Solid{Hex(0x8A94A6)});
    p.Fill({0, top, 14, top + 100}, [top](float x, float y) { return RoundBox(x, y, 4, top + 46, 9, top + 54, 2.5f); },
           Solid{Hex(0xC9D0DB)});
}

void PaintSpike(Painter& p) { PaintSpikeAt(p, 0); }  // 100 x 100

// 100 x 100n: n spikes one above the other, the higher drawn over the lower as in the row.
void PaintSpikeStrip(Painter& p, int n) {
    for (int k = n - 1; k >= 0; --k) PaintSpikeAt(p, 100.0f * static_cast<float>(k));
}

// The tip is painted before the plate, so the plate hides its flat upper side. The shaded plate
// ends at 55 and the bright face at 50, which leaves a 5-unit lip.
void PaintMarker(Painter& p, bool best) {  // 160 x 70
    const Rgba face = best ? Hex(0xFFCC33) : Hex(0xFFFFFF);
    const Rgba shade = best ? Hex(0xE0A200) : Hex(0xCBD3DF);
    const Rgba ink = best ? Hex(0x6B4300) : Hex(0x3F4D63);
    static const std::array<P, 3> tip{{{66, 48}, {94, 48}, {80, 66}}};
    p.Fill({60, 44, 100, 70}, [](float x, float y) { return Polygon(x, y, tip) - 1.5f; }, Solid{shade});
    p.Fill({3, 3, 157, 55}, [](float x, float y) { return RoundBox(x, y, 3, 3, 157, 55, 16); }, Solid{shade});
    p.Fill({3, 3, 157, 50}, [](float x, float y) { return RoundBox(x, y, 3, 3, 157, 50, 16); }, Solid{face});
    Lettering(p, best ? "BEST" : "LAST", 80, 27, 26, ink);
}

// Eyes sit at (33, y) and (67, y) on the body; masks leave them visible.
void PaintFace(Painter& p, int which) {  // 100 x 100, drawn over the body
    if (which == 0) {  // normal
        for (float cx : {33.0f, 67.0f}) {
            p.Fill({cx - 8, 34, cx + 8, 54}, [cx](float x, float y) { return Ellipse(x, y, cx, 44, 7, 9); }, Solid{kInk});
            p.Fill({cx - 1, 37, cx + 6, 44}, [cx](float x, float y) { return Circle(x, y, cx + 2.5f, 40.5f, 2.6f); }, Solid{kWhite});
        }
        // From 25 over 130 degrees the arc passes 90, straight down, so the ends turn up and the
        // mouth smiles.
        p.Fill({30, 58, 70, 74}, [](float x, float y) { return Arc(x, y, 50, 54, 15, 25, 130, 3.2f); }, Solid{kInk});
        for (float cx : {20.0f, 80.0f})
            p.Fill({cx - 8, 52, cx + 8, 68}, [cx](float x, float y) { return Circle(x, y, cx, 60, 6.5f); }, Solid{Hex(0xFF6F6F, 0.45f)});
    } else if (which == 1) {  // sad
        for (float cx : {33.0f, 67.0f}) {
            p.Fill({cx - 8, 38, cx + 8, 56}, [cx](float x, float y) { return Ellipse(x, y, cx, 47, 6.5f, 7.5f); }, Solid{kInk});
            p.Fill({cx - 1, 40, cx + 5, 46}, [cx](float x, float y) { return Circle(x, y, cx + 2, 43.5f, 2.0f); }, Solid{kWhite});
        }
        p.Fill({20, 28, 44, 40}, [](float x, float y) { return Segment(x, y, 24, 37, 40, 31, 2.4f); }, Solid{kInk});
        p.Fill({56, 28, 80, 40}, [](float x, float y) { return Segment(x, y, 60, 31, 76, 37, 2.4f); }, Solid{kInk});
        // From 215 over 110 degrees the arc passes 270, straight up: the top of a circle centred
        // below the mouth, which reads as a frown.
        p.Fill({34, 62, 66, 74}, [](float x, float y) { return Arc(x, y, 50, 80, 14, 215, 110, 3.2f); }, Solid{kInk});
        // min joins the drop and its thin tail into one shape, so the tear has one even colour
        // without a seam.
        p.Fill({20, 54, 32, 70}, [](float x, float y) { return std::min(Circle(x, y, 26, 64, 4.2f), Segment(x, y, 26, 56, 26, 62, 1.2f)); },
               Solid{Hex(0x7FD3FF)});
    } else {  // falling
        for (float cx : {33.0f, 67.0f}) {
            // Three discs, each over the last: a dark rim, the white of the eye and a pupil set 4
            // units above the middle, so the face looks up.
            p.Fill({cx - 13, 30, cx + 13, 56}, [cx](float x, float y) { return Circle(x, y, cx, 43, 11); }, Solid{kInk});
            p.Fill({cx - 11, 32, cx + 11, 54}, [cx](float x, float y) { return Circle(x, y, cx, 43, 8.8f); }, Solid{kWhite});
            p.Fill({cx - 6, 33, cx + 6, 45}, [cx](float x, float y) { return Circle(x, y, cx, 39, 4.4f); }, Solid{kInk});
        }
        p.Fill({24, 22, 42, 32}, [](float x, float y) { return Arc(x, y, 33, 32, 8, 215, 110, 2.2f); }, Solid{kInk});
        p.Fill({58, 22, 76, 32}, [](float x, float y) { return Arc(x, y, 67, 32, 8, 215, 110, 2.2f); }, Solid{kInk});
        p.Fill({42, 60, 58, 80}, [](float x, float y) { return Ellipse(x, y, 50, 70, 6.5f, 8.5f); }, Solid{kInk});
        // The tongue is the part common to the mouth and a disc at its lower end, so it cannot
        // spill past the lips.
        p.Fill({45, 68, 55, 80}, [](float x, float y) { return std::max(Ellipse(x, y, 50, 70, 6.5f, 8.5f), Circle(x, y, 50, 80, 5.5f)); },
               Solid{Hex(0xFF7A8A)});
    }
}

// Masks are drawn 1.2 times the body's size around it: their pictures use body units (0..100
// across the body, y down from its top), so they line up with the faces.
void BodyFrame(Painter& p) {
    // Comes to 0.8333, and the offset below to 18.33: the body's 0 and 100 land at 18.33 and
    // 101.67 of 120. The picture thus shows body units from -22 to 122, and a mask has 22 units of
    // room on each side.
    const float k = 100.0f / 144.0f * 1.2f;  // design units (120 across) per body unit
    const float o = (120.0f - 100.0f * k) * 0.5f;
    p.SetFrame(o, o, k);
}

void PaintMaskCap(Painter& p) {
    BodyFrame(p);
    // A disc cut flat at y = 22 by max. The brim and band painted afterwards cover the cut.
    auto dome = [](float x, float y) { return std::max(Circle(x, y, 50, 40, 46), y - 22); };
    p.Fill({4, -8, 96, 22}, dome, VGrad{-8, Hex(0x3D8BF2), 22, Hex(0x215FC2)});
    p.Fill({60, 16, 120, 32}, [](float x, float y) { return Ellipse(x, y, 90, 24, 30, 7); }, Solid{Hex(0x1A4EA6)});
    p.Fill({2, 15, 98, 27}, [](float x, float y) { return RoundBox(x, y, 3, 16, 97, 26, 5); }, Solid{Hex(0x17458F)});
    p.Fill({44, -12, 56, -2}, [](float x, float y) { return Circle(x, y, 50, -6, 4.5f); }, Solid{Hex(0x17458F)});
    p.Fill({30, -2, 50, 16}, [v = StarCorners(40, 7, 8, 0.45f)](float x, float y) { return Polygon(x, y, v); }, Solid{kWhite});
}

void PaintMaskCrown(Painter& p) {
    BodyFrame(p);
    static const std::array<P, 7> points{{{14, 10}, {12, -12}, {31, 0}, {50, -19}, {69, 0}, {88, -12}, {86, 10}}};
    const Rgba gold0 = Hex(0xFFE066), gold1 = Hex(0xF2B705);
    // The spikes go first; the band over their lower part hides the polygon's base, and the pearls
    // then sit on the three tall tips at the same coordinates as the polygon's corners.
    p.Fill({8, -22, 92, 12}, [](float x, float y) { return Polygon(x, y, points) - 1.5f; }, VGrad{-20, gold0, 12, gold1});
    p.Fill({10, 4, 90, 24}, [](float x, float y) { return RoundBox(x, y, 11, 5, 89, 23, 5); }, VGrad{5, gold1, 23, Hex(0xD99A00)});
    for (auto [cx, cy, r] : std::array<std::array<float, 3>, 3>{{{12, -12, 4.2f}, {50, -19, 4.6f}, {88, -12, 4.2f}}})
        // Init-captures: clang 14 (the web build's) cannot capture a structured binding.
        p.Fill({cx - 6, cy - 6, cx + 6, cy + 6}, [cx = cx, cy = cy, r = r](float x, float y) { return Circle(x, y, cx, cy, r); },
               Solid{Hex(0xFFF1A8)});
    const Rgba jewels[3] = {Hex(0x3E8EDE), Hex(0xE84855), Hex(0x3CCB7F)};
    const float jx[3] = {29, 50, 71};
    for (int i = 0; i < 3; ++i) {
        // The middle jewel is a little larger than its neighbours.
        const float cx = jx[i], r = i == 1 ? 5.5f : 4.5f;
        p.Fill({cx - 7, 7, cx + 7, 21}, [=](float x, float y) { return Circle(x, y, cx, 14, r); }, Solid{jewels[i]});
        p.Fill({cx - 3, 9, cx + 1, 14}, [=](float x, float y) { return Circle(x, y, cx - 1.5f, 12, 1.5f); }, Solid{Hex(0xFFFFFF, 0.8f)});
    }
}

void PaintMaskNinja(Painter& p) {
    BodyFrame(p);
    // Taking the maximum with a negated distance cuts that shape out: the slot from 32 to 56 is
    // left open. PaintFace centres its eyes between 43 and 47, so they show through in all three
    // faces.
    auto hood = [](float x, float y) { return std::max(RoundBox(x, y, -5, -5, 105, 105, 26), -RoundBox(x, y, 9, 32, 91, 56, 11)); };
    p.Fill({-6, -6, 106, 106}, hood, VGrad{-5, Hex(0x353852), 105, Hex(0x1C1D2B)});
    // Built from the hood's own distance, so the red stripe, from y 16 to 26, ends exactly at the
    // hood's outline.
    auto band = [hood](float x, float y) { return std::max(hood(x, y), std::fabs(y - 21) - 5); };
    p.Fill({-6, 14, 106, 28}, band, Solid{Hex(0xE63946)});
    p.Fill({100, 10, 124, 30}, [](float x, float y) { return Segment(x, y, 103, 20, 120, 12, 3.6f); }, Solid{Hex(0xE63946)});
    p.Fill({100, 16, 124, 42}, [](float x, float y) { return Segment(x, y, 103, 23, 117, 37, 3.6f); }, Solid{Hex(0xC92A37)});
    p.Fill({96, 14, 110, 30}, [](float x, float y) { return Circle(x, y, 103, 21, 5.5f); }, Solid{Hex(0xC92A37)});
}

void PaintMaskPirate(Painter& p) {
    BodyFrame(p);
    auto cloth = [](float x, float y) { return RoundBox(x, y, -3, -9, 103, 24, 20); };
    p.Fill({-4, -10, 104, 25}, cloth, VGrad{-9, Hex(0xE63B4B), 24, Hex(0xB51F30)});
    // The rows start at 14 and at 4 with a step of 20, so the dots of one sit halfway between
    // those of the other.
    for (float cy : {-2.0f, 12.0f})
        for (float cx = cy < 0 ? 14.0f : 4.0f; cx < 100; cx += 20) {
            // Combined with the cloth's outline, so dots near the rim are trimmed instead of
            // hanging over it.
            auto dot = [cx, cy, cloth](float x, float y) { return std::max(Circle(x, y, cx, cy, 3.2f), cloth(x, y)); };
            p.Fill({cx - 5, cy - 5, cx + 5, cy + 5}, dot, Solid{Hex(0xFFFFFF, 0.9f)});
        }
    p.Fill({-20, 8, 4, 50}, [](float x, float y) { return Segment(x, y, -2, 18, -14, 40, 4.5f); }, Solid{Hex(0xB51F30)});
    p.Fill({-20, 8, 4, 50}, [](float x, float y) { return Segment(x, y, 0, 20, -6, 46, 4.0f); }, Solid{Hex(0xC92A3A)});
    p.Fill({-12, 8, 8, 30}, [](float x, float y) { return Circle(x, y, -2, 18, 7); }, Solid{Hex(0xD12F40)});
    p.Fill({10, 14, 104, 60}, [](float x, float y) { return Segment(x, y, 14, 22, 100, 56, 2.2f); }, Solid{Hex(0x141414)});
    // Centred on (67, 44), the place of the right eye in the normal face.
    p.Fill({52, 30, 82, 58}, [](float x, float y) { return Ellipse(x, y, 67, 44, 13, 12); }, Solid{Hex(0x141414)});
}

void PaintMaskViking(Painter& p) {
    BodyFrame(p);
    const Rgba horn0 = Hex(0xFFF4DC), horn1 = Hex(0xD8C7A0);
    for (int side = 0; side < 2; ++side) {
        auto horn = [=](float x, float y) {
            const float hx = side == 0 ? x : 100 - x;  // the right horn mirrors the left one
            // A disc with a second disc cut out leaves a crescent, and hx - 20 ends it at x 20.
            // The horns are painted before the dome and the band, which cover their roots.
            return std::max(std::max(Circle(hx, y, 14, 2, 26), -Circle(hx, y, 22, -8, 24)), hx - 20);
        };
        p.Fill({side == 0 ? -22.0f : 80.0f, -30, side == 0 ? 20.0f : 122.0f, 26}, horn, VGrad{-28, horn0, 24, horn1});
    }
    auto dome = [](float x, float y) { return std::max(Circle(x, y, 50, 32, 50), y - 20); };
    p.Fill({0, -18, 100, 20}, dome, VGrad{-18, Hex(0xD3DAE4), 20, Hex(0x8F9BAD)});
    // The nose strip is limited to the dome's disc, so its top follows the helmet's curve.
    p.Fill({44, -18, 56, 18}, [](float x, float y) { return std::max(RoundBox(x, y, 45.5f, -20, 54.5f, 18, 4), Circle(x, y, 50, 32, 50)); },
           Solid{Hex(0x7A8597)});
    p.Fill({-3, 12, 103, 28}, [](float x, float y) { return RoundBox(x, y, -3, 13, 103, 27, 6); }, Solid{Hex(0x737E90)});
    // Steps of 21 from 8 give five rivets, the last at 92, evenly placed about the middle at 50.
    for (float cx = 8; cx < 100; cx += 21)
        p.Fill({cx - 4, 16, cx + 4, 24}, [cx](float x, float y) { return Circle(x, y, cx, 20, 2.6f); }, Solid{Hex(0xDCE1E8)});
}

void PaintMaskWizard(Painter& p) {
    BodyFrame(p);
    // The brim lies under the hat, whose base at y 19 hides the middle of the ellipse.
    p.Fill({-14, 10, 114, 30}, [](float x, float y) { return Ellipse(x, y, 50, 20, 62, 8.5f); }, Solid{Hex(0x4E2379)});
    static const std::array<P, 4> cone{{{17, 19}, {83, 19}, {60, -12}, {44, -22}}};
    auto hat = [](float x, float y) { return Polygon(x, y, cone) - 1.5f; };
    p.Fill({14, -24, 86, 21}, hat, VGrad{-22, Hex(0x8A4FC6), 19, Hex(0x5E2C91)});
    // The ribbon is the slice of the hat from y 8.5 to 16.5, so it narrows with the cone.
    p.Fill({14, 6, 86, 21}, [hat](float x, float y) { return std::max(hat(x, y), std::fabs(y - 12.5f) - 4); }, Solid{Hex(0xF6C945)});
    p.Fill({32, -4, 48, 10}, [v = StarCorners(40, 2, 6.5f, 0.45f)](float x, float y) { return Polygon(x, y, v); }, Solid{Hex(0xFFE066)});
    p.Fill({52, -14, 66, 0}, [v = StarCorners(58, -7, 4.5f, 0.45f)](float x, float y) { return Polygon(x, y, v); }, Solid{Hex(0xFFE066)});
    p.Fill({38, -26, 50, -14}, [](float x, float y) { return Circle(x, y, 44, -21, 3.5f); }, Solid{Hex(0xFFE066)});
}

void PaintMaskRobot(Painter& p) {
    BodyFrame(p);
    const Rgba steel = Hex(0xA9B4C4), dark = Hex(0x6A778B);
    for (float x0 : {-14.0f, 98.0f}) {
        p.Fill({x0, 30, x0 + 16, 60}, [x0](float x, float y) { return RoundBox(x, y, x0, 31, x0 + 16, 59, 4); }, Solid{steel});
        p.Fill({x0 + 3, 39, x0 + 13, 51}, [x0](float x, float y) { return Circle(x, y, x0 + 8, 45, 3.2f); }, Solid{Hex(0xE3E8EF)});
    }
    p.Fill({48, -20, 52, -4}, [](float x, float y) { return Segment(x, y, 50, -6, 50, -16, 2.2f); }, Solid{dark});
    p.Fill({43, -28, 57, -14}, [](float x, float y) { return Circle(x, y, 50, -20, 5.5f); }, Solid{Hex(0xEF476F)});
    p.Fill({45, -25, 51, -19}, [](float x, float y) { return Circle(x, y, 48, -22, 1.8f); }, Solid{Hex(0xFFFFFF, 0.8f)});
    p.Fill({5, -7, 95, 13}, [](float x, float y) { return RoundBox(x, y, 6, -6, 94, 12, 6); }, VGrad{-6, Hex(0xC5CEDA), 12, steel});
    for (float cx : {16.0f, 84.0f})
        p.Fill({cx - 4, -1, cx + 4, 7}, [cx](float x, float y) { return Circle(x, y, cx, 3, 2.4f); }, Solid{dark});
    // An alpha of 0.38 lets the eyes show through the visor.
    p.Fill({7, 31, 93, 57}, [](float x, float y) { return RoundBox(x, y, 8, 32, 92, 56, 10); }, Solid{Hex(0x58E1FF, 0.38f)});
    // The absolute distance minus 1.8 turns the filled box into an outline 3.6 units thick,
    // centred on the visor's edge.
    p.Fill({5, 29, 95, 59}, [](float x, float y) { return std::fabs(RoundBox(x, y, 8, 32, 92, 56, 10)) - 1.8f; }, Solid{dark});
    p.Fill({33, 63, 67, 79}, [](float x, float y) { return RoundBox(x, y, 34, 64, 66, 78, 4); }, Solid{dark});
    for (float cx : {42.0f, 50.0f, 58.0f})
        p.Fill({cx - 2, 66, cx + 2, 76}, [cx](float x, float y) { return Segment(x, y, cx, 67.5f, cx, 74.5f, 1.3f); }, Solid{Hex(0xC5CEDA)});
}

void PaintLock(Painter& p) {  // 100 x 100
    p.Fill({18, 10, 82, 56}, [](float x, float y) {
        // The arc goes from the left over the top to the right, and the legs start at its ends, x
        // 28 and 72, which is 50 minus and plus the radius 22. One min makes a single shape, so
        // the gradient runs across it unbroken.
        return std::min(Arc(x, y, 50, 38, 22, 180, 180, 7), std::min(Segment(x, y, 28, 38, 28, 54, 7), Segment(x, y, 72, 38, 72, 54, 7)));
    }, VGrad{10, Hex(0xE1E6EE), 56, Hex(0x9AA5B6)});
    // Painted after the shackle, so the body covers the lower ends of the legs.
    p.Fill({14, 44, 86, 96}, [](float x, float y) { return RoundBox(x, y, 14, 46, 86, 95, 13); }, VGrad{46, Hex(0xFFD85E), 95, Hex(0xF0A53A)});
    p.Fill({20, 50, 80, 58}, [](float x, float y) { return RoundBox(x, y, 22, 51, 78, 56, 2.5f); }, Solid{Hex(0xFFFFFF, 0.45f)});
    static const std::array<P, 4> slot{{{46.5f, 68}, {53.5f, 68}, {56, 84}, {44, 84}}};
    p.Fill({40, 56, 60, 86}, [](float x, float y) { return std::min(Circle(x, y, 50, 66, 7), Polygon(x, y, slot) - 0.5f); }, Solid{Hex(0x6B4300)});
}

void PaintHeart(Painter& p) {  // 100 x 100
    static const std::array<P, 3> tip{{{11, 44}, {89, 44}, {50, 90}}};
    auto heart = [](float x, float y) {
        // Two discs make the lobes and a triangle grown by 4 the point. Joined by min they take
        // one gradient, where separate fills would overlap with visible edges.
        return std::min(std::min(Circle(x, y, 31, 34, 21), Circle(x, y, 69, 34, 21)), Polygon(x, y, tip) - 4);
    };
    p.Fill({6, 8, 94, 96}, heart, VGrad{10, Hex(0xFF6B81), 92, Hex(0xE0344F)});
    p.Fill({18, 20, 40, 42}, [](float x, float y) { return Ellipse(x, y, 29, 30, 7, 5); }, Solid{Hex(0xFFFFFF, 0.6f)});
}

void PaintArrow(Painter& p, bool right) {  // 100 x 100, a chevron
    auto chevron = [right](float x, float y) {
        // The right arrow reflects the point about x = 50 and uses the left arrow's strokes, so
        // the two stay exact mirror images.
        const float X = right ? 100 - x : x;
        return std::min(Segment(X, y, 60, 22, 34, 50, 9), Segment(X, y, 34, 50, 60, 78, 9));
    };
    p.Fill({18, 8, 82, 92}, chevron, Solid{kWhite});
}

void PaintPlay(Painter& p) {  // 100 x 100: the "watch a video" sign
    p.Fill({6, 16, 94, 84}, [](float x, float y) { return RoundBox(x, y, 6, 18, 94, 82, 16); }, Solid{kWhite});
    static const std::array<P, 3> tri{{{40, 34}, {66, 50}, {40, 66}}};
    p.Fill({36, 30, 70, 70}, [](float x, float y) { return Polygon(x, y, tri) - 2.5f; }, Solid{Hex(0x3D4A5C)});
}

void PaintRestart(Painter& p) {  // 100 x 100: a round arrow
    // The stroke runs from -40 to 250 degrees and leaves a gap around the top. It begins near (71,
    // 34), where the triangle painted next sits as the arrow's head.
    p.Fill({12, 12, 88, 88}, [](float x, float y) { return Arc(x, y, 50, 52, 28, -40, 290, 7); }, Solid{kWhite});
    static const std::array<P, 3> head{{{60, 10}, {86, 28}, {58, 40}}};
    p.Fill({54, 6, 90, 44}, [](float x, float y) { return Polygon(x, y, head) - 2; }, Solid{kWhite});
}

void PaintStar(Painter& p) {  // 100 x 100
    p.Fill({0, 0, 100, 100}, [v = StarCorners(50, 53, 46, 0.48f)](float x, float y) { return Polygon(x, y, v) - 3; }, VGrad{4, Hex(0xFFE680), 96, Hex(0xF5B700)});
}

void PaintCircle(Painter& p) {  // 100 x 100
    p.Fill({0, 0, 100, 100}, [](float x, float y) { return Circle(x, y, 50, 50, 48.5f); }, Solid{kWhite});
}

void PaintBokeh(Painter& p) {  // 100 x 100: a soft round light for the parallax layer
    // Three faint layers add up: a soft disc, a ring along its rim and a small glint. Where disc
    // and ring are both full the alpha is 1 - 0.84 * 0.86, about 0.28, so the rim is brighter than
    // the 0.16 inside.
    p.Fill({0, 0, 100, 100}, [](float x, float y) { return Circle(x, y, 50, 50, 44); }, Solid{Hex(0xFFFFFF, 0.16f)}, 5);
    p.Fill({0, 0, 100, 100}, [](float x, float y) { return std::fabs(Circle(x, y, 50, 50, 41)) - 2.2f; }, Solid{Hex(0xFFFFFF, 0.14f)}, 2);
    p.Fill({20, 20, 50, 50}, [](float x, float y) { return Circle(x, y, 36, 35, 9); }, Solid{Hex(0xFFFFFF, 0.12f)}, 6);
}

// w x 100: rolling hills that join end to end (whole waves across the width). `near` hills are
// lower and bumpier than the far ones.
void PaintHills(Painter& p, float w, bool near) {
    // Gives the ridge's y at x, where a smaller value is higher up. The multiples of t are whole
    // numbers, so x = 0 and x = w get the same height; a fraction there would leave a step where
    // two pictures join.
    auto ridge = [w, near](float x) {
        const float t = x / w * 2 * kPi;
        if (near) return 40 + 11 * engine::Sin(2 * t + 0.9f) + 6 * engine::Sin(3 * t + 2.2f) + 2.5f * engine::Sin(5 * t + 0.3f);
        return 36 + 16 * engine::Sin(t + 0.6f) + 6 * engine::Sin(2 * t + 1.9f) + 2.5f * engine::Sin(3 * t + 0.4f);
    };
    // Distance to the ridge, measured vertically and corrected by its slope; the ridge is worked
    // out once per pixel column.
    std::vector<float> height(static_cast<size_t>(p.width())), norm(static_cast<size_t>(p.width()));
    for (int c = 0; c < p.width(); ++c) {
        // The slope is the difference over one design unit around the column. The factor 1 /
        // sqrt(1 + slope²) turns a vertical distance into one across the edge: on a slope of 1,
        // ten units down count as about 7.07.
        const float x = p.ColumnX(c), h = 0.5f, slope = (ridge(x + h) - ridge(x - h)) / (2 * h);
        height[static_cast<size_t>(c)] = ridge(x);
        norm[static_cast<size_t>(c)] = 1.0f / std::sqrt(1 + slope * slope);
    }
    // Negative below the ridge, so the hill fills down to the bottom of the picture. The reference
    // captures are sound because Fill finishes before the two vectors go out of scope.
    p.Fill({0, 0, w, 100}, [&](float x, float y) {
        const auto c = static_cast<size_t>(p.Column(x));
        return (height[c] - y) * norm[c];
    }, VGrad{15, Hex(0xFFFFFF, 0.26f), 90, Hex(0xFFFFFF, 0.13f)});
}

void PaintBackdrop(Painter& p) {  // 100 x 100
    // A constant distance far below zero gives full coverage everywhere, so the fill has no
    // softened edge at the border. The colour comes from the public BackdropTint, which keeps the
    // formula in one place.
    p.Fill({0, 0, 100, 100}, [](float, float) { return -1000.0f; }, [](float, float y) {
        float c[4];
        BackdropTint(y / 100.0f, c);
        return Rgba{c[0], c[1], c[2], c[3]};
    });
}

void PaintRoundButton(Painter& p) {  // 100 x 100, a round button with a lower lip
    // The two discs share their top at y 1.5, but the lower one ends at 98.5 and the upper one at
    // 92.5. The 6-unit difference is the darker lip along the bottom.
    p.Fill({0, 0, 100, 100}, [](float x, float y) { return Circle(x, y, 50, 50, 48.5f); }, Solid{Hex(0xC8D0DC)});
    p.Fill({0, 0, 100, 100}, [](float x, float y) { return Circle(x, y, 50, 47, 45.5f); }, VGrad{2, kWhite, 92, Hex(0xEEF1F6)});
}

void PaintDominoMask(Painter& p) {  // 100 x 100: the shop's sign, a masquerade mask
    static const std::array<P, 8> outline{{{6, 40}, {22, 28}, {42, 30}, {50, 36}, {58, 30}, {78, 28}, {94, 40}, {50, 74}}};
    auto mask = [](float x, float y) {
        // The body joins a rounded box with the pointed outline; the eyes and a notch for the nose
        // are then cut out. Those places stay transparent, so whatever lies behind the icon shows
        // through them.
        const float body = std::min(RoundBox(x, y, 6, 30, 94, 66, 18), Polygon(x, y, outline) - 2);
        const float eyes = std::min(Ellipse(x, y, 31, 46, 10, 7), Ellipse(x, y, 69, 46, 10, 7));
        return std::max(std::max(body, -eyes), -(Ellipse(x, y, 50, 72, 9, 8)));
    };
    p.Fill({4, 24, 96, 72}, mask, Solid{kWhite});
}

void PaintPodium(Painter& p) {  // 100 x 100
    p.Fill({6, 44, 36, 90}, [](float x, float y) { return RoundBox(x, y, 7, 46, 35, 90, 5); }, Solid{kWhite});
    p.Fill({34, 22, 66, 90}, [](float x, float y) { return RoundBox(x, y, 36, 24, 64, 90, 5); }, Solid{kWhite});
    p.Fill({64, 58, 94, 90}, [](float x, float y) { return RoundBox(x, y, 65, 60, 93, 90, 5); }, Solid{kWhite});
    // In gold and painted last, since a white star would vanish on the white middle block.
    p.Fill({40, 28, 60, 50}, [v = StarCorners(50, 40, 9, 0.45f)](float x, float y) { return Polygon(x, y, v); }, Solid{Hex(0xF5B700)});
}

void PaintCalendar(Painter& p) {  // 100 x 100: a day's page, a staircase on it
    auto page = [](float x, float y) {
        const float body = RoundBox(x, y, 12, 22, 88, 90, 10);
        const float inside = RoundBox(x, y, 20, 40, 80, 82, 5);
        // Cuts the inner box out of the page, which leaves a frame and, from y 22 to 40, a solid
        // heading.
        return std::max(body, -inside);
    };
    p.Fill({10, 20, 90, 92}, page, Solid{kWhite});
    for (float rx : {34.0f, 66.0f})
        p.Fill({rx - 8, 6, rx + 8, 34}, [rx](float x, float y) { return Segment(x, y, rx, 11, rx, 28, 5); }, Solid{kWhite});
    for (int i = 0; i < 3; ++i) {
        // The steps start at x 25, 42 and 59 and at y 68, 58 and 48. Each is 16 wide, so a
        // one-unit gap separates them as they climb to the right.
        const float x0 = 25 + 17 * static_cast<float>(i), y0 = 68 - 10 * static_cast<float>(i);
        p.Fill({x0 - 2, y0 - 2, x0 + 18, y0 + 10}, [=](float x, float y) { return RoundBox(x, y, x0, y0, x0 + 16, y0 + 8, 2.5f); },
               Solid{kWhite});
    }
}

void PaintNote(Painter& p) {  // 100 x 100: two beamed notes
    p.Fill({10, 56, 50, 92}, [](float x, float y) { return Ellipse(x, y, 30, 76, 14, 10.5f); }, Solid{kWhite});
    p.Fill({50, 48, 90, 84}, [](float x, float y) { return Ellipse(x, y, 70, 68, 14, 10.5f); }, Solid{kWhite});
    p.Fill({36, 14, 48, 80}, [](float x, float y) { return Segment(x, y, 42, 76, 42, 20, 4.5f); }, Solid{kWhite});
    p.Fill({76, 8, 88, 72}, [](float x, float y) { return Segment(x, y, 82, 68, 82, 12, 4.5f); }, Solid{kWhite});
    static const std::array<P, 4> beam{{{38, 16}, {86, 8}, {86, 22}, {38, 30}}};
    p.Fill({36, 6, 88, 32}, [](float x, float y) { return Polygon(x, y, beam) - 1; }, Solid{kWhite});
}

void PaintSpeaker(Painter& p) {  // 100 x 100
    static const std::array<P, 6> cone{{{10, 38}, {28, 38}, {52, 18}, {52, 82}, {28, 62}, {10, 62}}};
    p.Fill({6, 14, 56, 86}, [](float x, float y) { return Polygon(x, y, cone) - 3; }, Solid{kWhite});
    // Both waves have the centre (54, 50) and run from -50 to 50 degrees, through 0, so they open
    // to the right of the speaker.
    p.Fill({56, 30, 76, 70}, [](float x, float y) { return Arc(x, y, 54, 50, 16, -50, 100, 4.5f); }, Solid{kWhite});
    p.Fill({60, 14, 94, 86}, [](float x, float y) { return Arc(x, y, 54, 50, 32, -50, 100, 4.5f); }, Solid{kWhite});
}

void PaintStrike(Painter& p) {  // 100 x 100: crossed out
    // The white stroke is 9 units to each side and the red one over it 5.5, which leaves a
    // 3.5-unit white border that sets the bar off from the icon.
    p.Fill({4, 4, 96, 96}, [](float x, float y) { return Segment(x, y, 16, 16, 84, 84, 9); }, Solid{kWhite});
    p.Fill({4, 4, 96, 96}, [](float x, float y) { return Segment(x, y, 16, 16, 84, 84, 5.5f); }, Solid{Hex(0xE84855)});
}

void PaintPause(Painter& p) {  // 100 x 100
    for (float x0 : {24.0f, 58.0f})
        p.Fill({x0, 16, x0 + 18, 84}, [x0](float x, float y) { return RoundBox(x, y, x0, 18, x0 + 18, 82, 6); }, Solid{kWhite});
}

void PaintPlayArrow(Painter& p) {  // 100 x 100
    static const std::array<P, 3> tri{{{30, 18}, {82, 50}, {30, 82}}};
    p.Fill({20, 10, 90, 90}, [](float x, float y) { return Polygon(x, y, tri) - 5; }, Solid{kWhite});
}

void PaintCross(Painter& p) {  // 100 x 100
    p.Fill({10, 10, 90, 90}, [](float x, float y) {
        // One shape for both bars, so they meet without a seam in the middle.
        return std::min(Segment(x, y, 24, 24, 76, 76, 9), Segment(x, y, 76, 24, 24, 76, 9));
    }, Solid{kWhite});
}

void PaintHand(Painter& p) {  // 100 x 100: a finger tapping
    p.Fill({30, 2, 70, 30}, [](float x, float y) { return Arc(x, y, 50, 22, 16, 200, 140, 3); }, Solid{Hex(0xFFFFFF, 0.8f)});
    p.Fill({36, 8, 64, 22}, [](float x, float y) { return Arc(x, y, 50, 22, 8, 210, 120, 2.5f); }, Solid{Hex(0xFFFFFF, 0.8f)});
    auto hand = [](float x, float y) {
        const float finger = Segment(x, y, 50, 30, 50, 62, 8.5f);
        const float palm = RoundBox(x, y, 36, 54, 80, 96, 14);
        const float thumb = Segment(x, y, 36, 70, 26, 60, 7.5f);
        const float knuckles = std::min(Segment(x, y, 63, 56, 63, 64, 7.5f), Segment(x, y, 74, 60, 74, 68, 7));
        return std::min(std::min(finger, palm), std::min(thumb, knuckles));
    };
    // The same hand grown by 3 units is painted dark first; the white hand over it leaves an
    // outline of even thickness.
    p.Fill({14, 18, 90, 98}, [hand](float x, float y) { return hand(x, y) - 3; }, Solid{Hex(0x3D4A5C)});
    p.Fill({14, 18, 90, 98}, hand, Solid{kWhite});
}

// w x 60 (design): little steps and the arc of a hop over `slots` of them, dashed, with an arrow.
void PaintHopSign(Painter& p, float w, int slots) {
    // For a 200 by 120 picture w is 100. One slot gives a step of 60 and two give 30, so the last
    // block stands at x 68 both times and only its height differs, y 36 or 26.
    const float step = (w - 40) / static_cast<float>(slots);
    for (int i = 0; i <= slots; ++i) {
        if (slots == 2 && i == 1) continue;  // the long hop crosses a gap
        const float x0 = 8 + step * static_cast<float>(i), y0 = 46 - 10 * static_cast<float>(i);
        p.Fill({x0, y0, x0 + 26, y0 + 10}, [=](float x, float y) { return RoundBox(x, y, x0, y0, x0 + 26, y0 + 9, 3); },
               Solid{Hex(0xFFFFFF, 0.85f)});
    }
    // The hop starts and ends above the middle of a block: 21 is 8 plus half the block's 26, and
    // 38 is 8 units above the first block's top at 46.
    const float ax = 21, ay = 38, bx = 21 + step * static_cast<float>(slots), by = 38 - 10 * static_cast<float>(slots);
    // The apex stays a stroke's width inside the top of the picture, so the arc is drawn whole.
    const float lift = slots == 2 ? 22.0f : 19.0f;
    // A straight line with a parabola taken off it: 4t(1 - t) is 0 at both ends and 1 halfway, so
    // at t = 0.5 the curve is exactly `lift` above the line.
    auto at = [=](float t) { return P{ax + (bx - ax) * t, ay + (by - ay) * t - lift * 4 * t * (1 - t)}; };
    constexpr int kDashes = 7;
    for (int d = 0; d < kDashes; ++d) {
        // Of each seventh of the curve the part from 0.15 to 0.7 is drawn, so dashes and gaps are
        // 55 and 45 percent. A dash is a straight chord, short enough to look curved.
        const float t0 = (static_cast<float>(d) + 0.15f) / kDashes, t1 = (static_cast<float>(d) + 0.7f) / kDashes;
        const P a = at(t0), b = at(t1);
        p.Fill({std::min(a.x, b.x) - 4, std::min(a.y, b.y) - 4, std::max(a.x, b.x) + 4, std::max(a.y, b.y) + 4},
               [=](float x, float y) { return Segment(x, y, a.x, a.y, b.x, b.y, 2.8f); }, Solid{kWhite});
    }
    // The head points along the curve where it lands.
    const P end = at(1.0f), before = at(0.9f);
    // The direction comes from the last tenth of the curve. l is a divisor below and needs the two
    // points to differ, which they do while w is greater than 40.
    const float dx = end.x - before.x, dy = end.y - before.y, l = Len(dx, dy);
    const float ux = dx / l, uy = dy / l;
    // The tip lies 4 units beyond the landing point; the two back corners lie 9 behind it and 7 to
    // either side, using (-uy, ux) as the perpendicular.
    const std::array<P, 3> head{{{end.x + ux * 4, end.y + uy * 4}, {end.x - ux * 9 - uy * 7, end.y - uy * 9 + ux * 7},
                                 {end.x - ux * 9 + uy * 7, end.y - uy * 9 - ux * 7}}};
    p.Fill({end.x - 14, end.y - 14, end.x + 14, end.y + 14}, [head](float x, float y) { return Polygon(x, y, head) - 1; },
           Solid{kWhite});
}

void PaintCharacter(Painter& p) {  // 100 x 100: the plain character for the shop
    // Shrinks the body's 100 units to 78 and moves them to x 12 to 90 and y 10 to 88. The shadow,
    // body and face share this frame, so they stay aligned; the order puts each over the one
    // before.
    p.SetFrame(12, 10, 0.78f);
    PaintShadowAt(p);
    PaintBody(p);
    PaintFace(p, 0);
}

void PaintTile(Painter& p, float w, float h) {  // the look of a name without a painting
    // The corner is 22 percent of the shorter side, so a long tile keeps the same roundness as a
    // square one.
    const float r = std::min(w, h) * 0.22f;
    p.Fill({0, 0, w, h}, [=](float x, float y) { return RoundBox(x, y, 1, 1, w - 1, h - 1, r); }, Solid{kWhite});
    p.Fill({0, h * 0.8f, w, h}, [=](float x, float y) { return std::max(RoundBox(x, y, 1, 1, w - 1, h - 1, r), h * 0.86f - y); },
           Solid{Hex(0xDCE1E8)});
}

// Piece sources: a pill (ends of radius h/2 with a darker lower lip) and a panel (rounded corners).
void PaintPill(Painter& p, float w, float h) {
    // The half-unit inset keeps the softened edge inside the picture. The lighter pill painted
    // next ends at 0.88 of the height, so at height 100 the darker lip shows from 88 to 99.5.
    auto pill = [=](float x, float y) { return RoundBox(x, y, 0.5f, 0.5f, w - 0.5f, h - 0.5f, h * 0.5f); };
    p.Fill({0, 0, w, h}, pill, Solid{Hex(0xC8D0DC)});
    p.Fill({0, 0, w, h}, [=](float x, float y) { return RoundBox(x, y, 0.5f, 0.5f, w - 0.5f, h * 0.88f, h * 0.44f); },
           VGrad{0, kWhite, h, Hex(0xEEF1F6)});
}

// Flat white with corners of radius r and no lip, so its four corners look alike. The caller
// derives r from the picture's size, to agree with PieceInsets.
void PaintPanel(Painter& p, float w, float h, float r) {
    p.Fill({0, 0, w, h}, [=](float x, float y) { return RoundBox(x, y, 0.5f, 0.5f, w - 0.5f, h - 0.5f, r); }, Solid{kWhite});
}

bool Contains(std::string_view name, std::string_view word) { return name.find(word) != std::string_view::npos; }

// What a name is painted as. Several names may share one Kind, for example "diamond" and
// "ui_icon_diamond"; a new entry needs a case in PaintRows and a row in the tables below.
enum class Kind {
    Platform, Diamond, MarkerBest, MarkerLast, Body, Shadow, Spike, FaceNormal, FaceSad, FaceFalling,
    MaskCap, MaskCrown, MaskNinja, MaskPirate, MaskViking, MaskWizard, MaskRobot,
    Lock, Heart, ArrowLeft, ArrowRight, Play, Restart, Star, Circle, Bokeh, HillsFar, HillsNear, Backdrop,
    RoundButton, DominoMask, Podium, Calendar, Note, Speaker, Strike, Pause, PlayArrow, Cross, Hand, HopShort, HopLong, Character, SpikeStrip,
    Pill, Panel, Flat, Tile
};

// One table row, used for whole names in kExact and for fragments in kWords.
struct Named {
    std::string_view name;
    Kind kind;
};

// Exact names first; then words inside a name, so a new picture gets the nearest look.
constexpr Named kExact[] = {
    {"platform", Kind::Platform},       {"diamond", Kind::Diamond},         {"marker_best", Kind::MarkerBest},
    {"marker_last", Kind::MarkerLast},  {"body", Kind::Body},               {"shadow", Kind::Shadow},
    {"spike", Kind::Spike},             {"spike_strip", Kind::SpikeStrip},  {"face_normal", Kind::FaceNormal},  {"face_sad", Kind::FaceSad},
    {"face_falling", Kind::FaceFalling}, {"mask_cap", Kind::MaskCap},       {"mask_crown", Kind::MaskCrown},
    {"mask_ninja", Kind::MaskNinja},    {"mask_pirate", Kind::MaskPirate},  {"mask_viking", Kind::MaskViking},
    {"mask_wizard", Kind::MaskWizard},  {"mask_robot", Kind::MaskRobot},    {"lock", Kind::Lock},
    {"heart", Kind::Heart},             {"arrow_left", Kind::ArrowLeft},    {"arrow_right", Kind::ArrowRight},
    {"play", Kind::Play},               {"restart", Kind::Restart},         {"star", Kind::Star},
    {"circle", Kind::Circle},           {"parallax_blob", Kind::Bokeh},     {"hill_far", Kind::HillsFar},
    {"hill_near", Kind::HillsNear},     {"sky_backdrop", Kind::Backdrop},   {"ui_pill", Kind::Pill},
    {"ui_pill_wide", Kind::Pill},       {"ui_round", Kind::RoundButton},    {"ui_panel", Kind::Panel},
    {"ui_card", Kind::Panel},           {"ui_dim", Kind::Flat},             {"ui_wipe_panel", Kind::Flat},
    {"ui_lock", Kind::Lock},            {"ui_icon_diamond", Kind::Diamond}, {"ui_icon_life", Kind::Heart},
    {"ui_icon_video", Kind::Play},      {"ui_icon_restart", Kind::Restart}, {"ui_icon_mask", Kind::DominoMask},
    {"ui_icon_leaderboard", Kind::Podium}, {"ui_icon_daily", Kind::Calendar}, {"ui_icon_like", Kind::Star},    {"ui_icon_music", Kind::Note},
    {"ui_icon_sound", Kind::Speaker},   {"ui_icon_off", Kind::Strike},      {"ui_icon_pause", Kind::Pause},
    {"ui_icon_play", Kind::PlayArrow},  {"ui_icon_close", Kind::Cross},     {"ui_arrow_left", Kind::ArrowLeft},
    {"ui_arrow_right", Kind::ArrowRight}, {"ui_hand_tap", Kind::Hand},      {"ui_hop_short", Kind::HopShort},
    {"ui_hop_long", Kind::HopLong},     {"ui_character", Kind::Character},  {"pill", Kind::Pill},
    {"panel", Kind::Panel},
};

// The order decides, since the first fragment found anywhere in the name wins. "round_button"
// meets "round" before "button" and becomes a round button, while "play_button" meets "button"
// before "play" and becomes a pill. Put a specific word above the general one it may appear with.
constexpr Named kWords[] = {
    {"backdrop", Kind::Backdrop}, {"background", Kind::Backdrop}, {"parallax", Kind::Bokeh}, {"bokeh", Kind::Bokeh},
    {"hill", Kind::HillsFar},     {"layer", Kind::HillsFar},      {"loop", Kind::HillsFar},  {"dim", Kind::Flat},
    {"wipe", Kind::Flat},         {"round", Kind::RoundButton},   {"button", Kind::Pill},
    {"pill", Kind::Pill},         {"btn", Kind::Pill},            {"panel", Kind::Panel},    {"popup", Kind::Panel},
    {"frame", Kind::Panel},       {"card", Kind::Panel},          {"lock", Kind::Lock},      {"diamond", Kind::Diamond},
    {"gem", Kind::Diamond},       {"heart", Kind::Heart},         {"life", Kind::Heart},     {"left", Kind::ArrowLeft},
    {"prev", Kind::ArrowLeft},    {"right", Kind::ArrowRight},    {"next", Kind::ArrowRight}, {"video", Kind::Play},
    {"play", Kind::Play},         {"ad", Kind::Play},             {"restart", Kind::Restart}, {"retry", Kind::Restart},
    {"star", Kind::Star},         {"circle", Kind::Circle},       {"dot", Kind::Circle},     {"close", Kind::Cross},
    {"pause", Kind::Pause},       {"music", Kind::Note},          {"sound", Kind::Speaker},  {"mask", Kind::DominoMask},
    {"board", Kind::Podium},      {"hand", Kind::Hand},           {"character", Kind::Character},
};

// Matches whole names only. On a miss `kind` is left untouched, so a caller with an uninitialised
// variable must look at the result before reading it.
bool Find(std::string_view name, Kind& kind) {
    for (const Named& n : kExact)
        if (n.name == name) return kind = n.kind, true;
    return false;
}

Kind KindOf(std::string_view name) {
    Kind k;
    if (Find(name, k)) return k;
    for (const Named& n : kWords)
        if (Contains(name, n.name)) return n.kind;
    // No table knows the name, so a plain tile is painted and the picture is still visible.
    return Kind::Tile;
}

constexpr float kPanelBorder = 36;  // canvas units

}  // namespace

Look LookOf(std::string_view name) {
    Kind k;
    // `known` is true only for a name in kExact. "shop_card" is found through the word "card": it
    // gets the panel layout and border, but known stays false.
    const bool known = Find(name, k);
    if (!known) k = KindOf(name);
    Look look;
    look.known = known;
    if (k == Kind::Pill) look.layout = Layout::Pill;
    if (k == Kind::Flat) look.layout = Layout::Flat;
    if (k == Kind::Panel) {
        look.layout = Layout::Panel;
        look.border = kPanelBorder;
    }
    return look;
}

void PieceSourceSize(std::string_view name, int corner, int& width, int& height) {
    // Corners below 2 are raised to 2, so the source keeps some curve and its size stays positive.
    corner = std::max(corner, 2);
    const Look look = LookOf(name);
    if (look.layout == Layout::Pill) {
        // The 4 extra columns are the plain middle between the round ends. A corner of 24 gives a
        // pill of 52 by 48 and, in the other branch, a square of 52 by 52, which has a plain
        // middle both ways.
        width = 2 * corner + 4;
        height = 2 * corner;
    } else {
        width = height = 2 * corner + 4;
    }
}

Insets PieceInsets(std::string_view name, int width, int height) {
    const Look look = LookOf(name);
    if (look.layout == Layout::Pill) {
        // For the 52 by 48 pill this is min(24, 26) = 24, the corner that PieceSourceSize started
        // from. The ends take half the height each, so the last two insets stay 0.
        int c = std::min(height / 2, width / 2);
        return {c, c, 0, 0};
    }
    if (look.layout == Layout::Panel) {
        // Undoes PieceSourceSize: (52 - 4) / 2 gives 24 again. The same expression sets the radius
        // in PaintRows, so change the 4 in all of these places together. Sizes under 4 would go
        // negative and are held at 0.
        int c = std::max(0, (std::min(width, height) - 4) / 2);
        return {c, c, c, c};
    }
    return {};
}

// Goes through KindOf, so a name that merely contains "background" or "backdrop" can count too.
bool IsBackdrop(std::string_view name) { return KindOf(name) == Kind::Backdrop; }

// v runs from 0 at the top to 1 at the bottom, and values outside are limited to that range. The
// grey is 1 down to v 0.3, 0.92 at 0.65 and 0.84 at the bottom; alpha is 1 throughout. The same
// values reach the picture through PaintBackdrop.
void BackdropTint(float v, float c[4]) {
    // White (the background colour itself, once tinted) over the upper third, then a little darker
    // toward the bottom.
    const float t = Clamp01((Clamp01(v) - 0.3f) / 0.7f);
    const float g = 1.0f - 0.16f * t * t * (3 - 2 * t);
    c[0] = c[1] = c[2] = g;
    c[3] = 1;
}

namespace {

// Paints one band of a Kind into `out`, which must already have the picture's size. Each case
// makes a Painter with the design size its Paint function expects, runs it and writes the band
// out. Width and height must be at least 1, as the public PaintRows ensures, since the aspect
// divides by the height.
void PaintRows(Kind k, int width, int height, Rows rows, Image& out) {
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    // A design rectangle h units tall and as wide as the picture's proportions ask, so its shapes
    // are not stretched. The cases with fixed sizes, such as 200 by 100, do stretch when the
    // picture has other proportions.
    auto design = [&](float h) { return std::array<float, 2>{h * aspect, h}; };
    switch (k) {
        case Kind::Platform: {
            Painter p(rows, width, height, 200, 100);
            PaintPlatform(p);
            p.ToImage(out);
            break;
        }
        case Kind::MarkerBest:
        case Kind::MarkerLast: {
            Painter p(rows, width, height, 160, 70);
            PaintMarker(p, k == Kind::MarkerBest);
            p.ToImage(out);
            break;
        }
        case Kind::MaskCap: case Kind::MaskCrown: case Kind::MaskNinja: case Kind::MaskPirate:
        case Kind::MaskViking: case Kind::MaskWizard: case Kind::MaskRobot: {
            Painter p(rows, width, height, 120, 120);
            switch (k) {
                case Kind::MaskCap: PaintMaskCap(p); break;
                case Kind::MaskCrown: PaintMaskCrown(p); break;
                case Kind::MaskNinja: PaintMaskNinja(p); break;
                case Kind::MaskPirate: PaintMaskPirate(p); break;
                case Kind::MaskViking: PaintMaskViking(p); break;
                case Kind::MaskWizard: PaintMaskWizard(p); break;
                // Stands for the robot, the one mask Kind of the outer case labels not listed
                // above.
                default: PaintMaskRobot(p); break;
            }
            p.ToImage(out);
            break;
        }
        case Kind::HillsFar:
        case Kind::HillsNear: {
            auto d = design(100);
            Painter p(rows, width, height, d[0], d[1]);
            PaintHills(p, d[0], k == Kind::HillsNear);
            p.ToImage(out);
            break;
        }
        case Kind::SpikeStrip: {
            // 100 units for each spike, so every spike in the strip keeps the square that
            // PaintSpike uses.
            Painter p(rows, width, height, 100, 100 * static_cast<float>(kSpikeStripLength));
            PaintSpikeStrip(p, kSpikeStripLength);
            p.ToImage(out);
            break;
        }
        case Kind::HopShort:
        case Kind::HopLong: {
            auto d = design(60);
            Painter p(rows, width, height, d[0], d[1]);
            PaintHopSign(p, d[0], k == Kind::HopLong ? 2 : 1);
            p.ToImage(out);
            break;
        }
        case Kind::Flat: {
            Painter p(rows, width, height, 1, 1);
            // Full coverage right up to the border. Flat layers are plain white.
            p.Fill({0, 0, 1, 1}, [](float, float) { return -1000.0f; }, Solid{kWhite});
            p.ToImage(out);
            break;
        }
        case Kind::Pill: {
            // With the height in pixels as the design height, the width works out to the pixel
            // width: one design unit is one pixel, and the half-unit inset in PaintPill is half a
            // pixel.
            auto d = design(static_cast<float>(height));
            Painter p(rows, width, height, d[0], d[1]);
            PaintPill(p, d[0], d[1]);
            p.ToImage(out);
            break;
        }
        case Kind::Panel: {
            Painter p(rows, width, height, static_cast<float>(width), static_cast<float>(height));
            // The radius matches PieceInsets: a 52-pixel source gets 24. A larger radius here
            // would run the curve into the part that the insets treat as plain.
            PaintPanel(p, static_cast<float>(width), static_cast<float>(height), static_cast<float>(std::min(width, height) - 4) * 0.5f);
            p.ToImage(out);
            break;
        }
        case Kind::Tile: {
            auto d = design(100);
            Painter p(rows, width, height, d[0], d[1]);
            PaintTile(p, d[0], d[1]);
            p.ToImage(out);
            break;
        }
        // The remaining Kinds share a 100 by 100 design square. A Kind added to the enum without a
        // case below paints nothing and leaves its pixels clear.
        default: {
            Painter p(rows, width, height, 100, 100);
            switch (k) {
                case Kind::Diamond: PaintDiamond(p); break;
                case Kind::Body: PaintBody(p); break;
                case Kind::Shadow: PaintShadow(p); break;
                case Kind::Spike: PaintSpike(p); break;
                case Kind::FaceNormal: PaintFace(p, 0); break;
                case Kind::FaceSad: PaintFace(p, 1); break;
                case Kind::FaceFalling: PaintFace(p, 2); break;
                case Kind::Lock: PaintLock(p); break;
                case Kind::Heart: PaintHeart(p); break;
                case Kind::ArrowLeft: PaintArrow(p, false); break;
                case Kind::ArrowRight: PaintArrow(p, true); break;
                case Kind::Play: PaintPlay(p); break;
                case Kind::Restart: PaintRestart(p); break;
                case Kind::Star: PaintStar(p); break;
                case Kind::Circle: PaintCircle(p); break;
                case Kind::Bokeh: PaintBokeh(p); break;
                case Kind::Backdrop: PaintBackdrop(p); break;
                case Kind::RoundButton: PaintRoundButton(p); break;
                case Kind::DominoMask: PaintDominoMask(p); break;
                case Kind::Podium: PaintPodium(p); break;
                case Kind::Calendar: PaintCalendar(p); break;
                case Kind::Note: PaintNote(p); break;
                case Kind::Speaker: PaintSpeaker(p); break;
                case Kind::Strike: PaintStrike(p); break;
                case Kind::Pause: PaintPause(p); break;
                case Kind::PlayArrow: PaintPlayArrow(p); break;
                case Kind::Cross: PaintCross(p); break;
                case Kind::Hand: PaintHand(p); break;
                case Kind::Character: PaintCharacter(p); break;
                default: break;
            }
            p.ToImage(out);
            break;
        }
    }
}

// Rows a band holds: about a million floats.
constexpr size_t kBandFloats = size_t{1} << 20;

}  // namespace

// Paints rows `first` up to, not including, `last`, so a picture can be spread over several calls.
// Begin with first = 0, which sizes and clears `out`, then pass the same name, size and image for
// the following rows. The result tells whether the name is in the exact table; an unknown name is
// painted all the same, with its nearest look.
bool PaintRows(std::string_view name, int width, int height, int first, int last, Image& out) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    Kind k;
    const bool known = Find(name, k);
    if (!known) k = KindOf(name);
    // A later call with the right size skips this and keeps the rows already painted. A different
    // size clears the whole picture, even in the middle of a sequence.
    if (first <= 0 || out.width != width || out.height != height) {
        out.width = width;
        out.height = height;
        out.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    }
    first = std::clamp(first, 0, height);
    // A `last` below `first` is raised to it, so the range is empty and nothing is painted.
    last = std::clamp(last, first, height);
    // Width times four floats make a row, so a picture 1080 wide gets 1048576 / 4320 = 242 rows a
    // band. Beyond a width of 16384 the minimum of 16 rows applies, which keeps bands from
    // shrinking to nothing at the price of a larger buffer.
    const int band = static_cast<int>(std::max<size_t>(16, kBandFloats / (static_cast<size_t>(width) * 4)));
    for (int from = first; from < last; from += band) PaintRows(k, width, height, {from, std::min(last, from + band)}, out);
    return known;
}

// The whole picture in one call. The last row uses the same minimum as PaintRows, so a height of 0
// still paints its single row.
bool Paint(std::string_view name, int width, int height, Image& out) { return PaintRows(name, width, height, 0, std::max(height, 1), out); }

const std::vector<std::string_view>& KnownNames() {
    // Built once, on the first call, in table order. The views point at string literals, so they
    // stay valid for the whole run. The fragments in kWords are left out, as they are not names.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> v;
        for (const Named& n : kExact) v.push_back(n.name);
        return v;
    }();
    return names;
}

}  // namespace hop::art
