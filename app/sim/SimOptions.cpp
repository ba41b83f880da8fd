/*
 * Turns the simulator's arguments into a filled SimOptions or an error text. Most values are
 * collected as text first and then checked one after another. The first bad one ends the parse, so
 * a failed call can leave the options partly filled. Length and step are checked before the frame
 * count that needs both, and a replay is loaded last.
 */
#include "app/sim/SimOptions.h"

#include "app/tools/CommandLine.h"

#include <CLI/CLI.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cmath>
#include <cstdint>

#include "engine/base/NumberText.h"

namespace hop::sim {

bool ParseCommandLine(int argc, char** argv, SimOptions& o, std::string& error, bool& helpShown) {
    helpShown = false;
    CLI::App app{"Runs Hopscale's real scene headlessly and writes what happens as JSON Lines.", "hopscale-sim"};
    // Kept as text so that empty can mean "not given": the default in SimOptions then stays, and
    // an error can quote what was typed.
    std::string dt = "", seconds = "", screen = "";
    hop::app::InputOptions input;
    std::string seed;
    app.add_option("--seed", seed, "random seed (default 1)");
    app.add_option("--dt", dt, "fixed frame step in seconds (default 1/60)");
    app.add_option("--seconds", seconds, "how long to run, in unscaled seconds (default 10)");
    app.add_option("--screen", screen, "screen size in pixels, WxH (default 1080x1920)");
    // Bound straight to the optional, so "not given" (unset, a temporary folder) stays distinct
    // from "given but empty", which is refused further down.
    app.add_option("--data-dir", o.dataDir, "where the store lives (default: a temporary folder, removed at exit)");
    hop::app::SetupOptions setupOptions;
    setupOptions.AddTo(app);
    input.AddTo(app);
    app::BotOptions bot;
    bot.AddTo(app);
    std::string stats, record, replay;
    app.add_option("--stats", stats, "FILE: write the play's statistics as one JSON object (\"-\" for standard output)");
    app.add_option("--record", record, "FILE: record the play (seed, step, screen, store, every touch) to replay it");
    app.add_option("--replay", replay, "FILE: play a recorded play again exactly");
    if (!app::ParseOrHelp(app, argc, argv, error, helpShown)) return false;
    if (helpShown) return true;
    if (!seed.empty() && !app::ParseSeed(seed, o.seed)) {
        error = "--seed '" + seed + "' is not a whole number";
        return false;
    }
    // ParseNumber's range starts at 0, so the second test is what keeps a zero step out of the
    // division by o.dt below.
    if (!dt.empty() && (!engine::ParseNumber(dt, 0, 1, o.dt) || o.dt < kMinDt)) {
        error = "--dt '" + dt + "' must be a number of seconds from 0.0001 to 1";
        return false;
    }
    // Length and step together give the frame count: the defaults, 10 s at 1/60 s, make 600
    // frames.
    if (!seconds.empty() && !engine::ParseNumber(seconds, 0, 24 * 3600, o.seconds)) {
        error = "--seconds '" + seconds + "' must be a number of seconds from 0 to 86400";
        return false;
    }
    // Counted as the run counts them.
    if (std::llround(o.seconds / o.dt) > kMaxFrames) {
        error = "--seconds and --dt ask for " + std::to_string(std::llround(o.seconds / o.dt)) + " frames, more than " +
                std::to_string(kMaxFrames);
        return false;
    }
    if (o.dataDir) {
        struct stat st {};
        // Tested before stat, which reports an empty path as ENOENT, and ENOENT is accepted below
        // as a folder that does not exist yet.
        if (o.dataDir->empty()) {
            error = "--data-dir is empty";
            return false;
        }
        if (::stat(o.dataDir->c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                error = "--data-dir '" + *o.dataDir + "' is not a folder";
                return false;
            }
            // Creating a file in a folder takes both write and search permission on it.
            if (::access(o.dataDir->c_str(), W_OK | X_OK) != 0) {
                error = "--data-dir '" + *o.dataDir + "' cannot be written (" + std::strerror(errno) + ")";
                return false;
            }
        } else if (errno != ENOENT) {
            error = "--data-dir '" + *o.dataDir + "' cannot be used (" + std::strerror(errno) + ")";
            return false;
        }
    }
    if (!screen.empty() && !app::ParseSize(screen, 1, o.width, o.height)) {
        error = "--screen '" + screen + "' must look like 1080x1920";
        return false;
    }
    if (!input.Resolve(o.inputs, o.traceFile, error)) return false;
    if (!setupOptions.Resolve(o.prefs, o.prefTexts, o.services.ads, o.services.games, error)) return false;
    if (!bot.Resolve(o.bot, error)) return false;
    // A bot that stops by itself runs until it does, unless told otherwise.
    if (o.bot && o.bot->restarts >= 0 && seconds.empty()) o.seconds = 24 * 3600;
    if (!stats.empty()) o.statsFile = stats;
    if (!record.empty()) o.recordFile = record;
    if (!replay.empty()) {
        // The replay says how the play starts and what it is given.
        app::Replay r;
        // The listed options set things a replay supplies itself. --data-dir, --stats and --record
        // are not among them: RunSimulation still takes those from the options.
        if (!app::LoadReplayOption(app, replay,
                                   {"--seed", "--dt", "--seconds", "--screen", "--pref", "--pref-text", "--tap", "--touch",
                                    "--click", "--script", "--ads", "--games", "--bot"},
                                   r, error))
            return false;
        o.replay = std::move(r);
    }
    return true;
}

}  // namespace hop::sim
