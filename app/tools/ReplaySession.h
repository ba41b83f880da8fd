#pragma once
// A recorded play set up to run again in a game session: its seed, screen, store contents and
// services' settings as the setup of a session, and a clock at its recorded step. Shared by the
// ghost's path (GhostPathBuilder.h) and watching a run (WatchRun.h).
#include "app/session/GameSession.h"
#include "app/tools/Replay.h"
#include "engine/base/FrameClock.h"

namespace hop::app {

// Every frame lasts the replay's step.
class ReplayClock final : public engine::FrameClock {
public:
    explicit ReplayClock(double step) : step_(step) {}
    double NextDelta() override { return step_; }

private:
    double step_;
};

// The session setup a replay starts from: seed, screen, store, the ad and games services as
// recorded, and the wall clock of its start (the replay must outlive the session's construction).
// The log goes nowhere unless `log` is given.
SessionSetup ReplaySetup(const Replay& replay, engine::LogSink log = {});

}  // namespace hop::app
