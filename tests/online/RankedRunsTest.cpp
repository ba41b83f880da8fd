// Runs played one after another in one session, on tickets, are each the run a fresh session of
// their replay's header plays: what the server does to rank them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/session/GameSession.h"
#include "app/tools/Bot.h"
#include "app/tools/RankedRuns.h"
#include "app/tools/Replay.h"
#include "engine/base/FixedStepClock.h"
#include "engine/store/MemoryStorePersistence.h"
#include "game/player/PlayerManager.h"
#include "game/run/GameManager.h"
#include "testing/MemoryBoard.h"

namespace {

using nlohmann::json;

struct Played {
    int points = 0;
    bool gameOver = false;
    bool reloaded = false;
};

// As the server plays a posted run: a fresh session from the header, the touches in their frames.
Played PlayAgain(const hop::app::Replay& replay) {
    const auto& h = replay.header;
    engine::LocalAdSettings ads;
    engine::LocalGamesSettings games;
    std::string why;
    EXPECT_TRUE(engine::LocalAdService::ParseSettings(h.ads, ads, why)) << why;
    EXPECT_TRUE(engine::LocalGamesService::ParseSettings(h.games, games, why)) << why;
    int64_t clock = 0;
    EXPECT_TRUE(hop::app::ParseWallClock(h.clock, clock));
    engine::FixedStepClock frameClock(h.dt);
    hop::app::SessionParts parts;
    parts.clock = &frameClock;
    hop::app::SessionSetup setup;
    setup.seed = h.seed;
    setup.width = h.width;
    setup.height = h.height;
    for (const auto& [k, v] : h.store) {
        if (auto* i = std::get_if<int>(&v)) setup.prefs.emplace_back(k, *i);
        else setup.prefTexts.emplace_back(k, std::get<std::string>(v));
    }
    setup.ads = hop::app::GameAdSettings(ads, h.seed);
    setup.games = games;
    setup.log = [](engine::LogLevel, std::string_view) {};
    setup.beforeLoad = [&](hop::app::GameSession&) { hop::app::UseSteppedWallClock(clock); };
    hop::app::GameSession session(parts, std::move(setup));
    hop::app::ReplayTouchSource touches(replay);
    session.SetTouches(&touches);
    Played out;
    int points = 0;
    bool over = false;
    for (uint64_t f = 0; f < replay.frames; ++f) {
        if (session.scene().loadCount() == 1) {
            if (auto* gm = session.scene().FindFirstActive<hop::GameManager>()) points = gm->GetPoint();
            if (auto* pm = session.scene().FindFirstActive<hop::PlayerManager>()) over = pm->isGameOver;
        }
        // A reload at the end of the last frame ends the run; one before it is another run.
        if (session.scene().loadCount() > 1) {
            out.reloaded = true;
            break;
        }
        session.Step();
    }
    if (session.scene().loadCount() > 1) {
        out.points = points, out.gameOver = over;  // as the reload found them
        return out;
    }
    if (auto* gm = session.scene().FindFirstActive<hop::GameManager>()) out.points = gm->GetPoint();
    if (auto* pm = session.scene().FindFirstActive<hop::PlayerManager>()) out.gameOver = pm->isGameOver;
    return out;
}

TEST(RankedRunsTest, EachRunOfOneSessionPlaysAgainInAFreshSessionToTheScorePosted) {
    hop::test::MemoryBoard board;
    // A player with tickets in hand, so the first run is ranked too.
    engine::MemoryStorePersistence accountFile(hop::test::MemoryBoard::Account({101, 102}));

    {  // one session at a time: the runs are played again once it has gone
        engine::FixedStepClock clock(1.0 / 60);
        hop::app::SessionParts parts;
        parts.clock = &clock;
        parts.http = &board;
        parts.onlineAccount = &accountFile;
        hop::app::SessionSetup setup;
        setup.seed = 7;
        engine::LocalAdSettings ads;
        std::string why;
        ASSERT_TRUE(engine::LocalAdService::ParseSettings("init=fail", ads, why));
        setup.ads = hop::app::GameAdSettings(ads, 7);
        engine::LocalGamesSettings games;
        games.latency = 0.2;
        setup.games = games;
        setup.online = engine::OnlineGamesSettings{};
        setup.online->nowMs = [] { return int64_t{1798886400000} + 1000; };
        setup.log = [](engine::LogLevel, std::string_view) {};
        std::optional<hop::app::RankedRuns> ranked;
        setup.beforeLoad = [&](hop::app::GameSession& s) {
            ranked.emplace(*s.online(), "test", hop::app::FormatGamesSettings(games));
        };
        setup.beforeEachLoad = [&](hop::app::GameSession& s) { ranked->OnSceneLoad(s); };
        hop::app::GameSession session(parts, std::move(setup));
        hop::app::BotSettings style;
        style.restarts = 2;
        style.miss = 0.08;
        style.continueRuns = true;  // continues with lives and diamonds inside a run
        hop::app::Bot bot(session.scene(), style, 7);
        ranked->SetInner(&bot);
        session.SetTouches(&*ranked);
        ASSERT_TRUE(ranked->recording());
        for (int f = 0; f < 60 * 600 && !bot.finished(); ++f) session.Step();
        ASSERT_TRUE(bot.finished());
        ranked->Finish();
        for (int f = 0; f < 5; ++f) session.Step();  // the posts go out
    }
    ASSERT_EQ(board.posts.size(), 3u) << "three runs: two restarts, then the last game over";
    EXPECT_EQ(board.posts[0].runId, "run-101");
    EXPECT_EQ(board.posts[1].runId, "run-102");
    for (const auto& post : board.posts) {
        SCOPED_TRACE(post.runId);
        const hop::app::ReplayParse parsed = hop::app::ParseReplay(post.body["replay"].get<std::string>());
        ASSERT_TRUE(parsed.replay) << parsed.error;
        EXPECT_EQ(post.body["ticket"], "signed-" + post.runId);
        EXPECT_EQ(parsed.replay->header.ads, "init=fail");
        EXPECT_EQ(parsed.replay->header.clock, "2027-01-02T18:40:00");
        EXPECT_EQ(post.runId, "run-" + std::to_string(parsed.replay->header.seed)) << "played on its ticket's seed";
        const Played again = PlayAgain(*parsed.replay);
        EXPECT_FALSE(again.reloaded);
        EXPECT_TRUE(again.gameOver);
        EXPECT_EQ(again.points, post.body["score"].get<int>());
        EXPECT_GT(again.points, 0);
    }
}

}  // namespace
