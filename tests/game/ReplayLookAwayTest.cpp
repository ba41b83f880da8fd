// A run the player paused by looking away (the app hidden or out of focus) replays to the same
// game: the touches after the look-away were made on the pause screen, and a replay that left the
// pause out would hop with them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/session/GameSession.h"
#include "app/session/RunTrace.h"
#include "app/tools/Replay.h"
#include "app/session/TouchSources.h"
#include "app/tools/Bot.h"
#include "app/tools/ScriptedInput.h"
#include "engine/base/FixedStepClock.h"
#include "engine/base/Time.h"
#include "tests/game/SimRun.h"

namespace {

using hop::app::ScriptedInput;
using nlohmann::json;

// A scripted click, t seconds into the run, on the object with this name.
ScriptedInput Click(double t, const char* name) { return {t, ScriptedInput::Kind::Click, false, {}, name}; }

TEST(ReplayLookAwayTest, ARunPausedByLookingAwayReplaysToTheSameGame) {
    const std::string record = hop::test::TempPath("replay_look_away.jsonl");
    const double dt = 1.0 / 60.0;
    // At 60 steps a second the look-away comes at 2.5 seconds and the run ends at 9. Resume is
    // clicked at 4.5 seconds, about step 270, so the pause lasts some 120 steps with the bot still
    // tapping.
    const uint64_t lookAwayStep = 150, steps = 540;
    // The bot plays on through the pause (its taps land on the pause screen) until Resume.
    const std::vector<ScriptedInput> resume = {Click(4.5, "ButtonResume")};
    hop::app::BotSettings play;
    play.rate = 4;
    play.restarts = 0;
    json recorded;
    uint64_t pausedBefore = 0;
    {
        hop::app::ReplayWriter writer;
        std::string error;
        ASSERT_TRUE(writer.Open(record, error)) << error;
        // One fixed start time goes to both the session's clock and the header, so the replay does
        // not depend on the real time of day.
        int64_t wall = 0;
        ASSERT_TRUE(hop::app::ParseWallClock("2026-03-01T12:00:00", wall));
        engine::LocalAdSettings ads;
        engine::LocalGamesSettings games;
        ASSERT_TRUE(engine::LocalAdService::ParseSettings("init=fail", ads, error)) << error;
        engine::FixedStepClock clock(dt);
        hop::app::SessionParts parts;
        parts.clock = &clock;
        hop::app::SessionSetup setup;
        setup.seed = 9;
        setup.ads = hop::app::GameAdSettings(ads, setup.seed);
        setup.games = games;
        setup.log = [](engine::LogLevel, std::string_view) {};
        // The header has to hold what the session starts from: the same seed, step, clock and
        // service settings, and the store as it is before the load. A value that differed here
        // would make the replay start from another game.
        setup.beforeLoad = [&](hop::app::GameSession& session) {
            hop::app::UseSteppedWallClock(wall);
            hop::app::ReplayHeader h;
            h.host = "sim";
            h.seed = 9;
            h.dt = dt;
            h.clock = hop::app::FormatWallClock(wall);
            h.ads = hop::app::FormatAdSettings(ads);
            h.games = hop::app::FormatGamesSettings(games);
            h.store = session.store().All();
            writer.Begin(h);
        };
        hop::app::GameSession session(parts, std::move(setup));
        hop::app::ScriptedTouchSource scripted(resume, session.scene(), 100);
        hop::app::Bot bot(session.scene(), play, 9, session.ads());
        // The bot's taps and the Resume click are joined first and recorded after, so the file
        // holds both. Recording the bot alone would leave the replay on the pause screen.
        hop::app::BothTouchSources touches(bot, scripted);
        hop::app::RecordingTouchSource recorder(touches, writer);
        session.SetTouches(&recorder);
        for (uint64_t i = 0; i < steps; ++i) {
            if (i == lookAwayStep) {
                ASSERT_TRUE(session.LookAway()) << "a run under way pauses";
                // The pause is made between two steps, so it belongs to the frame the next Step
                // runs, one past the current count. It is written before that step because the
                // reader refuses lines whose frames go backwards.
                pausedBefore = engine::Time::Main().frameCount() + 1;
                writer.LookAway(pausedBefore);
            }
            session.Step();
        }
        // Taken while the session is alive; it is gone at the end of this block, before the file
        // is read back.
        recorded = hop::app::FinalSnapshot(session.scene());
        ASSERT_TRUE(writer.Finish(steps));
    }

    hop::app::Replay r;
    std::string error;
    ASSERT_TRUE(hop::app::LoadReplay(record, r, error)) << error;
    EXPECT_EQ(r.lookAways, std::vector<uint64_t>{pausedBefore});

    // Guards the comparison below: two runs that both stayed paused, or both ended early, would
    // match without showing anything.
    ASSERT_GT(recorded["points"].get<int>(), 20) << "the run went on after Resume";
    ASSERT_FALSE(recorded["isGameOver"].get<bool>());
    const auto lines = hop::test::RunSim({"--replay", record});
    ASSERT_FALSE(lines.empty());
    const json& f = lines.back();
    ASSERT_EQ(f["kind"], "final");
    // Compared key by key, so a failure names the part of the game that went another way.
    for (const char* key : {"points", "player", "isGameOver", "spikes", "camera", "lives"})
        EXPECT_EQ(f[key], recorded[key]) << key;
}

// A look-away line that says false is an error, not a line to skip. Errors are matched by a part
// of their text.
TEST(ReplayLookAwayTest, ALookAwayLineIsReadOnlyWhenWhole) {
    const std::string head =
        "{\"format\":\"hopscale-replay\",\"version\":1,\"seed\":1,\"dt\":0.016666666666666666,\"screen\":[1080,1920],"
        "\"clock\":\"2026-01-01T12:00:00\",\"ads\":\"init=fail\",\"games\":\"signin=ok\",\"store\":{}}\n";
    // The checksum is not what is tested here: a wrong one is refused after the line is read.
    EXPECT_NE(hop::app::ParseReplay(head + "{\"frame\":3,\"look_away\":false}\n").error.find("look_away"),
              std::string::npos);
    // Touches and look-aways share one frame order: a look-away at frame 4 after a touch at frame
    // 9 is refused.
    EXPECT_NE(hop::app::ParseReplay(head + "{\"frame\":9,\"finger\":0,\"phase\":\"began\",\"x\":1,\"y\":1}\n"
                                           "{\"frame\":4,\"look_away\":true}\n")
                  .error.find("back in time"),
              std::string::npos);
}

}  // namespace
