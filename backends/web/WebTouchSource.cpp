#include "backends/web/WebTouchSource.h"

#include <algorithm>

namespace engine::web {

namespace {
constexpr int kLeftKey = -2, kRightKey = -3;  // pointer ids of the keys' touches
}

WebTouchSource::Finger* WebTouchSource::Find(int pointer) {
    for (Finger& f : fingers_)
        if (f.pointer == pointer && !f.released) return &f;
    return nullptr;
}

void WebTouchSource::SetScreenSize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
}

void WebTouchSource::Pointer(int pointer, Phase phase, float x, float y) {
    Finger* f = Find(pointer);
    const Vec2 at = FromPage(x, y);
    if (phase == Phase::Down) {
        if (f) return;
        fingers_.push_back({nextId_, pointer, at});
        nextId_ = nextId_ >= 999 ? 10 : nextId_ + 1;
        return;
    }
    if (!f) return;
    if (f->position.x != at.x || f->position.y != at.y) {
        f->position = at;
        f->moved = true;
    }
    if (phase == Phase::Up || phase == Phase::Cancel) {
        f->released = true;
        f->canceled = phase == Phase::Cancel;
    }
}

void WebTouchSource::Key(bool right, bool down) {
    const int pointer = right ? kRightKey : kLeftKey;
    const float x = static_cast<float>(width_) * (right ? 0.75f : 0.25f), y = static_cast<float>(height_) * 0.5f;
    if (down) Pointer(pointer, Phase::Down, x, y);  // a held key's repeats find it down already
    else if (Finger* f = Find(pointer)) f->released = true;
}

void WebTouchSource::CancelAll() {
    for (Finger& f : fingers_) {
        if (f.released) continue;
        f.released = true;
        f.canceled = true;
    }
}

void WebTouchSource::Poll(double, std::vector<Touch>& out) {
    // Fingers in the order they went down: touch 0 is the oldest one still down.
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

}  // namespace engine::web
