#pragma once
// The path of a recorded run, as the character was drawn after each of its frames: where its body
// was, how it was turned and squashed, and which face it showed. Made once by playing the run
// again (app/tools/GhostPathBuilder.h); the ghost only looks it up, so it costs a frame nothing
// but a copy of one pose.
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/player/PlayerState.h"

namespace hop {

struct GhostPose {
    float x = 0, y = 0;             // the body's world position
    float angle = 0;                // the body's world z angle, degrees
    float scaleX = 1, scaleY = 1;   // the body's own scale (the landing squash)
    PlayerState face = PlayerState::Normal;
};

struct GhostPath {
    // poses[i]: after frame i + 1 of the run (frames count from 1, as the session's do).
    std::vector<GhostPose> poses;
    double dt = 1.0 / 60.0;  // the run's frame step, seconds
    int mask = 0;            // the mask the run wore ("MASK" in its store), 0 for none

    // The pose drawn in frame `frame`, or nullptr outside the run.
    const GhostPose* At(uint64_t frame) const {
        if (frame == 0 || frame > poses.size()) return nullptr;
        return &poses[frame - 1];
    }
    // The pose of the frame that ended `seconds` into the run (real seconds since its start, as
    // Time::realtimeSinceStartup counts them): at the run's own step, frame N ends at N × dt, so
    // a host whose frames are longer or shorter still sees the ghost in time with its clock.
    const GhostPose* AtTime(double seconds) const {
        if (!(seconds > 0) || !(dt > 0)) return nullptr;
        const double frame = std::floor(seconds / dt + 0.5);
        if (frame > static_cast<double>(poses.size())) return nullptr;
        return At(static_cast<uint64_t>(frame));
    }
};

}  // namespace hop
