#pragma once
// A frame clock whose every frame lasts exactly one step, so a run is reproducible from its seed
// and its touches (the simulator, the tests, the desktop game, whose pacer decides how many steps
// a shown frame runs).
#include "engine/base/FrameClock.h"

namespace engine {

class FixedStepClock final : public FrameClock {
public:
    // A step that is not positive is 1/60 s.
    explicit FixedStepClock(double step = 1.0 / 60.0) : step_(step > 0 ? step : 1.0 / 60.0) {}
    double NextDelta() override { return step_; }
    double step() const { return step_; }

private:
    double step_;
};

}  // namespace engine
