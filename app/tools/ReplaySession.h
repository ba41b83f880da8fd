#pragma once
// A recorded play set up to run again in a game session: its seed, screen, store contents and
// services' settings as the setup of a session, and a clock at its recorded step. Shared by the
// ghost's path (GhostPathBuilder.h) and watching a run (WatchRun.h); their clock is an
// engine::FixedStepClock at the replay's step.
#include <cstddef>
#include <string>
#include <string_view>

#include "app/session/GameSession.h"
#include "app/tools/Replay.h"
#include "engine/base/FixedStepClock.h"

namespace hop::app {

// A replay that came from outside (the network, a file a player picked) is bounded: at most
// kMaxOutsideReplayBytes, a whole valid replay, at most kMaxOutsideReplayMinutes of frames (the
// server's own bounds). False with `error` saying what is wrong; `what` names it ("the ghost's
// replay").
inline constexpr size_t kMaxOutsideReplayBytes = 4u << 20;
inline constexpr double kMaxOutsideReplayMinutes = 30;
bool ParseOutsideReplay(std::string_view bytes, std::string_view what, Replay& out, std::string& error);
// The same length bound for a replay already read.
bool CheckOutsideReplayLength(const Replay& replay, std::string_view what, std::string& error);

// The session setup a replay starts from: seed, screen, store, the ad and games services as
// recorded, and the wall clock of its start (the replay must outlive the session's construction).
// The log goes nowhere unless `log` is given.
SessionSetup ReplaySetup(const Replay& replay, engine::LogSink log = {});

}  // namespace hop::app
