#pragma once
// How a Panel or Pill look (PicturePainter.h) covers its rectangle, the same on every backend.
// A Panel keeps its corners' size and stretches its edges and middle; a Pill keeps half-round
// ends as tall as the rectangle and stretches its middle. Both are drawn in whole pixels.
//
//   const NineSlice s = NineSliceFor(item.rect, layout, look.border * item.pixelsPerUnit);
//   if (s.empty()) return;
//   source = the piece source painted for corners of about s.corner pixels (its size and insets)
//   s.CutFrom(sourceW, sourceH, insets);
//   for r, c in 0..2: if (s.Has(r, c)) copy source (s.sx[c], s.sy[r])-(s.sx[c+1], s.sy[r+1])
//                                   onto (s.dx[c], s.dy[r])-(s.dx[c+1], s.dy[r+1])
#include "engine/base/Math.h"
#include "engine/render/PicturePainter.h"

namespace engine {

struct NineSlice {
    // The rectangle in whole pixels, and its corner size in pixels (not rounded).
    float x0 = 0, y0 = 0, x3 = 0, y3 = 0;
    float corner = 0;
    bool pill = false;
    // Where the pieces are put (target pixels) and, once CutFrom is called, cut (source pixels):
    // column edges and row edges.
    float dx[4] = {}, dy[4] = {};
    float sx[4] = {}, sy[4] = {};

    float width() const { return x3 - x0; }
    float height() const { return y3 - y0; }
    // Less than a pixel either way: nothing to draw.
    bool empty() const { return width() < 1 || height() < 1; }
    // The source's cuts for a piece source `width` × `height` with `insets`.
    void CutFrom(int width, int height, const PictureInsets& insets);
    // Whether the piece in row `r`, column `c` covers any pixel of both the target and the source.
    bool Has(int r, int c) const { return dx[c + 1] > dx[c] && dy[r + 1] > dy[r] && sx[c + 1] > sx[c] && sy[r + 1] > sy[r]; }
};

// The pieces of a look `layout` (Panel or Pill) over `rect` (target pixels), a Panel's corners
// `borderPixels` big (at most half the rectangle's shorter side; a Pill's are always that half).
NineSlice NineSliceFor(const Rect& rect, PictureLayout layout, float borderPixels);

}  // namespace engine
