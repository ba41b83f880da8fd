#pragma once
// The fingers a backend has seen go down, turned into the game's touches once a frame.
//
// Backends hand it what their events say (a finger, the mouse or a key goes down, moves, lifts)
// whenever the events arrive; Report() then gives each finger at most one change of phase a
// frame: Began in the first frame after it went down, Moved or Stationary while it stays, Ended
// or Canceled in the frame after it lifted. So a press and release between two frames still
// make a tap that begins in one frame and ends in the next. Fingers are reported in the order
// they went down: touch 0 is the oldest one still down.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/input/Input.h"

namespace engine {

class FingerTracker {
public:
    FingerTracker() { fingers_.reserve(16); }

    struct Finger {
        int id;                      // the game's touch id
        std::optional<int64_t> key;  // the backend's own id for it (a screen finger, a page pointer)
        Vec2 position;
        bool reported = false;  // Began was reported
        bool moved = false;     // moved since the last report
        bool released = false;
        bool canceled = false;
    };

    // The finger down (not lifted) with this touch id, or with this backend key; null if none.
    Finger* Find(int id);
    Finger* FindKey(int64_t key);

    // A finger with a fixed touch id (the mouse, a key) goes down; nothing if it is down already.
    void Down(int id, Vec2 at);
    // A finger known by the backend's key goes down and gets the next free touch id (10 to 999,
    // then round again); nothing if that key is down already.
    void DownKey(int64_t key, Vec2 at);
    // A press that lifts at once: it begins in the next report and ends in the one after.
    void Tap(int id, Vec2 at);
    void Move(Finger* finger, Vec2 at);  // null: nothing
    void Lift(Finger* finger, Vec2 at, bool cancel);
    // A key event of one of the game's two keys (Left or A, Right or D), on a `width` × `height`
    // screen. The same on every backend: each press is a tap of its own in the middle of that half
    // (pixels from the bottom-left), however long the key is then held, so a held key never stays
    // the first touch and hides the next press; releases and the keyboard's repeats add nothing.
    void Key(bool right, bool down, bool repeat, float width, float height);
    static constexpr int kLeftKey = 1, kRightKey = 2;  // the keys' touch ids
    // Every finger down is canceled (the window or page went away).
    void CancelAll();

    // Appends this frame's touches to `out`; lifted fingers are gone after their last report.
    void Report(std::vector<Touch>& out);

private:
    std::vector<Finger> fingers_;
    int nextId_ = 10;
};

}  // namespace engine
