#pragma once
// The day's best run as the daily climb's ghost, from the replay the board sent to the scene of the
// daily session:
//
//   DailyGhost ghost;
//   ghost.SetReplay(bytes, error);          // when the replay arrives: checks it, nothing more
//   ... the host tears its session down ...
//   while (!ghost.Prepare(8ms)) ... next host frame ...   // plays it headless into a path
//   SessionSetup setup = ...; ghost.Attach(setup);        // the daily session shows the ghost
//
// Prepare() runs a game session of its own (GhostPathBuilder.h), so it may be called only while
// no other session is live.
//
// A replay from the network is outside input: at most kMaxReplayBytes, a whole valid replay
// (Replay.h), at most kMaxMinutes of frames; anything else is refused with a message and leaves
// no ghost.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/session/GameSession.h"
#include "app/tools/GhostPathBuilder.h"
#include "app/tools/Replay.h"
#include "app/tools/ReplaySession.h"
#include "engine/store/StorePersistence.h"
#include "game/player/GhostPath.h"

namespace hop::app {

class DailyGhost {
public:
    static constexpr size_t kMaxReplayBytes = kMaxOutsideReplayBytes;
    static constexpr double kMaxMinutes = kMaxOutsideReplayMinutes;

    // Takes the replay's bytes; false with `error` when they are refused (a ghost set before is
    // dropped either way).
    bool SetReplay(std::string_view bytes, std::string& error);
    // The same for a replay already read (still bounded to kMaxMinutes).
    bool SetReplay(Replay replay, std::string& error);
    void Clear();

    bool hasReplay() const { return replay_ != nullptr; }
    // The replay kept (null when none): its header gives the day's seed.
    const Replay* replay() const { return replay_.get(); }
    // Plays the replay for at most `budget`; true when the path is ready (or there is no replay).
    // Only while no other game session is live.
    bool Prepare(std::chrono::microseconds budget);
    bool ready() const { return path_ != nullptr; }
    std::shared_ptr<const GhostPath> path() const { return path_; }

    // Adds the ghost to the scene of a session about to be built (its builder is wrapped, so the
    // ghost comes back at every reload), or only to the loads for which `when` says yes (a
    // session whose daily runs are some of its loads). Without a ready path the setup is left
    // alone. The ghost shows its run's frame N at N x dt seconds after the engine's clock started
    // (the session's start, or a reset of the engine's state before the load).
    void Attach(SessionSetup& setup, std::function<bool()> when = {}) const;

    // Where the player's switch is kept. By default in the session's own store; a daily session
    // whose store starts empty (as the server wants it) keeps it with the player's progress
    // instead: give that persistence here, while no session is live on it. It is read now and
    // written at each press. Not owned: it must outlive the sessions the ghost is attached to.
    void KeepSwitchIn(engine::StorePersistence* progress);
    // The switch as last read or pressed (with KeepSwitchIn).
    bool shown() const { return switch_->shown; }

private:
    struct Switch {
        engine::StorePersistence* progress = nullptr;
        bool shown = true;
    };
    std::shared_ptr<Switch> switch_ = std::make_shared<Switch>();
    std::shared_ptr<const Replay> replay_;
    std::unique_ptr<GhostPathBuilder> builder_;
    std::shared_ptr<const GhostPath> path_;
};

}  // namespace hop::app
