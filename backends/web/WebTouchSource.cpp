/*
 * Passes page events to one FingerTracker as they arrive and reports touches only on Poll; the
 * size must be set first, since positions flip by the height.
 */
#include "backends/web/WebTouchSource.h"

#include <algorithm>

namespace engine::web {

void WebTouchSource::SetScreenSize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
}

void WebTouchSource::Pointer(int pointer, Phase phase, float x, float y) {
    // With a height of 800, a page y of 100 becomes 700, measured from the bottom.
    const Vec2 at = FromPage(x, y);
    if (phase == Phase::Down) fingers_.DownKey(pointer, at);
    else if (phase == Phase::Move) fingers_.Move(fingers_.FindKey(pointer), at);
    else fingers_.Lift(fingers_.FindKey(pointer), at, phase == Phase::Cancel);
}

void WebTouchSource::Key(bool right, bool down, bool repeat) {
    // The size goes along because a key has no position of its own.
    fingers_.Key(right, down, repeat, static_cast<float>(width_), static_cast<float>(height_));
}

void WebTouchSource::CancelAll() { fingers_.CancelAll(); }

void WebTouchSource::Poll(double, std::vector<Touch>& out) { fingers_.Report(out); }

}  // namespace engine::web
