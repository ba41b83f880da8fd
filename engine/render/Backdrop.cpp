/*
 * Decides whether an item can be painted as a vertical gradient, and mixes the colour of one row.
 */
#include "engine/render/Backdrop.h"

#include <cmath>

namespace engine {

bool IsBackdropItem(const DrawItem& item, const PicturePainter& painter) {
    if (item.kind != DrawKind::Quad || item.flipY || item.clipped || !painter.IsBackdrop(item.picture.name)) return false;
    return std::fabs(item.angle) <= 0.01f;
}

Color BackdropColour(const DrawItem& item, const PicturePainter& painter, Color background, float v) {
    float c[4];
    painter.BackdropTint(item.picture.name, v, c);
    const Color tint = item.color;
    // The picture's alpha and the item's multiply: 0.5 and 0.5 give 0.25, so three quarters of the
    // background shows through.
    const float a = c[3] * tint.a;
    auto mix = [a](float under, float over) { return under * (1 - a) + over * a; };
    return {mix(background.r, c[0] * tint.r), mix(background.g, c[1] * tint.g), mix(background.b, c[2] * tint.b), 1};
}

}  // namespace engine
