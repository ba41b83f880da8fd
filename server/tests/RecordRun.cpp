/*
 * Plays one bot-driven run of the game headless, in fixed steps of a sixtieth of a second, and
 * returns the replay text with the points, game over and frame count it ended with. Touches from
 * the bot and, for a look-away run, a scripted press of Resume are merged and go through a
 * recorder into the replay writer on their way to the session. The writer works on a temporary
 * file, which is read back and removed once the session is gone.
 */
#include "server/tests/RecordRun.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/session/GameSession.h"
#include "app/session/TouchSources.h"
#include "app/tools/Replay.h"
#include "app/tools/ScriptedInput.h"
#include "engine/base/Time.h"
#include "engine/base/FixedStepClock.h"
#include "engine/services/LocalAdService.h"
#include "engine/services/LocalGamesService.h"
#include "game/player/PlayerManager.h"
#include "game/run/GameManager.h"
#include "game/scene/MainScene.h"

namespace hop::server::test {

RecordedRun RecordRun(const RecordSetup& s) {
    // mkstemp replaces the X's in place with a unique name and creates the file. Only the name is
    // wanted, since the writer opens it by path.
    char path[] = "/tmp/hs-record-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) throw std::runtime_error("no temporary file");
    close(fd);
    engine::LocalAdSettings ads;
    engine::LocalGamesSettings games;
    std::string why;
    engine::LocalAdService::ParseSettings(s.ads, ads, why);
    int64_t wall = 0;
    app::ParseWallClock(s.clock, wall);
    const double dt = 1.0 / 60.0;

    RecordedRun out;
    {
        // Declared before the session, so it outlives the recorder and the callbacks that refer to
        // it.
        app::ReplayWriter writer;
        if (!writer.Open(path, why)) throw std::runtime_error(why);
        engine::FixedStepClock clock(dt);
        app::SessionParts parts;
        parts.clock = &clock;
        app::SessionSetup setup;
        setup.seed = s.seed;
        for (const auto& [k, v] : s.store) {
            if (auto* i = std::get_if<int>(&v)) setup.prefs.emplace_back(k, *i);
            else setup.prefTexts.emplace_back(k, std::get<std::string>(v));
        }
        setup.ads = app::GameAdSettings(ads, s.seed);
        setup.games = games;
        setup.log = [](engine::LogLevel, std::string_view) {};
        setup.beforeLoad = [&](app::GameSession& session) {
            // The wall clock is set to the very time the header names, before the scene loads.
            app::UseSteppedWallClock(wall);
            app::ReplayHeader h;
            h.host = "sim";
            h.seed = s.seed;
            h.dt = dt;
            h.width = 1080;
            h.height = 1920;
            h.clock = app::FormatWallClock(wall);
            h.ads = app::FormatAdSettings(ads);
            h.games = app::FormatGamesSettings(games);
            h.store = session.store().All();
            writer.Begin(h);
        };
        app::GameSession* live = nullptr;
        bool reloaded = false;
        // `live` is still null while the session's constructor runs, so a build in there is no
        // restart. A later one is, and the store is copied before the new scene can change it.
        setup.build = [&](engine::Scene& scene) {
            if (live && !reloaded) out.storeAtRestart = live->store().All();
            reloaded = live != nullptr;
            BuildMainScene(scene);
        };
        app::GameSession session(parts, std::move(setup));
        live = &session;
        app::Bot bot(session.scene(), s.bot, s.seed, session.ads(), 1000);
        // With lookAwayFrame 150 and resumeAfter 2 the press is due at 150/60 + 2 = 4.5 seconds.
        const std::vector<app::ScriptedInput> resume = {
            {static_cast<double>(s.lookAwayFrame) * dt + s.resumeAfter, app::ScriptedInput::Kind::Click, false, {}, "ButtonResume"}};
        app::ScriptedTouchSource scripted(s.lookAwayFrame ? resume : std::vector<app::ScriptedInput>{}, session.scene(), 2000);
        app::BothTouchSources touches(bot, scripted);
        app::RecordingTouchSource recorder(touches, writer);
        session.SetTouches(&recorder);
        // Rounded, not cut, as 1/60 is inexact: 20 seconds are 1200 frames.
        const auto limit = static_cast<uint64_t>(std::llround(s.maxSeconds / dt));
        uint64_t after = 0;
        const auto tail = static_cast<uint64_t>(std::llround(s.secondsAfterGameOver / dt));
        const auto readRun = [&] {
            if (auto* gm = session.scene().FindFirstActive<GameManager>()) out.points = gm->GetPoint();
            if (auto* pm = session.scene().FindFirstActive<PlayerManager>()) out.gameOver = pm->isGameOver;
        };
        while (out.frames < limit) {
            // Read before each step, because the step that restarts leaves a new scene with a new
            // run's values.
            if (s.endAtRestart) readRun();
            // Compares with the frame about to be played: for 150 the pause comes when the count
            // stands at 149.
            if (s.lookAwayFrame && engine::Time::Main().frameCount() + 1 == s.lookAwayFrame) {
                if (!session.LookAway()) throw std::runtime_error("no run under way to pause");
                writer.LookAway(s.lookAwayFrame);
            }
            session.Step();
            ++out.frames;
            if (s.endAtRestart && reloaded) break;
            if (bot.finished() && ++after >= tail) break;
        }
        // After a restart the values read before the last step stand.
        if (!s.endAtRestart || !reloaded) readRun();
        if (!writer.Finish(out.frames)) throw std::runtime_error("the replay could not be written");
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    out.replay = text.str();
    std::remove(path);
    return out;
}

}  // namespace hop::server::test
