#pragma once
// Frame clock of the headless backend: every frame lasts exactly the same, so a run is
// reproducible from its seed and its touches.
#include "engine/base/FrameClock.h"

namespace engine::headless {

class FixedStepClock : public FrameClock {
public:
    explicit FixedStepClock(double step = 1.0 / 60.0) : step_(step > 0 ? step : 1.0 / 60.0) {}
    double NextDelta() override { return step_; }
    double step() const { return step_; }

private:
    double step_;
};

}  // namespace engine::headless
