#pragma once
// The desktop's time: the game always advances in fixed steps (engine/base/FixedStepClock.h, so a
// play is reproducible from its seed and touches), and the pacer decides how many steps each
// shown frame runs to keep up with the real clock: usually one, several after a slow frame (up to
// a bound, beyond which the lost time is dropped: the game slows down rather than racing), none
// when the display runs faster.
namespace engine::sdl {

class FramePacer {
public:
    explicit FramePacer(double step = 1.0 / 60.0, int maxSteps = 5) : step_(step), maxSteps_(maxSteps) {}

    // Adds `elapsed` real seconds and returns how many steps to run now (0 to maxSteps).
    int Advance(double elapsed) {
        if (elapsed > 0) owed_ += elapsed;
        int steps = 0;
        while (owed_ + 1e-9 >= step_ && steps < maxSteps_) {
            owed_ -= step_;
            ++steps;
        }
        if (owed_ >= step_) owed_ = 0;  // too far behind: drop the rest
        return steps;
    }
    // Forgets the time owed (after a pause, nothing is caught up).
    void Reset() { owed_ = 0; }
    // Seconds until the next step is due.
    double UntilNext() const { return owed_ >= step_ ? 0 : step_ - owed_; }
    double step() const { return step_; }
    int maxSteps() const { return maxSteps_; }

private:
    double step_;
    int maxSteps_;
    double owed_ = 0;
};

}  // namespace engine::sdl
