#include "engine/render/PlayArea.h"

#include <algorithm>
#include <cstdint>

namespace engine {

PlayArea PlayAreaFor(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (int64_t{width} * 4 <= int64_t{height} * 3) return {0, 0, width, height};
    const int w = std::clamp(static_cast<int>((int64_t{height} * 9 + 8) / 16), 1, width);  // 9/16 of the height, rounded
    return {(width - w) / 2, 0, w, height};
}

}  // namespace engine
