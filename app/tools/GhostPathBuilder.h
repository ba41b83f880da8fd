#pragma once
// Makes a ghost's path (game/player/GhostPath.h) by playing a recorded run again with the game's
// own code, headless, in a session of its own, and noting the character's pose after each frame.
//
// The engine's state is the process's (the clock, tweens, physics, class-level events ...), so
// this session cannot run beside another: use the builder only while no other GameSession is
// live. Advance() plays frames for a given time and returns, so a host can spread the work over
// several of its frames (between tearing one session down and building the next).
#include <chrono>
#include <cstdint>
#include <memory>

#include "app/tools/Replay.h"
#include "app/tools/ReplaySession.h"
#include "engine/scene/Ref.h"
#include "game/player/GhostPath.h"

namespace hop {
class PlayerManager;
}

namespace hop::app {

class GhostPathBuilder {
public:
    explicit GhostPathBuilder(std::shared_ptr<const Replay> replay);
    ~GhostPathBuilder();
    GhostPathBuilder(const GhostPathBuilder&) = delete;
    GhostPathBuilder& operator=(const GhostPathBuilder&) = delete;

    // Plays frames until `budget` has passed (at least one frame a call); true once the whole
    // run is played, its session is gone and the path is ready.
    bool Advance(std::chrono::microseconds budget);
    // Everything in one call.
    void Finish();
    bool done() const { return done_; }
    uint64_t framesPlayed() const { return played_; }
    // The path, once done (null before).
    std::shared_ptr<const GhostPath> path() const { return done_ ? path_ : nullptr; }

private:
    void Start();
    void Note();
    void End();

    std::shared_ptr<const Replay> replay_;
    std::shared_ptr<GhostPath> path_;
    std::unique_ptr<engine::FixedStepClock> clock_;
    std::unique_ptr<ReplayTouchSource> touches_;
    std::unique_ptr<GameSession> session_;
    engine::Ref<PlayerManager> player_;
    uint64_t played_ = 0;
    bool done_ = false;
};

}  // namespace hop::app
