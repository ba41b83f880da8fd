/*
 * Picks the play area with integer arithmetic and tests whether an image fills it with one colour.
 */
#include "engine/render/PlayArea.h"

#include <algorithm>
#include <cstdint>

#include "engine/render/DrawList.h"
#include "engine/render/PicturePainter.h"

namespace engine {

PlayArea PlayAreaFor(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    // Cross-multiplied in 64 bits, so the 3:4 limit is exact: 768 × 1024 still takes the whole
    // screen.
    if (int64_t{width} * 4 <= int64_t{height} * 3) return {0, 0, width, height};
    // 1920 × 1080 gives a column 608 wide, starting at x 656.
    const int w = std::clamp(static_cast<int>((int64_t{height} * 9 + 8) / 16), 1, width);  // 9/16 of the height, rounded
    return {(width - w) / 2, 0, w, height};
}

bool CoversPlayArea(const DrawItem& item, int width, int height, const PicturePainter& painter) {
    // The negated test refuses a NaN alpha too.
    if (item.kind != DrawKind::Image || item.clipped || !(item.color.a > 0)) return false;
    const Rect& r = item.rect;
    if (r.x > 0.5f || r.y > 0.5f || r.x + r.width < static_cast<float>(width) - 0.5f || r.y + r.height < static_cast<float>(height) - 0.5f)
        return false;
    return item.picture.name.empty() || painter.LookOf(item.picture.name).layout == PictureLayout::Flat;
}

}  // namespace engine
