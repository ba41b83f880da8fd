#include "backends/sdl/SdlTouchSource.h"

#include <algorithm>

namespace engine::sdl {

SdlTouchSource::SdlTouchSource() { fingers_.reserve(16); }

void SdlTouchSource::SetWindowSize(int pointsW, int pointsH, int pixelsW, int pixelsH) {
    pointsW_ = std::max(1, pointsW);
    pointsH_ = std::max(1, pointsH);
    pixelsW_ = std::max(1, pixelsW);
    pixelsH_ = std::max(1, pixelsH);
}

void SdlTouchSource::SetPlayArea(int x, int width) {
    areaX_ = std::max(0, x);
    areaW_ = std::max(0, width);
}

Vec2 SdlTouchSource::FromPoints(float x, float y) const {
    const float sx = static_cast<float>(pixelsW_) / static_cast<float>(pointsW_);
    const float sy = static_cast<float>(pixelsH_) / static_cast<float>(pointsH_);
    return {x * sx - static_cast<float>(areaX_), static_cast<float>(pixelsH_) - y * sy};
}

Vec2 SdlTouchSource::Half(bool right) const {
    const int width = areaW_ > 0 ? areaW_ : pixelsW_;
    return {static_cast<float>(width) * (right ? 0.75f : 0.25f), static_cast<float>(pixelsH_) * 0.5f};
}

SdlTouchSource::Finger* SdlTouchSource::Find(int id) {
    for (Finger& f : fingers_)
        if (f.id == id && !f.released) return &f;
    return nullptr;
}

SdlTouchSource::Finger* SdlTouchSource::FindSdl(SDL_FingerID id) {
    for (Finger& f : fingers_)
        if (f.sdlId == id && f.id >= 10 && !f.released) return &f;
    return nullptr;
}

void SdlTouchSource::Down(int id, SDL_FingerID sdlId, Vec2 at) {
    if (Find(id)) return;
    fingers_.push_back({id, sdlId, at});
}

void SdlTouchSource::Move(Finger* f, Vec2 at) {
    if (!f || (f->position.x == at.x && f->position.y == at.y)) return;
    f->position = at;
    f->moved = true;
}

void SdlTouchSource::Up(Finger* f, Vec2 at, bool cancel) {
    if (!f) return;
    Move(f, at);
    f->released = true;
    f->canceled = cancel;
}

void SdlTouchSource::CancelAll() {
    for (Finger& f : fingers_)
        if (!f.released) Up(&f, f.position, true);
}

bool SdlTouchSource::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
            Down(kMouseFinger, 0, FromPoints(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            return true;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            Move(Find(kMouseFinger), FromPoints(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            return true;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
            Up(Find(kMouseFinger), FromPoints(static_cast<float>(e.button.x), static_cast<float>(e.button.y)), false);
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;
            const Vec2 at{e.tfinger.x * static_cast<float>(pixelsW_) - static_cast<float>(areaX_),
                          (1.0f - e.tfinger.y) * static_cast<float>(pixelsH_)};
            Finger* f = FindSdl(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) {
                if (!f) {
                    Down(nextTouchId_, e.tfinger.fingerId, at);
                    nextTouchId_ = nextTouchId_ >= 999 ? 10 : nextTouchId_ + 1;
                }
            } else if (e.type == SDL_FINGERMOTION) {
                Move(f, at);
            } else {
                Up(f, at, false);
            }
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Keycode k = e.key.keysym.sym;
            int id;
            if (k == SDLK_LEFT || k == SDLK_a) id = kLeftKeyFinger;
            else if (k == SDLK_RIGHT || k == SDLK_d) id = kRightKeyFinger;
            else return false;
            // Each press is a tap of its own: it begins and ends at once, so a key held down never
            // stays the first touch and hides the next press. Releases and repeats add nothing.
            if (e.type == SDL_KEYDOWN && !e.key.repeat) {
                fingers_.push_back({id, 0, Half(id == kRightKeyFinger)});
                Up(&fingers_.back(), fingers_.back().position, false);
            }
            return true;
        }
        default:
            return false;
    }
}

void SdlTouchSource::Poll(double, std::vector<Touch>& out) {
    // Fingers are kept in the order they went down: touch 0 is the oldest one still down.
    for (Finger& f : fingers_) {
        if (!f.reported) {
            out.push_back({f.id, f.position, TouchPhase::Began});
            f.reported = true;
            f.moved = false;
        } else if (f.released) {
            out.push_back({f.id, f.position, f.canceled ? TouchPhase::Canceled : TouchPhase::Ended});
            f.id = -1;
        } else {
            out.push_back({f.id, f.position, f.moved ? TouchPhase::Moved : TouchPhase::Stationary});
            f.moved = false;
        }
    }
    fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(), [](const Finger& f) { return f.id < 0; }), fingers_.end());
}

}  // namespace engine::sdl
