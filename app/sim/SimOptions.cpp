#include "app/sim/SimOptions.h"

#include "app/common/CommandLine.h"

#include <CLI/CLI.hpp>
#include <cstdint>

#include "platform/NumberText.h"

namespace hop::sim {

bool ParseCommandLine(int argc, char** argv, SimOptions& o, std::string& error, bool& helpShown) {
    helpShown = false;
    CLI::App app{"Runs Hopscale's real scene headlessly and writes what happens as JSON Lines.", "hopscale-sim"};
    std::string dt = "", seconds = "", screen = "";
    hop::app::InputOptions input;
    std::string seed;
    app.add_option("--seed", seed, "random seed (default 1)");
    app.add_option("--dt", dt, "fixed frame step in seconds (default 1/60)");
    app.add_option("--seconds", seconds, "how long to run, in unscaled seconds (default 10)");
    app.add_option("--screen", screen, "screen size in pixels, WxH (default 1080x1920)");
    app.add_option("--data-dir", o.dataDir, "where the store lives (default: a temporary folder, removed at exit)");
    hop::app::SetupOptions setupOptions;
    setupOptions.AddTo(app);
    input.AddTo(app);
    if (!app::ParseOrHelp(app, argc, argv, error, helpShown)) return false;
    if (helpShown) return true;
    if (!seed.empty() && !app::ParseSeed(seed, o.seed)) {
        error = "--seed '" + seed + "' is not a whole number";
        return false;
    }
    if (!dt.empty() && (!engine::ParseNumber(dt, 0, 1, o.dt) || o.dt <= 0)) {
        error = "--dt '" + dt + "' must be a number of seconds above 0 and at most 1";
        return false;
    }
    if (!seconds.empty() && !engine::ParseNumber(seconds, 0, 24 * 3600, o.seconds)) {
        error = "--seconds '" + seconds + "' must be a number of seconds from 0 to 86400";
        return false;
    }
    if (!screen.empty() && !app::ParseSize(screen, 1, o.width, o.height)) {
        error = "--screen '" + screen + "' must look like 1080x1920";
        return false;
    }
    if (!input.Resolve(o.inputs, o.traceFile, error)) return false;
    if (!setupOptions.Resolve(o.prefs, o.prefTexts, o.services.ads, o.services.games, error)) return false;
    return true;
}

}  // namespace hop::sim
