/*
 * Plays the main scene frame by frame with a fixed step and leaves a trace, and on request
 * statistics and a recording. The start values come either from the options or from a replay's
 * header, and are settled before anything is opened. Outputs are opened next, then the data folder
 * is chosen and locked, then the session is built and stepped in an inner block. Failures inside
 * that block only set the error text, so the temporary folder is still removed before the function
 * returns.
 */
#include "app/sim/SimRunner.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <filesystem>

#include "app/session/GameSession.h"
#include "app/session/RunTrace.h"
#include "app/session/TouchSources.h"
#include "app/tools/Bot.h"
#include "app/tools/OptionFiles.h"
#include "app/tools/Replay.h"
#include "app/tools/ScriptedInput.h"
#include "app/tools/Stats.h"
#include "backends/headless/RecordingUrlOpener.h"
#include "engine/base/FixedStepClock.h"
#include "engine/input/Input.h"
#include "engine/store/FileStorePersistence.h"
#include "engine/store/FolderLock.h"
#include "game/scene/MainScene.h"

namespace hop::sim {

int RunSimulation(const SimOptions& o, Trace& trace, std::string& error, nlohmann::json* statsOut) {
    namespace fs = std::filesystem;
    // A replay brings its own start: seed, step, screen, store, services and wall clock.
    const app::Replay* replay = o.replay ? &*o.replay : nullptr;
    const uint64_t seed = replay ? replay->header.seed : o.seed;
    const double dt = replay ? replay->header.dt : o.dt;
    SimServiceOptions services = o.services;
    if (replay) {
        // Emptied first, so no service setting from the command line mixes with the recorded ones.
        services = {};
        services.ads = {};
        std::string why;  // checked when the replay was read
        engine::LocalAdService::ParseSettings(replay->header.ads, services.ads, why);
        engine::LocalGamesService::ParseSettings(replay->header.games, services.games, why);
    }
    int64_t wallClock = 0;
    if (!app::ParseWallClock(replay ? replay->header.clock : o.clock, wallClock)) {
        error = "the wall clock '" + o.clock + "' must look like 2026-01-01T12:00:00";
        return 2;
    }
    // Every output is opened before anything runs: one that cannot be written stops nothing late.
    app::ReplayWriter recording;
    // Both outputs are opened before mkdtemp, so returning here leaves no temporary folder behind.
    if (o.recordFile && !recording.Open(*o.recordFile, error)) return 2;
    app::OutputFile statsFile;
    if (o.statsFile && !statsFile.Open("--stats", *o.statsFile, app::OutputAccess::Shared, true, error)) return 2;

    std::string dir;
    bool temporary = false;
    if (o.dataDir) {
        dir = *o.dataDir;
    } else {
        // mkdtemp replaces the six X's in place, so afterwards the pattern itself is the folder's
        // path.
        std::string pattern = (fs::temp_directory_path() / "hopscale-sim-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            error = "cannot make a temporary data folder";
            return 1;
        }
        dir = pattern;
        temporary = true;
    }
    // One game plays a folder at a time: a second one would save over the first one's progress.
    engine::FolderLock folderLock;
    // A temporary folder has a fresh name that no other game was given, so it needs no lock. For a
    // given folder only Taken stops the run; with another result it goes on.
    if (!temporary) {
        std::string why;
        if (folderLock.Acquire(dir, why) == engine::FolderLock::Result::Taken) {
            error = "--data-dir '" + dir + "': " + why + " (one game plays a progress folder at a time)";
            return 1;
        }
    }
    const bool collectStats = o.statsFile || statsOut;
    nlohmann::json statistics;
    {
        // The block ends before the temporary folder is removed, so the session and its stores are
        // destroyed while their folder still exists. Locals are destroyed in reverse order: the
        // session, declared after the parts it points to, goes first.
        engine::FileStorePersistence persistence(dir), gamesFile(dir, "games.json", "games service");
        engine::FixedStepClock clock(dt);
        engine::headless::RecordingUrlOpener urls;
        app::Stats stats(o.allocations);
        app::SessionParts parts;
        parts.clock = &clock;
        parts.store = &persistence;
        parts.gamesFile = &gamesFile;
        parts.openUrl = [&urls](std::string_view url) { return urls.Open(url); };
        app::SessionSetup setup;
        setup.seed = seed;
        setup.width = replay ? replay->header.width : o.width;
        setup.height = replay ? replay->header.height : o.height;
        if (replay) {
            // An entry that holds no int must hold a string, because std::get throws on anything
            // else.
            for (const auto& [k, v] : replay->header.store) {
                if (auto* i = std::get_if<int>(&v)) setup.prefs.emplace_back(k, *i);
                else setup.prefTexts.emplace_back(k, std::get<std::string>(v));
            }
        } else {
            setup.prefs = o.prefs;
            setup.prefTexts = o.prefTexts;
        }
        setup.ads = app::GameAdSettings(services.ads, seed);
        setup.games = services.games;
        // Without a trace the game runs unobserved, so the statistics count only its own work.
        setup.trace = trace.enabled() ? &trace : nullptr;
        if (!setup.trace) setup.log = [](engine::LogLevel, std::string_view) {};  // as into a trace that goes nowhere
        // The callback captures locals by reference; those it uses are declared before the session
        // and so outlive it. The recording's header takes screen and store from the live session
        // rather than from the options, so it describes the state the play really starts from.
        setup.beforeLoad = [&](app::GameSession& session) {
            app::UseSteppedWallClock(wallClock);
            if (collectStats) stats.Attach(session.scene());
            if (o.recordFile) {
                app::ReplayHeader header;
                header.host = "sim";
                header.seed = seed;
                header.dt = dt;
                header.width = engine::Screen::width();
                header.height = engine::Screen::height();
                header.clock = app::FormatWallClock(wallClock);
                header.ads = app::FormatAdSettings(services.ads);
                header.games = app::FormatGamesSettings(services.games);
                header.store = session.store().All();
                recording.Begin(header);
            }
        };
        if (collectStats) setup.build = stats.Timed(BuildMainScene);
        app::GameSession session(parts, std::move(setup));

        app::ScriptedTouchSource scripted(o.inputs, session.scene());
        std::optional<app::Bot> bot;
        // The bot shares the run's seed. Tap counts the finger up before using it, so the bot's
        // first finger is 1001, away from low ids that scripted touches may use.
        if (o.bot) bot.emplace(session.scene(), *o.bot, seed, session.ads(), 1000);
        std::optional<app::BothTouchSources> scriptedAndBot;
        if (bot) scriptedAndBot.emplace(scripted, *bot);
        std::optional<app::ReplayTouchSource> replayed;
        if (replay) {
            replayed.emplace(*replay);
            session.PlayLookAways(&replay->lookAways);
        }
        // A replay wins over the bot, and the bot, merged with the script, over the script alone.
        // The casts give the branches one common pointer type.
        engine::TouchSource* source = replay ? static_cast<engine::TouchSource*>(&*replayed)
                                      : bot  ? static_cast<engine::TouchSource*>(&*scriptedAndBot)
                                             : &scripted;
        // The recorder wraps whichever source was chosen, so a bot's taps are recorded as plain
        // touches and a replay of them needs no bot.
        app::RecordingTouchSource recorder(*source, recording);
        session.SetTouches(o.recordFile ? &recorder : source);

        // Rounded, not cut off: 0.3 / 0.1 gives 2.9999999999999996 in doubles, which must count as
        // 3 frames, not 2.
        const auto frames =
            replay ? static_cast<long long>(replay->frames) : static_cast<long long>(std::llround(o.seconds / dt));
        bool running = true;
        long long ran = 0;
        while (ran < frames && running && !(o.stop && *o.stop)) {
            if (collectStats) stats.BeginFrame();
            running = session.Step();
            if (collectStats) stats.EndFrame();
            // Counted before the bot's break, so the frame that ends the play is included. Finish
            // stores this number, and a replay runs for the count it was given.
            ++ran;
            if (bot && bot->finished()) break;
        }
        // The snapshot is taken before the quit steps and written after them: it is the last line.
        nlohmann::json final = app::FinalSnapshot(session.scene());
        session.Quit();
        trace.Write("final", std::move(final));
        if (collectStats) {
            statistics = stats.Result();
            stats.Detach();
        }
        // No return here: the temporary folder must still be removed, and the check of the error
        // text after that gives the 1.
        if (o.recordFile && !recording.Finish(static_cast<uint64_t>(ran)))
            error = "--record '" + *o.recordFile + "' could not be written whole";
    }
    if (temporary) {
        // The error_code form does not throw, and a folder that could not be removed does not
        // change the result.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // The caller must pass the error text in empty, as main does: text left over from earlier
    // would make a good run return 1.
    if (!error.empty()) return 1;
    if (statsOut) *statsOut = statistics;
    if (o.statsFile) {
        statsFile.stream() << statistics.dump() << "\n";
        if (!statsFile.Close()) {
            error = "--stats '" + *o.statsFile + "' could not be written";
            return 1;
        }
    }
    return 0;
}

}  // namespace hop::sim
