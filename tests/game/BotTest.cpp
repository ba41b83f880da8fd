// The simulator's bot: what it taps for the path ahead, and a play of several runs that it ends
// by itself, with the statistics of that play.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/tools/Bot.h"
#include "app/tools/Replay.h"
#include "game/run/GameManager.h"
#include "game/run/PlatformLogic.h"
#include "tests/game/GameHarness.h"
#include "tests/game/SimRun.h"

using nlohmann::json;
using Style = hop::app::BotSettings::Style;

namespace {

// Makes the slot at (x, y) a gap (or leaves its platform) in the freshly laid path.
void SetSlot(hop::GameManager& gm, float x, float y, bool platform) {
    for (hop::PlatformLogic* p : gm.obstacleRectanglePrefabList) {
        const engine::Vec3 q = p->transform().position();
        if (std::fabs(q.x - x) < 0.01f && std::fabs(q.y - y) < 0.01f) p->gameObject().SetActive(platform);
    }
}

struct Choice {
    const char* name;  // the test's name
    const char* what;
    Style style;
    bool next, afterNext;
    double miss;
    bool right;
};

class BotChoiceTest : public ::testing::TestWithParam<Choice> {};

TEST_P(BotChoiceTest, TapsTheSideThePathAheadCallsFor) {
    const Choice& c = GetParam();
    hop::test::GameHarness game;
    const engine::Vec3 p = game.player();
    SetSlot(game.gm(), p.x + 3, p.y + 1, c.next);
    SetSlot(game.gm(), p.x + 6, p.y + 3, c.afterNext);

    hop::app::BotSettings settings;
    settings.style = c.style;
    settings.miss = c.miss;
    hop::app::Bot bot(game.scene, settings, 1);
    const hop::app::PathAhead seen = bot.Look();
    EXPECT_EQ(seen.next, c.next);
    EXPECT_EQ(seen.afterNext, c.afterNext);
    std::vector<engine::Touch> out;
    double t = 0;
    for (; t < 2 && out.empty(); t += 1.0 / 60) bot.Poll(t, out);
    ASSERT_EQ(out.size(), 1u) << c.what;
    EXPECT_EQ(out[0].phase, engine::TouchPhase::Began);
    EXPECT_EQ(out[0].position.x >= game.width() * 0.5f, c.right) << c.what << " x=" << out[0].position.x;
    // Three taps a second, each interval jittered by a fifth at most.
    EXPECT_GE(t, 0.8 / 3) << c.what;
    EXPECT_LE(t, 1.2 / 3 + 2.0 / 60) << c.what;
    // The finger lifts in the next frame, where it came down.
    out.clear();
    bot.Poll(t, out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].phase, engine::TouchPhase::Ended);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, BotChoiceTest,
    ::testing::Values(Choice{"ShortStylePlatformAhead", "short style, platform ahead: short hop", Style::Short, true, true, 0, false},
                      Choice{"ShortStyleGapAhead", "short style, gap ahead: long hop", Style::Short, false, true, 0, true},
                      Choice{"LongStyleLongHopLands", "long style, a long hop lands: long hop", Style::Long, true, true, 0, true},
                      Choice{"LongStyleGapTwoOn", "long style, gap two slots on: short hop", Style::Long, true, false, 0, false},
                      Choice{"AlwaysMissing", "always missing: the wrong side", Style::Short, true, true, 1, true}),
    [](const ::testing::TestParamInfo<Choice>& info) { return std::string(info.param.name); });

TEST(BotTest, OptionsAreCheckedBeforeAnythingRuns) {
    struct Bad {
        std::vector<std::string> args;
        const char* says;
    };
    for (const Bad& bad : {Bad{{"--bot-rate", "3"}, "need --bot"}, Bad{{"--bot", "--bot-style", "wide"}, "--bot-style"},
                           Bad{{"--bot", "--bot-rate", "0"}, "--bot-rate"}, Bad{{"--bot", "--bot-delay", "x"}, "--bot-delay"},
                           Bad{{"--bot", "--bot-miss", "1.5"}, "--bot-miss"},
                           Bad{{"--bot", "--bot-restarts", "-1"}, "--bot-restarts"}}) {
        std::vector<std::string> args = bad.args;
        args.insert(args.begin(), "hopscale-sim");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        hop::sim::SimOptions options;
        std::string error;
        bool help = false;
        EXPECT_FALSE(hop::sim::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options, error, help));
        EXPECT_NE(error.find(bad.says), std::string::npos) << error;
    }
}

// The rate prompt comes up over the game-over screen after many games; the bot answers it and
// plays on instead of waiting on it for ever.
TEST(BotTest, PlaysOnPastTheRatePrompt) {
    auto run = hop::test::RunSimWithStats({"--bot", "--bot-miss", "0.3", "--bot-restarts", "40", "--seed", "5", "--seconds", "900"});
    EXPECT_EQ(run.stats["restarts"], 40);
    EXPECT_EQ(run.stats["continues"], 0);
    // The count of games reached the prompt's 30, and "later" set it back to 0.
    int most = 0;
    bool answered = false;
    for (const json& l : run.lines) {
        if (l["kind"] != "store" || l["key"] != "NUMOFLEVELPLAYED" || l["op"] != "set_int") continue;
        const int n = l["value"];
        most = std::max(most, n);
        answered = answered || (most >= 30 && n == 0);
    }
    EXPECT_TRUE(answered) << "most games counted: " << most;
}

// A play the bot ends by itself: its restarts and continues through the game-over screen, taps
// inside the screen only, and statistics that agree with the trace.
TEST(BotTest, PlaysRunsWithContinuesAndRestartsAndStops) {
    const std::string record = hop::test::TempPath("bot_play.jsonl");
    auto run = hop::test::RunSimWithStats({"--bot", "--bot-continue", "--bot-restarts", "2", "--bot-miss", "0.15",
                                           "--seed", "5", "--record", record});
    const json& stats = run.stats;
    const auto& lines = run.lines;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(stats["restarts"], 2);
    // Three lives to start with: every game over but the last of each run is continued with one
    // while they last.
    EXPECT_GE(stats["continues"].get<int>(), 3);
    EXPECT_EQ(stats["game_overs"].get<int>(), stats["continues"].get<int>() + 3);
    ASSERT_EQ(stats["points_per_run"].size(), 3u);
    ASSERT_EQ(stats["seconds_per_run"].size(), 3u);
    // Ended by itself on the last game-over screen, long before the time limit.
    EXPECT_LT(stats["frames"].get<long long>(), 60LL * 3600);
    EXPECT_EQ(lines.back()["isGameOver"], true);

    int loads = 0, points = 0, hops = 0;
    for (const json& l : lines) {
        if (l["kind"] == "scene") ++loads;
        if (l["kind"] == "event" && l["name"] == "PlayerManager.OnPlayerJumpStarted") ++hops;
        if (l["kind"] == "event" && l["name"] == "GameManager.OnSetPoint") points = l["args"][0];
    }
    EXPECT_EQ(loads, 3);
    EXPECT_EQ(stats["hops"], hops);
    EXPECT_EQ(stats["points_per_run"].back(), points);
    for (const char* field : {"game_seconds", "diamonds", "peak_rss_kb"}) EXPECT_TRUE(stats[field].is_number()) << field;
    EXPECT_LE(stats["update_us"]["p50"].get<double>(), stats["update_us"]["p99"].get<double>());
    EXPECT_LE(stats["update_us"]["p99"].get<double>(), stats["update_us"]["max"].get<double>());
    EXPECT_GT(stats["scene_load_ms"]["max"].get<double>(), 0);

    // Every touch the bot made was on the screen.
    hop::app::Replay replay;
    std::string error;
    ASSERT_TRUE(hop::app::LoadReplay(record, replay, error)) << error;
    ASSERT_FALSE(replay.touches.empty());
    for (const auto& t : replay.touches) {
        EXPECT_GE(t.touch.position.x, 0);
        EXPECT_GE(t.touch.position.y, 0);
        EXPECT_LT(t.touch.position.x, 1080);
        EXPECT_LT(t.touch.position.y, 1920);
    }
}

}  // namespace
