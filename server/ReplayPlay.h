#pragma once
// Plays a replay again headless with the game's own code, as the simulator's --replay does (same
// services, store, wall clock and touches), and says how the run ended. The engine's state is
// process-wide, so one play at a time per process: the server runs these in its verification
// worker processes (Verifier.h), never on its request threads.
#include <cstdint>
#include <string>

#include "app/tools/Replay.h"

namespace hop::server {

struct PlayResult {
    int points = 0;          // the run's points at the last frame played
    bool gameOver = false;   // the last frame shows a game over
    bool restarted = false;  // the scene was reloaded before the last frame: the play stopped there
    bool endedAtRestart = false;  // the last frame's end reloads the scene (the run's restart)
    uint64_t frames = 0;     // frames played
    std::string store;       // the store at the last frame (or as its reload found it), JSON
};

PlayResult PlayReplay(const app::Replay& replay);

// The worker process's loop: requests (a replay's text) on `in`, answers (JSON) on `out`, each
// framed by a 4-byte little-endian length; first, once warmed up, the frame "ready". Returns when
// `in` closes.
int RunVerifyWorker(int in, int out);

// Framing shared with the server's side.
bool WriteFrame(int fd, const std::string& bytes);
bool ReadFrame(int fd, std::string& bytes, size_t max);

}  // namespace hop::server
