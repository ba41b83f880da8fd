/*
 * Works out the pieces of a stretched picture: NineSliceFor sets the target edges, then CutFrom
 * must set the source edges, as Has finds no piece while those are zero.
 */
#include "engine/render/NineSlice.h"

#include <algorithm>
#include <cmath>

namespace engine {

NineSlice NineSliceFor(const Rect& rect, PictureLayout layout, float borderPixels) {
    NineSlice s;
    // Rounding both edges, not the size, lets neighbouring rectangles meet: x 0.4 and width 10.4
    // give 0 to 11.
    s.x0 = std::round(rect.x), s.y0 = std::round(rect.y);
    s.x3 = std::round(rect.x + rect.width), s.y3 = std::round(rect.y + rect.height);
    const float w = s.width(), h = s.height();
    s.pill = layout == PictureLayout::Pill;
    s.corner = s.pill ? std::min(h, w) * 0.5f : std::min(borderPixels, std::min(w, h) * 0.5f);
    // A Pill's zero `dt` leaves its outer rows without height, so Has accepts just the middle
    // three pieces.
    const float dl = std::round(s.corner), dt = s.pill ? 0 : std::round(s.corner);
    const float dx[4] = {s.x0, s.x0 + dl, s.x3 - dl, s.x3};
    const float dy[4] = {s.y0, s.y0 + dt, s.y3 - dt, s.y3};
    std::copy(dx, dx + 4, s.dx);
    std::copy(dy, dy + 4, s.dy);
    return s;
}

void NineSlice::CutFrom(int width, int height, const PictureInsets& insets) {
    const float sw = static_cast<float>(width), sh = static_cast<float>(height);
    const float cx[4] = {0, static_cast<float>(insets.left), sw - static_cast<float>(insets.right), sw};
    const float cy[4] = {0, static_cast<float>(insets.top), sh - static_cast<float>(insets.bottom), sh};
    std::copy(cx, cx + 4, sx);
    std::copy(cy, cy + 4, sy);
}

}  // namespace engine
