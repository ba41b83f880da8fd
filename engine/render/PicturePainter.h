#pragma once
// Where pictures come from. The engine only knows a picture by its name (see Sprite); the game's
// content paints the pixels of a name at any size, and the host hands that painter to its backend.
// A backend asks the painter once per picture and size and keeps the result (as textures).
//
//   PictureLook look = painter.LookOf("pill_button");    // how it covers a rectangle
//   PictureImage image;
//   painter.Paint("pill_button", 96, 48, image);          // its pixels at 96 × 48
//
// Looks other than Picture are drawn from a small piece source (PieceSourceSize, PieceInsets):
// a Panel as nine pieces whose corners keep their size, a Pill as three pieces with round ends.
#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

// Straight (not premultiplied) alpha, one 0xAARRGGBB word per pixel, rows from the top.
struct PictureImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

// How a picture covers the rectangle it is drawn in.
enum class PictureLayout {
    Picture,  // stretched over the whole rectangle
    Panel,    // nine pieces: corners keep their size (`border` canvas units), edges and middle stretch
    Pill,     // three pieces: half-round ends as tall as the rectangle, the middle stretches
    Flat,     // one flat colour (the item's): a dimming layer, a wipe panel
};

struct PictureLook {
    PictureLayout layout = PictureLayout::Picture;
    float border = 0;    // Panel: corner size in canvas units
    bool known = false;  // false: the name has no painting of its own (a fallback is drawn)
};

// The piece borders of a Panel or Pill source, in its pixels.
struct PictureInsets {
    int left = 0, right = 0, top = 0, bottom = 0;
};

class PicturePainter {
public:
    virtual ~PicturePainter() = default;

    virtual PictureLook LookOf(std::string_view name) const = 0;
    // Paints `name` at `width` × `height` pixels (each at least 1) into `out`. Pictures fill the
    // image; Panel and Pill looks paint their piece source. False when the name is unknown and a
    // fallback was painted.
    virtual bool Paint(std::string_view name, int width, int height, PictureImage& out) const = 0;
    // Paints only rows [first, last) of the same picture into `out` (sized and cleared when `first`
    // is 0), so that a large picture can be painted over several frames; those rows come out as
    // Paint's. A painter that cannot paint part of a picture paints all of it at the first rows.
    virtual bool PaintRows(std::string_view name, int width, int height, int first, int last, PictureImage& out) const {
        (void)last;
        if (first > 0 && out.width == width && out.height == height) return LookOf(name).known;
        return Paint(name, width, height, out);
    }
    // The source size a Panel or Pill look is painted at for corners of `cornerPixels`, and where
    // its pieces are cut at that size.
    virtual void PieceSourceSize(std::string_view name, int cornerPixels, int& width, int& height) const = 0;
    virtual PictureInsets PieceInsets(std::string_view name, int width, int height) const = 0;

    // A backdrop is a picture whose colour depends on the row alone and runs on past its top and
    // bottom edges, laid as a tint over the frame's clear colour: a backend may fill it in bands
    // instead of copying a screen of pixels. `BackdropTint` gives its straight RGBA (0..1) at
    // height `v` (0 top, 1 bottom).
    virtual bool IsBackdrop(std::string_view name) const {
        (void)name;
        return false;
    }
    virtual void BackdropTint(std::string_view name, float v, float rgba[4]) const {
        (void)name;
        (void)v;
        rgba[0] = rgba[1] = rgba[2] = rgba[3] = 1;
    }
};

}  // namespace engine
