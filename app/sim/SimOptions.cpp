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
    std::vector<std::string> prefs, prefTexts;
    hop::app::InputOptions input;
    std::string seed;
    app.add_option("--seed", seed, "random seed (default 1)");
    app.add_option("--dt", dt, "fixed frame step in seconds (default 1/60)");
    app.add_option("--seconds", seconds, "how long to run, in unscaled seconds (default 10)");
    app.add_option("--screen", screen, "screen size in pixels, WxH (default 1080x1920)");
    app.add_option("--data-dir", o.dataDir, "where the store lives (default: a temporary folder, removed at exit)");
    app.add_option("--pref", prefs, "KEY=INT: store an integer before the scene loads")->take_all();
    app.add_option("--pref-text", prefTexts, "KEY=TXT: store a text before the scene loads")->take_all();
    input.AddTo(app);
    // The local ad and games services (app/sim/ServiceSettings.h).
    std::string adsText, gamesText;
    app.add_option("--ads", adsText, "TEXT: the ad service, e.g. init=ok,fill=1,latency=0.5,rewarded=watch");
    app.add_option("--games", gamesText, "TEXT: the games service, e.g. signin=ok,latency=0.5");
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
    for (const std::string& p : prefs) {
        auto eq = p.find('=');
        int64_t v = 0;
        if (eq == std::string::npos || eq == 0 ||
            !engine::ParseWholeNumber(std::string_view(p).substr(eq + 1), INT32_MIN, INT32_MAX, v)) {
            error = "--pref '" + p + "' must look like KEY=INT";
            return false;
        }
        o.prefs.emplace_back(p.substr(0, eq), static_cast<int>(v));
    }
    for (const std::string& p : prefTexts) {
        auto eq = p.find('=');
        if (eq == std::string::npos || eq == 0) {
            error = "--pref-text '" + p + "' must look like KEY=TEXT";
            return false;
        }
        o.prefTexts.emplace_back(p.substr(0, eq), p.substr(eq + 1));
    }
    if (!input.Resolve(o.inputs, o.traceFile, error)) return false;
    if (!ParseServiceSettings(adsText, gamesText, o.services, error)) return false;
    return true;
}

}  // namespace hop::sim
