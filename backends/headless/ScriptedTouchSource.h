#pragma once
// Touches from a script: each one begins in the first frame at or after its start time (real
// seconds since start) and then moves, stays or ends as scripted. Positions are pixels.
#include <vector>

#include "engine/input/Input.h"

namespace engine::headless {

class ScriptedTouchSource : public TouchSource {
public:
    // A touch that begins at `start` at `position` and ends in the next frame (a tap).
    void AddTap(double start, Vec2 position);
    // A touch held from `start` to `end`, sliding from `from` to `to` (Moved while it moves,
    // Stationary when it does not); it ends in the first frame at or after `end`.
    void AddHold(double start, double end, Vec2 from, Vec2 to);
    void Clear() { scripted_.clear(); }
    bool Finished() const;

    void Poll(double now, std::vector<Touch>& out) override;

private:
    struct Scripted {
        double start, end;
        Vec2 from, to;
        bool tap;
        int state = 0;  // 0 waiting, 1 down, 2 done
        Vec2 last;
        int fingerId = 0;
    };
    std::vector<Scripted> scripted_;
    int nextFinger_ = 0;
};

}  // namespace engine::headless
