/*
 * Turns page pointer events and two keys into finger changes held by one tracker, which Poll
 * reports once a frame. Page positions are flipped to a bottom-left origin on the way in, so
 * SetScreenSize must come before the events.
 */
#include "backends/web/WebTouchSource.h"

#include <algorithm>

namespace engine::web {

namespace {
constexpr int kLeftKey = -2, kRightKey = -3;  // pointer ids of the keys' touches
}

void WebTouchSource::SetScreenSize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
}

void WebTouchSource::Pointer(int pointer, Phase phase, float x, float y) {
    const Vec2 at = FromPage(x, y);
    if (phase == Phase::Down) fingers_.DownKey(pointer, at);
    else if (phase == Phase::Move) fingers_.Move(fingers_.FindKey(pointer), at);
    else fingers_.Lift(fingers_.FindKey(pointer), at, phase == Phase::Cancel);
}

void WebTouchSource::Key(bool right, bool down) {
    const int pointer = right ? kRightKey : kLeftKey;
    // On an 800 x 600 canvas the left key touches (200, 300) and the right (600, 300).
    const float x = static_cast<float>(width_) * (right ? 0.75f : 0.25f), y = static_cast<float>(height_) * 0.5f;
    // Release lifts at the stored position, which is already flipped.
    if (down) Pointer(pointer, Phase::Down, x, y);  // a held key's repeats find it down already
    else if (FingerTracker::Finger* f = fingers_.FindKey(pointer)) fingers_.Lift(f, f->position, false);
}

void WebTouchSource::CancelAll() { fingers_.CancelAll(); }

void WebTouchSource::Poll(double, std::vector<Touch>& out) { fingers_.Report(out); }

}  // namespace engine::web
