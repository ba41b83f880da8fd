/*
 * Collects finger events in fingers_ between frames and turns them into touches in Report. Down,
 * DownKey and Tap append entries, Move and Lift change the position and flags of an entry, and
 * Report reads the flags and drops the fingers whose end it has told.
 */
#include "engine/input/FingerTracker.h"

#include <algorithm>

namespace engine {

// The pointer goes into fingers_, so do not keep it past a call that adds fingers or a Report.
FingerTracker::Finger* FingerTracker::Find(int id) {
    for (Finger& f : fingers_)
        if (f.id == id && !f.released) return &f;
    return nullptr;
}

FingerTracker::Finger* FingerTracker::FindKey(int64_t key) {
    for (Finger& f : fingers_)
        if (f.key == key && !f.released) return &f;
    return nullptr;
}

void FingerTracker::Down(int id, Vec2 at) {
    if (!Find(id)) fingers_.push_back({id, std::nullopt, at});
}

void FingerTracker::DownKey(int64_t key, Vec2 at) {
    if (FindKey(key)) return;
    fingers_.push_back({nextId_, key, at});
    nextId_ = nextId_ >= 999 ? 10 : nextId_ + 1;
}

void FingerTracker::Tap(int id, Vec2 at) {
    // No Find first: a quick second press gets its own entry while the earlier one still waits for
    // its end.
    fingers_.push_back({id, std::nullopt, at});
    fingers_.back().released = true;
}

void FingerTracker::Key(bool right, bool down, bool repeat, float width, float height) {
    if (down && !repeat) Tap(right ? kRightKey : kLeftKey, {width * (right ? 0.75f : 0.25f), height * 0.5f});
}

void FingerTracker::Move(Finger* f, Vec2 at) {
    if (!f || (f->position.x == at.x && f->position.y == at.y)) return;
    f->position = at;
    f->moved = true;
}

void FingerTracker::Lift(Finger* f, Vec2 at, bool cancel) {
    if (!f) return;
    Move(f, at);
    f->released = true;
    f->canceled = cancel;
}

void FingerTracker::CancelAll() {
    for (Finger& f : fingers_)
        if (!f.released) Lift(&f, f.position, true);
}

void FingerTracker::Report(std::vector<Touch>& out) {
    for (Finger& f : fingers_) {
        // Tested before released, so a finger already lifted still begins now and ends next time.
        if (!f.reported) {
            out.push_back({f.id, f.position, TouchPhase::Began});
            f.reported = true;
            f.moved = false;
        } else if (f.released) {
            out.push_back({f.id, f.position, f.canceled ? TouchPhase::Canceled : TouchPhase::Ended});
            // Marks the entry for the erase below, so touch ids must not be negative.
            f.id = -1;
        } else {
            out.push_back({f.id, f.position, f.moved ? TouchPhase::Moved : TouchPhase::Stationary});
            f.moved = false;
        }
    }
    fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(), [](const Finger& f) { return f.id < 0; }), fingers_.end());
}

}  // namespace engine
