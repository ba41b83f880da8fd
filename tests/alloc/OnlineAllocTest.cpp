// Steady play on the online board allocates nothing: the online service polling its transport
// every frame, and the run recorded as it goes; also with the day's ghost beside and every frame
// drawn into a list, as the daily climb is played.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "app/session/GameSession.h"
#include "app/tools/DailyGhost.h"
#include "app/tools/RankedRuns.h"
#include "app/tools/Replay.h"
#include "engine/base/FixedStepClock.h"
#include "engine/base/Log.h"
#include "engine/loop/DrawListBuilder.h"
#include "engine/render/DrawList.h"
#include "engine/store/MemoryStorePersistence.h"
#include "game/player/GhostCharacter.h"
#include "game/run/GameManager.h"
#include "game/world/ColorManager.h"
#include "testing/CountingAllocator.h"
#include "testing/MemoryBoard.h"
#include "testing/PlayingBot.h"

namespace {

using engine::test::AllocationScope;

// Runs a bot through a ranked session against an in-memory board, warms it up, then counts
// allocations over 1200 steps. The checks after the count prove that the frames held real play and
// real recording, since an idle session would reach zero too.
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
    // The service's clock stands still: each call returns the same value, whatever the frame or
    // the machine's time, so nothing that depends on it can change during the run.
    setup.online->nowMs = [] { return int64_t{1798886400000} + 1000; };
    setup.log = [](engine::LogLevel, std::string_view) {};
    // Left empty at first because the object needs the session's online service, which exists only
    // once the session is being built. It is declared before the session, so it is destroyed after
    // it.
    std::optional<hop::app::RankedRuns> ranked;
    setup.beforeLoad = [&](hop::app::GameSession& s) { ranked.emplace(*s.online(), "test", "signin=ok"); };
    // This hook dereferences the optional, so it relies on beforeLoad having run first and filled
    // it.
    setup.beforeEachLoad = [&](hop::app::GameSession& s) { ranked->OnSceneLoad(s); };
    hop::app::GameSession session(parts, std::move(setup));
    hop::test::PlayingBot player(session.scene());
    // The bot needs the loaded scene, so it can only be put inside the ranked object after the
    // session is built. The session then reads its touches through the ranked object, which is how
    // they get recorded.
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
    // The warm-up loop also ends at frame 900 without a pickup. Stopping here keeps the first
    // write of the diamond key out of the measured frames.
    ASSERT_GE(gm->diamond(), 1);
    ASSERT_TRUE(session.online()->online());
    // Both spare tickets must be in hand by now, or a fetch could still be under way while
    // allocations are counted.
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
    // The recorded text has to grow by more than 1000 bytes in the same frames that must allocate
    // nothing, so its storage must already be large enough when measuring starts.
    EXPECT_GT(ranked->text().size(), recordedBefore + 1000) << "its touches were recorded";
}

// Plays two sessions in turn: the first records a bot's minute to a file, the second is a ranked
// run with that recording as its ghost. Recorder, online service, ghost and draw list then all
// work in the same measured frames, so an allocation in any of them shows up in one count.
TEST(OnlineAllocTest, SteadyPlayOnARankedRunWithTheGhostAndTheDrawListAllocatesNothing) {
    if (!engine::test::AllocationCountingAvailable()) GTEST_SKIP() << "AddressSanitizer owns operator new";
    // The day's best: the bot's minute on the seed of the run's ticket, recorded.
    const std::string file = ::testing::TempDir() + "online-ghost-" + std::to_string(::getpid()) + ".jsonl";
    {
        engine::FixedStepClock clock(1.0 / 60);
        hop::app::SessionParts parts;
        parts.clock = &clock;
        hop::app::ReplayWriter writer;
        std::string error;
        ASSERT_TRUE(writer.Open(file, error)) << error;
        hop::app::SessionSetup setup;
        // The recording uses 9, the value given to the account below, and not the 42 of the second
        // setup. The header's seed must be the same 9, or the replay would not repeat the run that
        // was recorded.
        setup.seed = 9;
        setup.log = [](engine::LogLevel, std::string_view) {};
        setup.beforeLoad = [&writer](hop::app::GameSession& session) {
            hop::app::ReplayHeader header;
            header.seed = 9;
            header.store = session.store().All();
            writer.Begin(header);
        };
        hop::app::GameSession session(parts, std::move(setup));
        hop::test::PlayingBot bot(session.scene());
        hop::app::RecordingTouchSource recorder(bot, writer);
        session.SetTouches(&recorder);
        for (int i = 0; i < 60 * 60; ++i) session.Step();
        session.Quit();
        ASSERT_TRUE(writer.Finish(session.steps()));
    }
    hop::app::Replay replay;
    std::string error;
    // The whole replay is in memory after this call, so the file can be removed before the ghost
    // is prepared.
    ASSERT_TRUE(hop::app::LoadReplay(file, replay, error)) << error;
    ::unlink(file.c_str());
    hop::app::DailyGhost ghost;
    ASSERT_TRUE(ghost.SetReplay(std::move(replay), error)) << error;
    ghost.Prepare(std::chrono::hours(1));
    ASSERT_TRUE(ghost.ready());

    hop::test::MemoryBoard board;
    engine::MemoryStorePersistence account(hop::test::MemoryBoard::Account({9}));
    engine::FixedStepClock clock(1.0 / 60);
    hop::app::SessionParts parts;
    parts.clock = &clock;
    parts.http = &board;
    parts.onlineAccount = &account;
    hop::app::SessionSetup setup;
    setup.seed = 42;
    setup.prefs = {{"LIFE", 50}};
    engine::LocalAdSettings ads;
    engine::LocalAdService::ParseSettings("init=fail", ads, error);
    setup.ads = ads;
    setup.games = engine::LocalGamesSettings{};
    setup.online = engine::OnlineGamesSettings{};
    setup.online->nowMs = [] { return int64_t{1798886400000} + 1000; };
    setup.log = [](engine::LogLevel, std::string_view) {};
    std::optional<hop::app::RankedRuns> ranked;
    setup.beforeLoad = [&](hop::app::GameSession& s) { ranked.emplace(*s.online(), "test", "signin=ok"); };
    setup.beforeEachLoad = [&](hop::app::GameSession& s) { ranked->OnSceneLoad(s); };
    // Keep this after the two hooks above and before the setup is moved: assigning a hook later
    // would drop anything Attach had put in its place.
    ghost.Attach(setup);
    hop::app::GameSession session(parts, std::move(setup));
    hop::test::PlayingBot player(session.scene());
    ranked->SetInner(&player);
    session.SetTouches(&*ranked);
    ASSERT_TRUE(ranked->recording());
    engine::DrawList list;
    engine::DrawListBuilder builder;
    auto frame = [&] {
        session.Step();
        builder.Build(session.scene(), engine::Screen::width(), engine::Screen::height(), list);
    };
    auto* gm = session.scene().FindFirstActive<hop::GameManager>();
    ASSERT_NE(gm, nullptr);
    session.scene().FindFirstActive<hop::ColorManager>()->timeChangeColor = 0.5f;  // a colour stored in the warm-up
    // Runs at least 600 frames, then goes on only until a diamond has been picked up, and stops at
    // 900 at the latest. With a pickup at frame 700 it ends there; with one at frame 200 it still
    // runs to 600. Drawing is part of the warm-up, so the list's buffers reach their working size
    // too.
    for (int f = 0; f < 15 * 60 && (f < 10 * 60 || gm->diamond() < 1); ++f) frame();
    ASSERT_TRUE(session.online()->online());
    auto* g = session.scene().FindFirstActive<hop::GhostCharacter>();
    ASSERT_NE(g, nullptr);
    const int pointsBefore = gm->GetPoint();
    long long allocations = -1;
    int ghostFrames = 0;
    {
        AllocationScope scope;
        for (int f = 0; f < 20 * 60; ++f) {
            frame();
            ghostFrames += g->visible() ? 1 : 0;
        }
        // Read while the scope is still open and before any expectation, so only the 1200 frames
        // are counted.
        allocations = scope.count();
    }
    EXPECT_EQ(allocations, 0);
    // More than 600 of the 1200 measured frames must show the ghost, so it may be out of sight for
    // part of the run.
    EXPECT_GT(ghostFrames, 10 * 60) << "the ghost was not there to cost anything";
    EXPECT_GE(gm->GetPoint() - pointsBefore, 100) << "real play while measured";
}

}  // namespace
