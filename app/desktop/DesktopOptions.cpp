/*
 * Turns the arguments into the DesktopOptions that RunGame plays by. CLI11 first gathers most
 * values as plain text; they are then checked one after another, and the first bad one ends the
 * parse with a message naming its option. Run files for a ghost, a watched run or a replay are
 * read and parsed here as well, so a broken one is reported before a window opens. Some checks
 * look at options resolved earlier, so the order of the blocks matters.
 */
#include "app/desktop/DesktopOptions.h"

#include "app/tools/CommandLine.h"
#include "app/tools/OptionFiles.h"
#include "app/tools/ReplaySession.h"
#include "app/desktop/DesktopOnline.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <limits>

#include "engine/base/NumberText.h"

namespace hop::desktop {

namespace {

// A replay file read as one from the network is: no more than a run may take, and a regular file
// (a FIFO would hang the game).
bool ReadRunFile(const char* option, const std::string& path, std::string& bytes, std::string& error) {
    return app::ReadInputFile(option, path, app::kMaxOutsideReplayBytes, bytes, error);
}

// Zero is allowed and a negative time is refused; the upper bound is only the largest finite
// double.
bool ParseSeconds(std::string_view text, double& out) {
    return engine::ParseNumber(text, 0, std::numeric_limits<double>::max(), out);
}

}  // namespace

// On failure `o` may already hold the options accepted before the bad one, so the caller must not
// run with it.
bool ParseCommandLine(int argc, char** argv, DesktopOptions& o, std::string& error, bool& helpShown) {
    helpShown = false;
    CLI::App app{"Hopscale: hop up the staircase, outrun the spikes.\n"
                 "Left half of the window (or Left / A): a short hop. Right half (or Right / D): a long hop.",
                 "hopscale"};
    // Empty text stands for an option that was not given, which is what the empty() tests below
    // rely on.
    std::string window, seed, quitAt, dataDir;
    std::vector<std::string> shots;
    app::InputOptions input;
    app::SetupOptions setupOptions;
    app.add_option("--window", window,
                   "window size in points, WxH (default: the largest portrait size the display has room for, "
                   "from 540x960 to 1080x1920)");
    app.add_flag("--fullscreen", o.fullscreen, "start full screen (F11 switches)");
    app.add_option("--data-dir", dataDir, "where progress is kept (default $XDG_DATA_HOME/hopscale or ~/.local/share/hopscale)");
    app.add_option("--seed", seed, "random seed: the same seed and touches replay the same run (default: a fresh one)");
    input.AddTo(app);
    setupOptions.AddTo(app);
    // take_all keeps the value of every --screenshot on the command line, not just one.
    app.add_option("--screenshot", shots, "T:FILE: write the first frame whose unscaled time has reached T as a PNG")->take_all();
    app.add_option("--quit-at", quitAt, "quit (saving, as closing the window does) at unscaled time T");
    app.add_flag("--verbose", o.verbose, "show info lines on the terminal too (warnings and errors always show)");
    app::BotOptions bot;
    bot.AddTo(app);
    std::string stats, record, replay, replaySpeed, ghost, watch, server;
    app.add_option("--server", server,
                   "URL: play on this online board (http:// or https://), kept for the next launches; off: forget it");
    app.add_option("--stats", stats, "FILE: write the play's statistics as one JSON object at the end (\"-\" for standard output)");
    app.add_option("--record", record, "FILE: record the play (seed, step, screen, store, every touch) to replay it");
    app.add_option("--replay", replay, "FILE: play a recorded play again exactly (the window's size follows it)");
    app.add_option("--replay-speed", replaySpeed, "X: how fast a replay runs, 1 for as recorded (default 1)");
    app.add_option("--ghost", ghost,
                   "FILE: a recorded run as the daily climb's ghost: the game starts on its seed with the run beside");
    app.add_option("--watch", watch, "FILE: start by watching a recorded run at 1x, 2x or 4x (Back goes to play)");
    if (!app::ParseOrHelp(app, argc, argv, error, helpShown)) return false;
    // Help counts as success and skips all the checks below, so the caller has to look at
    // helpShown before using `o`.
    if (helpShown) return true;
    // Without --window the width and height keep their defaults of 540 and 960. A replay further
    // down may still replace them and switch the fitting off.
    o.fitDisplay = window.empty();
    if (!window.empty() && !app::ParseSize(window, 64, o.width, o.height)) {
        error = "--window '" + window + "' must look like 540x960 (each side from 64 to 16384)";
        return false;
    }
    if (!dataDir.empty()) o.dataDir = dataDir;
    if (!seed.empty()) {
        uint64_t v = 0;
        if (!app::ParseSeed(seed, v)) {
            error = "--seed '" + seed + "' is not a whole number";
            return false;
        }
        o.seed = v;
    }
    for (const std::string& s : shots) {
        auto colon = s.find(':');
        Screenshot shot;
        // The first colon splits: 1.5:shot.png gives time 1.5 and file shot.png, and 2:a:b.png
        // gives the file a:b.png. 2: ends at its colon and is refused, since an empty file name
        // would mean a shot for the hooks alone.
        if (colon == std::string::npos || !ParseSeconds(s.substr(0, colon), shot.t) || colon + 1 == s.size()) {
            error = "--screenshot '" + s + "' must look like T:FILE (T in seconds)";
            return false;
        }
        shot.file = s.substr(colon + 1);
        // Written at time T, checked now: a name that cannot be written stops nothing late.
        if (!app::CheckOutputPath("--screenshot", shot.file, error)) return false;
        o.screenshots.push_back(shot);
    }
    if (!quitAt.empty()) {
        double t;
        if (!ParseSeconds(quitAt, t)) {
            error = "--quit-at '" + quitAt + "' is not a number of seconds";
            return false;
        }
        o.quitAt = t;
    }
    // This also settles the trace file, which the --watch check below reads, so it has to run
    // before that check.
    if (!input.Resolve(o.inputs, o.traceFile, error)) return false;
    if (!setupOptions.Resolve(o.prefs, o.prefTexts, o.ads, o.games, error)) return false;
    if (!bot.Resolve(o.bot, error)) return false;
    if (!server.empty()) {
        // "off" is no address and has to be let through by name. It is passed on as it stands:
        // ChooseServer gives it its meaning and updates the kept setting. RunGame skips that call
        // for a replay, so a --server given with one is not kept.
        if (server != "off" && !IsServerAddress(server)) {
            error = "--server '" + server + "' must be an http:// or https:// address, or off";
            return false;
        }
        o.server = server;
    }
    if (!stats.empty()) o.statsFile = stats;
    if (!record.empty()) o.recordFile = record;
    if (!replaySpeed.empty()) {
        if (replay.empty()) {
            error = "--replay-speed needs --replay";
            return false;
        }
        // RunGame divides its step of 1/60 s by this value, so zero must stay out of range. At 20
        // the pacer gets a step of 1/1200 s and at most 40 steps a frame.
        if (!engine::ParseNumber(replaySpeed, 0.1, 20, o.replaySpeed)) {
            error = "--replay-speed '" + replaySpeed + "' must be a number from 0.1 to 20";
            return false;
        }
    }
    if (!ghost.empty()) {
        // RunGame prefers a replay's seed to the ghost's, so the ghost could end up beside a run
        // on another staircase.
        if (!replay.empty()) {
            error = "--ghost cannot be given with --replay";
            return false;
        }
        std::string bytes;
        if (!ReadRunFile("--ghost", ghost, bytes, error)) return false;
        // Held through a pointer, so RunGame can prepare and attach the ghost although its options
        // are const. An explicit --seed still wins over the ghost's own seed.
        o.ghost = std::make_shared<app::DailyGhost>();
        if (!o.ghost->SetReplay(bytes, error)) {
            error = "--ghost '" + ghost + "': " + error;
            return false;
        }
    }
    if (!watch.empty()) {
        // RunGame shows a watched run only when the play is not replayed, recorded, traced,
        // measured or played by the bot. Refusing the pair here tells the player, where RunGame
        // would drop the watch without a word.
        if (!replay.empty() || !record.empty() || bot.bot || o.traceFile || o.statsFile) {
            error = "--watch cannot be given with --replay, --record, --bot, --trace or --stats";
            return false;
        }
        std::string bytes;
        // Filled while still writable, then handed over as a pointer to const.
        auto run = std::make_shared<app::Replay>();
        if (!ReadRunFile("--watch", watch, bytes, error)) return false;
        if (!app::ParseOutsideReplay(bytes, "the run", *run, error)) {
            error = "--watch '" + watch + "': " + error;
            return false;
        }
        o.watch = std::move(run);
    }
    if (!replay.empty()) {
        app::Replay r;
        // The listed options would set what the recording itself supplies: seed, store, services
        // and touches. --window is not among them, as it changes only the window and not the size
        // the game plays at.
        if (!app::LoadReplayOption(app, replay,
                                   {"--seed", "--data-dir", "--pref", "--pref-text", "--ads", "--games", "--tap", "--touch",
                                    "--click", "--script", "--bot"},
                                   r, error))
            return false;
        // The window shows the recorded screen, unless told otherwise.
        if (window.empty()) {
            // A play recorded at 48x800 opens a 64x800 window, 64 being the smallest side --window
            // takes too. The game itself still gets 48x800 from the header.
            o.width = std::max(64, r.header.width);
            o.height = std::max(64, r.header.height);
            o.fitDisplay = false;  // the recorded size, not the display's
        }
        // Moved only now, because the window size above is read from its header.
        o.replay = std::move(r);
    }
    return true;
}

}  // namespace hop::desktop
