/*
 * Turns SDL mouse, finger and key events into finger changes in one shared FingerTracker, which
 * Poll reads out once a frame. Positions are converted as each event arrives, using the window
 * size and play area set at that moment, so both must be set before events are handled. They end
 * up in drawable pixels, with x counted from the play area's left edge and y upwards from the
 * bottom.
 */
#include "backends/sdl/SdlTouchSource.h"

#include <algorithm>

namespace engine::sdl {

SdlTouchSource::SdlTouchSource() = default;

void SdlTouchSource::SetWindowSize(int pointsW, int pointsH, int pixelsW, int pixelsH) {
    // At least 1, because FromPoints divides by the point sizes.
    pointsW_ = std::max(1, pointsW);
    pointsH_ = std::max(1, pointsH);
    pixelsW_ = std::max(1, pixelsW);
    pixelsH_ = std::max(1, pixelsH);
}

void SdlTouchSource::SetPlayArea(int x, int width) {
    areaX_ = std::max(0, x);
    areaW_ = std::max(0, width);
}

// Scales before taking off areaX_, which is already in pixels: with 800 points over 1600 pixels
// and areaX_ 200, x 300 becomes 600 - 200 = 400.
Vec2 SdlTouchSource::FromPoints(float x, float y) const {
    const float sx = static_cast<float>(pixelsW_) / static_cast<float>(pointsW_);
    const float sy = static_cast<float>(pixelsH_) / static_cast<float>(pointsH_);
    return {x * sx - static_cast<float>(areaX_), static_cast<float>(pixelsH_) - y * sy};
}

void SdlTouchSource::CancelAll() { fingers_.CancelAll(); }

bool SdlTouchSource::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // SDL can also send a touch as mouse events; skipping those keeps one touch from
            // counting twice.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
            fingers_.Down(kMouseFinger, FromPoints(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            return true;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            fingers_.Move(fingers_.Find(kMouseFinger), FromPoints(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            return true;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
            fingers_.Lift(fingers_.Find(kMouseFinger), FromPoints(static_cast<float>(e.button.x), static_cast<float>(e.button.y)), false);
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // The reverse case: a finger event SDL made from the mouse, already handled above.
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;
            // Finger positions come as fractions of the window (0 to 1), so the point size plays
            // no part.
            const Vec2 at{e.tfinger.x * static_cast<float>(pixelsW_) - static_cast<float>(areaX_),
                          (1.0f - e.tfinger.y) * static_cast<float>(pixelsH_)};
            FingerTracker::Finger* f = fingers_.FindKey(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) fingers_.DownKey(e.tfinger.fingerId, at);
            else if (e.type == SDL_FINGERMOTION) fingers_.Move(f, at);
            else fingers_.Lift(f, at, false);
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Keycode k = e.key.keysym.sym;
            bool right;
            if (k == SDLK_LEFT || k == SDLK_a) right = false;
            else if (k == SDLK_RIGHT || k == SDLK_d) right = true;
            else return false;
            // Keys tap the middle of the play area's halves.
            const int width = areaW_ > 0 ? areaW_ : pixelsW_;
            fingers_.Key(right, e.type == SDL_KEYDOWN, e.key.repeat != 0, static_cast<float>(width), static_cast<float>(pixelsH_));
            return true;
        }
        default:
            return false;
    }
}

void SdlTouchSource::Poll(double, std::vector<Touch>& out) { fingers_.Report(out); }

}  // namespace engine::sdl
