// Steady play on the online board allocates nothing: the online service polling its transport
// every frame, and the run recorded as it goes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/session/GameSession.h"
#include "app/tools/RankedRuns.h"
#include "app/tools/Replay.h"
#include "engine/base/FixedStepClock.h"
#include "engine/base/Log.h"
#include "engine/store/MemoryStorePersistence.h"
#include "game/run/GameManager.h"
#include "game/world/ColorManager.h"
#include "testing/CountingAllocator.h"
#include "testing/MemoryBoard.h"
#include "testing/PlayingBot.h"

namespace {

using engine::test::AllocationScope;

TEST(OnlineAllocTest, SteadyPlayOnARankedRunAllocatesNothing) {
    if (!engine::test::AllocationCountingAvailable()) GTEST_SKIP() << "AddressSanitizer owns operator new";
    hop::test::MemoryBoard board;
    engine::MemoryStorePersistence account(hop::test::MemoryBoard::Account({9}));
    engine::FixedStepClock clock(1.0 / 60);
    hop::app::SessionParts parts;
    parts.clock = &clock;
    parts.http = &board;
    parts.onlineAccount = &account;
    hop::app::SessionSetup setup;
    setup.seed = 42;
    setup.prefs = {{"SCORE", 0}, {"SCORE_BEST", 0}, {"LIFE", 50}, {"NUMOFLEVELPLAYED", 0}};
    engine::LocalAdSettings ads;
    std::string why;
    engine::LocalAdService::ParseSettings("init=fail", ads, why);
    setup.ads = ads;
    setup.games = engine::LocalGamesSettings{};
    setup.online = engine::OnlineGamesSettings{};
    setup.online->nowMs = [] { return int64_t{1798886400000} + 1000; };
    setup.log = [](engine::LogLevel, std::string_view) {};
    std::optional<hop::app::RankedRuns> ranked;
    setup.beforeLoad = [&](hop::app::GameSession& s) { ranked.emplace(*s.online(), "test", "signin=ok"); };
    setup.beforeEachLoad = [&](hop::app::GameSession& s) { ranked->OnSceneLoad(s); };
    hop::app::GameSession session(parts, std::move(setup));
    hop::test::PlayingBot player(session.scene());
    ranked->SetInner(&player);
    session.SetTouches(&*ranked);
    ASSERT_TRUE(ranked->recording());
    auto* gm = session.scene().FindFirstActive<hop::GameManager>();
    ASSERT_NE(gm, nullptr);
    auto* colours = session.scene().FindFirstActive<hop::ColorManager>();
    ASSERT_NE(colours, nullptr);
    colours->timeChangeColor = 0.5f;  // a colour stored every 3.5 s
    // Warm up: signed in, spare tickets fetched, pools used, a colour stored and a diamond
    // picked up (each first write of a key makes its entry).
    for (int f = 0; f < 15 * 60 && (f < 10 * 60 || gm->diamond() < 1); ++f) session.Step();
    ASSERT_GE(gm->diamond(), 1);
    ASSERT_TRUE(session.online()->online());
    ASSERT_EQ(session.online()->spareTickets(), 2u);
    const int pointsBefore = gm->GetPoint();
    const size_t recordedBefore = ranked->text().size();
    long long allocations = -1;
    {
        AllocationScope scope;
        for (int f = 0; f < 20 * 60; ++f) session.Step();
        allocations = scope.count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_GE(gm->GetPoint() - pointsBefore, 100) << "real play while measured";
    EXPECT_GT(ranked->text().size(), recordedBefore + 1000) << "its touches were recorded";
}

}  // namespace
