#pragma once
// The pixels of the game's pictures, painted in code from a sprite's name: anti-aliased shapes
// (signed distances, one pixel of coverage ramp) composed into an RGBA image. No backend code
// here, so every backend that shows the game paints the same pictures.
//
// Names and their looks follow scene/Art.h; a name this file does not know still gets a tidy
// picture (a rounded tile, or a pill or a panel when the name says so) and is reported as unknown.
#include <cstdint>
#include <string_view>
#include <vector>

namespace hop::art {

// Straight (not premultiplied) alpha, one 0xAARRGGBB word per pixel, rows from the top.
struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

// How a picture covers the rectangle it is drawn in.
enum class Layout {
    Picture,  // stretched over the whole rectangle
    Panel,    // nine pieces: corners keep their size (`border` canvas units), edges and middle stretch
    Pill,     // three pieces: half-round ends as tall as the rectangle, the middle stretches
    Flat,     // one flat colour (the image's): a dimming layer, a wipe panel
};

struct Look {
    Layout layout = Layout::Picture;
    float border = 0;   // Panel: corner size in canvas units
    bool known = false;  // false: the name has no painting of its own (a fallback is drawn)
};

Look LookOf(std::string_view name);

// Paints `name` at `width` × `height` pixels (each at least 1). Pictures fill the image; Panel and
// Pill looks paint their piece source, whose corners (Panel) or ends (Pill) take `Insets()` pixels.
// Returns false when the name is unknown and the fallback was painted.
bool Paint(std::string_view name, int width, int height, Image& out);

// The piece borders of a Panel or Pill source painted at that size, in its pixels.
struct Insets {
    int left = 0, right = 0, top = 0, bottom = 0;
};
Insets PieceInsets(std::string_view name, int width, int height);
// The source size a Panel or Pill look is painted at for corners of `cornerPixels`.
void PieceSourceSize(std::string_view name, int cornerPixels, int& width, int& height);

// Whether a name is the full-view backdrop (its pixels are a vertical tint over the clear colour,
// see BackdropTint) or shows on a looping or parallax layer.
bool IsBackdrop(std::string_view name);
// The backdrop's colour at height `v` (0 top, 1 bottom) as straight RGBA in 0..1: a tint laid over
// the camera's colour.
void BackdropTint(float v, float rgba[4]);

// Every name this file paints (tests walk it to check each picture).
const std::vector<std::string_view>& KnownNames();

}  // namespace hop::art
