#pragma once
// The desktop game's command line.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/tools/Bot.h"
#include "app/tools/DailyGhost.h"
#include "app/tools/Replay.h"
#include "app/tools/ScriptedInput.h"
#include "app/tools/Stats.h"
#include "engine/services/LocalAdService.h"
#include "engine/services/LocalGamesService.h"

namespace hop::desktop {

struct Screenshot {
    double t = 0;      // unscaled seconds since start
    std::string file;  // PNG; empty: only handed to the run's hooks
};

struct DesktopOptions {
    int width = 540, height = 960;  // window size in points
    // No size asked for: the largest portrait window the display has room for (set by the
    // command line when --window is absent).
    bool fitDisplay = false;
    bool fullscreen = false;
    std::optional<std::string> dataDir;
    std::optional<uint64_t> seed;
    std::vector<app::ScriptedInput> inputs;
    std::optional<std::string> traceFile;  // "-" for standard output
    std::vector<Screenshot> screenshots;
    std::optional<double> quitAt;
    // As in the simulator: stored values before the scene loads, the local services' settings.
    std::vector<std::pair<std::string, int>> prefs;
    std::vector<std::pair<std::string, std::string>> prefTexts;
    engine::LocalAdSettings ads;
    engine::LocalGamesSettings games;
    // Info lines on the terminal too (warnings and errors always; the trace keeps every line).
    bool verbose = false;
    std::optional<app::BotSettings> bot;    // --bot and its options
    std::optional<std::string> statsFile;   // --stats, "-" for standard output
    std::optional<std::string> recordFile;  // --record
    // --replay: seed, screen, store, services and touches come from it; the store is kept in
    // memory, so the player's own progress is never touched.
    std::optional<app::Replay> replay;
    double replaySpeed = 1;  // --replay-speed: game seconds per real second
    // --ghost: a recorded run beside the player's, on its seed (as the daily climb plays it).
    std::shared_ptr<app::DailyGhost> ghost;
    // --watch: the game starts by watching this run (Back goes to play).
    std::shared_ptr<const app::Replay> watch;
    // --server URL (or "off"): the online board to play on; absent: the one the data folder keeps.
    std::optional<std::string> server;
    // Counts the process's heap allocations for the stats; nullptr: allocs_per_frame is null.
    app::Stats::AllocationCounter allocations = nullptr;
};

// Parses the command line; false with `error` naming the problem. `helpShown` when --help printed
// the usage (then nothing is to be run).
bool ParseCommandLine(int argc, char** argv, DesktopOptions& out, std::string& error, bool& helpShown);

}  // namespace hop::desktop
