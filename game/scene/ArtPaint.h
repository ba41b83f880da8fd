#pragma once
// The pixels of the game's pictures, painted in code from a sprite's name: anti-aliased shapes
// (signed distances, one pixel of coverage ramp) composed into an RGBA image. No backend code
// here, so every backend that shows the game paints the same pictures (through ArtPainter).
//
// Names and their looks follow game/scene/Art.h; a name this file does not know still gets a tidy
// picture (a rounded tile, or a pill or a panel when the name says so) and is reported as unknown.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/render/PicturePainter.h"

namespace hop::art {

// The engine's picture types (engine/render/PicturePainter.h).
using Image = engine::PictureImage;
using Layout = engine::PictureLayout;
using Look = engine::PictureLook;
using Insets = engine::PictureInsets;

Look LookOf(std::string_view name);

// Paints `name` at `width` × `height` pixels (each at least 1). Pictures fill the image; Panel and
// Pill looks paint their piece source, whose corners (Panel) or ends (Pill) take `Insets()` pixels.
// Returns false when the name is unknown and the fallback was painted.
bool Paint(std::string_view name, int width, int height, Image& out);
// Paints only rows [first, last) of that picture into `out`, which it sizes and clears when `first`
// is 0 or its size differs; the rows come out the same as Paint's.
bool PaintRows(std::string_view name, int width, int height, int first, int last, Image& out);

// The piece borders of a Panel or Pill source painted at that size, in its pixels.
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

// The functions above as the engine's painter, for the host to hand to its backend.
class ArtPainter final : public engine::PicturePainter {
public:
    Look LookOf(std::string_view name) const override { return art::LookOf(name); }
    bool Paint(std::string_view name, int width, int height, Image& out) const override { return art::Paint(name, width, height, out); }
    bool PaintRows(std::string_view name, int width, int height, int first, int last, Image& out) const override {
        return art::PaintRows(name, width, height, first, last, out);
    }
    void PieceSourceSize(std::string_view name, int cornerPixels, int& width, int& height) const override {
        art::PieceSourceSize(name, cornerPixels, width, height);
    }
    Insets PieceInsets(std::string_view name, int width, int height) const override { return art::PieceInsets(name, width, height); }
    bool IsBackdrop(std::string_view name) const override { return art::IsBackdrop(name); }
    void BackdropTint(std::string_view, float v, float rgba[4]) const override { art::BackdropTint(v, rgba); }
};

}  // namespace hop::art
