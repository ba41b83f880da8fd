// Building each frame's draw list (and recording it, as the headless backend does) allocates
// nothing once the game is under way: in steady play, with score and colour texts changing, and
// while a rewarded ad with its countdown covers the game, and while the leaderboard is open.
#include <gtest/gtest.h>

#include "app/common/GameSession.h"
#include "backends/headless/FixedStepClock.h"
#include "backends/headless/RecordingRenderDevice.h"
#include "core/GameManager.h"
#include "platform/Log.h"
#include "services/AdManager.h"
#include "testing/CountingAllocator.h"
#include "testing/PlayingBot.h"

namespace {

using engine::test::AllocationScope;

TEST(DrawListAllocTest, DrawingSteadyPlayAndAnAdAllocatesNothing) {
    if (!engine::test::AllocationCountingAvailable())
        GTEST_SKIP() << "allocation counting needs the plain build: AddressSanitizer owns operator new";
    {
        AllocationScope probe;
        engine::test::AllocateOnceForTest();
        ASSERT_GE(probe.count(), 1) << "the counting operator new is not in use";
    }
    engine::headless::FixedStepClock clock(1.0 / 60.0);
    engine::headless::RecordingRenderDevice device;
    hop::app::SessionParts parts;
    parts.clock = &clock;
    parts.renderer = &device;
    hop::app::SessionSetup setup;
    setup.seed = 42;
    // A returning player: every key the run writes exists already.
    setup.prefs = {{"SCORE", 0}, {"SCORE_BEST", 0}, {"LIFE", 50}, {"NUMOFLEVELPLAYED", 0}};
    setup.ads = hop::app::GameAdSettings({}, 42);
    setup.log = [](engine::LogLevel, std::string_view) {};
    hop::app::GameSession session(parts, std::move(setup));
    hop::test::PlayingBot player(session.scene());
    session.SetTouches(&player);
    auto* gm = session.scene().FindFirstActive<hop::GameManager>();
    ASSERT_NE(gm, nullptr);

    for (int i = 0; i < 15 * 60; ++i) session.Step();
    const int pointsBefore = gm->GetPoint();
    const uint64_t framesBefore = device.framesDrawn();
    long long playing = -1;
    {
        AllocationScope scope;
        for (int i = 0; i < 10 * 60; ++i) session.Step();
        playing = scope.count();
    }
    EXPECT_EQ(playing, 0);
    EXPECT_GE(gm->GetPoint() - pointsBefore, 20) << "the measured frames were real play";
    EXPECT_EQ(device.framesDrawn() - framesBefore, 600u);
    EXPECT_GT(device.last().size(), 20u);

    // A rewarded ad: its sheet, picture, texts and a countdown that changes every second.
    ASSERT_NE(hop::AdManager::i, nullptr);
    ASSERT_TRUE(hop::AdManager::i->ShowRewarded(hop::RewardType::GetGems));
    for (int i = 0; i < 30; ++i) session.Step();
    ASSERT_TRUE(session.ads()->Active());
    long long adUp = -1;
    {
        AllocationScope scope;
        for (int i = 0; i < 3 * 60; ++i) session.Step();
        adUp = scope.count();
    }
    EXPECT_EQ(adUp, 0);
    int overlayTexts = 0;
    for (const engine::DrawItem& d : device.last().items())
        overlayTexts += d.layer == engine::DrawLayer::Overlay && d.kind == engine::DrawKind::Text;
    EXPECT_GE(overlayTexts, 4) << "the ad was drawn while measured";
}

TEST(DrawListAllocTest, AnOpenLeaderboardDrawsWithoutAllocating) {
    if (!engine::test::AllocationCountingAvailable())
        GTEST_SKIP() << "allocation counting needs the plain build: AddressSanitizer owns operator new";
    engine::headless::FixedStepClock clock(1.0 / 60.0);
    engine::headless::RecordingRenderDevice device;
    hop::app::SessionParts parts;
    parts.clock = &clock;
    parts.renderer = &device;
    hop::app::SessionSetup setup;
    setup.seed = 42;
    setup.games = engine::LocalGamesSettings{};
    setup.log = [](engine::LogLevel, std::string_view) {};
    hop::app::GameSession session(parts, std::move(setup));
    engine::LocalGamesService* games = session.games();
    ASSERT_NE(games, nullptr);
    for (int i = 0; i < 60; ++i) session.Step();
    for (int64_t score : {12, 40, 7}) games->ReportScore(score, games->defaultLeaderboard(), nullptr);
    for (int i = 0; i < 60; ++i) session.Step();
    games->ShowLeaderboardUI();
    for (int i = 0; i < 30; ++i) session.Step();
    ASSERT_TRUE(games->Active());
    long long open = -1;
    {
        AllocationScope scope;
        for (int i = 0; i < 2 * 60; ++i) session.Step();
        open = scope.count();
    }
    EXPECT_EQ(open, 0);
    int rowTexts = 0;
    for (const engine::DrawItem& d : device.last().items())
        rowTexts += d.layer == engine::DrawLayer::Overlay && d.kind == engine::DrawKind::Text && d.text == "40";
    EXPECT_EQ(rowTexts, 1) << "the leaderboard's best row was drawn while measured";
}

}  // namespace
