#pragma once
// What one simulated run is given: seed, frame step, length, screen, store and the touches.
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/sim/ServiceSettings.h"
#include "app/tools/Bot.h"
#include "app/tools/Replay.h"
#include "app/tools/RunBounds.h"
#include "app/tools/ScriptedInput.h"
#include "app/tools/Stats.h"

namespace hop::sim {

// Bounds of a run: the smallest frame step and the most frames (--seconds / --dt).
using app::kMaxFrames;
using app::kMinDt;

using SimInput = hop::app::ScriptedInput;

struct SimOptions {
    uint64_t seed = 1;
    double dt = 1.0 / 60.0;
    double seconds = 10;
    int width = 1080, height = 1920;
    std::optional<std::string> dataDir;
    std::vector<std::pair<std::string, int>> prefs;
    std::vector<std::pair<std::string, std::string>> prefTexts;
    std::vector<SimInput> inputs;
    std::optional<std::string> traceFile;  // "-" for standard output
    // The local ad and games services (--ads, --games; app/sim/ServiceSettings.h).
    SimServiceOptions services;
    // The wall clock at start; it then follows the frames (app/tools/Replay.h).
    std::string clock = "2026-01-01T12:00:00";
    std::optional<app::BotSettings> bot;     // --bot and its options
    std::optional<std::string> statsFile;    // --stats, "-" for standard output
    std::optional<std::string> recordFile;   // --record
    std::optional<app::Replay> replay;       // --replay: everything above but the outputs comes from it
    // Counts the process's heap allocations for the stats (set by the program that replaces
    // operator new); nullptr: allocs_per_frame is null.
    app::Stats::AllocationCounter allocations = nullptr;
    // Set (by a signal handler) to end the play at the next frame; null: never.
    const volatile std::sig_atomic_t* stop = nullptr;
};

// Parses the command line; on a problem returns false with `error` naming it (nothing is run).
bool ParseCommandLine(int argc, char** argv, SimOptions& out, std::string& error, bool& helpShown);

}  // namespace hop::sim
