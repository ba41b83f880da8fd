#pragma once
// The browser's frame clock: the time of each animation frame, as the page gives it. A page that
// was hidden gets no frames; when it shows again the game goes on from where it was, as if one
// frame had passed (the clock does not jump over the time away).
#include "engine/base/FrameClock.h"

namespace engine::web {

class WebFrameClock final : public FrameClock {
public:
    static constexpr double kFirstDelta = 1.0 / 60;

    // The coming frame's time, milliseconds.
    void SetNow(double ms) { now_ = ms; }
    // Forgets the previous frame (after the page was hidden).
    void Resync() { synced_ = false; }

    double NextDelta() override {
        double d = kFirstDelta;
        if (synced_) d = (now_ - last_) / 1000.0;
        if (!(d >= 0)) d = 0;  // a clock that went back, or NaN
        last_ = now_;
        synced_ = true;
        return d;
    }

private:
    double now_ = 0, last_ = 0;
    bool synced_ = false;
};

}  // namespace engine::web
