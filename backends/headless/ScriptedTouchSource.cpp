/*
 * Plays scripted taps and holds back as touch events, moving each entry from waiting to down to
 * done as Poll is called with the current time. Poll reports touches already down before it starts
 * waiting ones, so Began and Ended always come from different calls, even when both times have
 * passed.
 */
#include "backends/headless/ScriptedTouchSource.h"

namespace engine::headless {

namespace {
constexpr double kEpsilon = 1e-9;
}

void ScriptedTouchSource::AddTap(double start, Vec2 position) {
    scripted_.push_back({start, start, position, position, true, 0, position, nextFinger_++});
}

void ScriptedTouchSource::AddHold(double start, double end, Vec2 from, Vec2 to) {
    scripted_.push_back({start, end, from, to, false, 0, from, nextFinger_++});
}

bool ScriptedTouchSource::Finished() const {
    for (auto& s : scripted_)
        if (s.state != 2) return false;
    return true;
}

void ScriptedTouchSource::Poll(double now, std::vector<Touch>& out) {
    // Touches already down come first, as on a phone: the oldest finger is touch 0.
    for (auto& s : scripted_) {
        if (s.state != 1) continue;
        bool ending = s.tap || now + kEpsilon >= s.end;
        Vec2 pos = s.from;
        // A hold whose end equals its start stays at `from`, which avoids dividing by zero; from 1
        // to 3 s, now = 1.5 gives f = 0.25.
        if (!s.tap && s.end > s.start) {
            double f = (now - s.start) / (s.end - s.start);
            f = f < 0 ? 0 : (f > 1 ? 1 : f);
            pos = s.from + (s.to - s.from) * static_cast<float>(f);
        }
        TouchPhase phase = ending ? TouchPhase::Ended : (pos == s.last ? TouchPhase::Stationary : TouchPhase::Moved);
        s.last = pos;
        out.push_back({s.fingerId, pos, phase});
        if (ending) s.state = 2;
    }
    for (auto& s : scripted_) {
        if (s.state != 0 || now + kEpsilon < s.start) continue;
        s.state = 1;
        s.last = s.from;
        out.push_back({s.fingerId, s.from, TouchPhase::Began});
    }
}

}  // namespace engine::headless
