// Building each frame's draw list (and recording it, as the headless backend does) allocates
// nothing once the game is under way: in steady play, with score and colour texts changing, while
// a rewarded ad with its countdown covers the game, and while the leaderboard is open.
#include <gtest/gtest.h>

#include <optional>

#include "app/session/GameSession.h"
#include "backends/headless/RecordingRenderDevice.h"
#include "engine/base/FixedStepClock.h"
#include "engine/base/Log.h"
#include "game/run/GameManager.h"
#include "game/services/AdManager.h"
#include "testing/CountingAllocator.h"
#include "testing/PlayingBot.h"

namespace {

using engine::test::AllocationScope;

class DrawListAllocTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!engine::test::AllocationCountingAvailable())
            GTEST_SKIP() << "allocation counting needs the plain build: AddressSanitizer owns operator new";
        AllocationScope probe;
        engine::test::AllocateOnceForTest();
        ASSERT_GE(probe.count(), 1) << "the counting operator new is not in use";
    }

    // A session drawn into the recording device; `setup` gets seed 42 and a silent log.
    hop::app::GameSession& Start(hop::app::SessionSetup setup) {
        hop::app::SessionParts parts;
        parts.clock = &clock_;
        parts.renderer = &device_;
        setup.seed = 42;
        setup.log = [](engine::LogLevel, std::string_view) {};
        return session_.emplace(parts, std::move(setup));
    }

    void Run(int frames) {
        for (int i = 0; i < frames; ++i) session_->Step();
    }

    // Heap allocations made while the session runs `frames` frames.
    long long AllocationsOver(int frames) {
        AllocationScope scope;
        Run(frames);
        return scope.count();
    }

    int OverlayTexts(std::string_view only = {}) const {
        int n = 0;
        for (const engine::DrawItem& d : device_.last().items())
            n += d.layer == engine::DrawLayer::Overlay && d.kind == engine::DrawKind::Text && (only.empty() || d.text == only);
        return n;
    }

    engine::FixedStepClock clock_{1.0 / 60.0};
    engine::headless::RecordingRenderDevice device_;
    std::optional<hop::app::GameSession> session_;
};

TEST_F(DrawListAllocTest, DrawingSteadyPlayAndAnAdAllocatesNothing) {
    hop::app::SessionSetup setup;
    // A returning player: every key the run writes exists already.
    setup.prefs = {{"SCORE", 0}, {"SCORE_BEST", 0}, {"LIFE", 50}, {"NUMOFLEVELPLAYED", 0}};
    setup.ads = hop::app::GameAdSettings({}, 42);
    hop::app::GameSession& session = Start(std::move(setup));
    hop::test::PlayingBot player(session.scene());
    session.SetTouches(&player);
    auto* gm = session.scene().FindFirstActive<hop::GameManager>();
    ASSERT_NE(gm, nullptr);

    Run(15 * 60);
    const int pointsBefore = gm->GetPoint();
    const uint64_t framesBefore = device_.framesDrawn();
    EXPECT_EQ(AllocationsOver(10 * 60), 0);
    EXPECT_GE(gm->GetPoint() - pointsBefore, 20) << "the measured frames were real play";
    EXPECT_EQ(device_.framesDrawn() - framesBefore, 600u);
    EXPECT_GT(device_.last().size(), 20u);

    // A rewarded ad: its sheet, picture, texts and a countdown that changes every second.
    ASSERT_NE(hop::AdManager::i, nullptr);
    ASSERT_TRUE(hop::AdManager::i->ShowRewarded(hop::RewardType::GetGems));
    Run(30);
    ASSERT_TRUE(session.ads()->Active());
    EXPECT_EQ(AllocationsOver(3 * 60), 0);
    EXPECT_GE(OverlayTexts(), 4) << "the ad was drawn while measured";
}

TEST_F(DrawListAllocTest, AnOpenLeaderboardDrawsWithoutAllocating) {
    hop::app::SessionSetup setup;
    setup.games = engine::LocalGamesSettings{};
    hop::app::GameSession& session = Start(std::move(setup));
    engine::LocalGamesService* games = session.games();
    ASSERT_NE(games, nullptr);
    Run(60);
    for (int64_t score : {12, 40, 7}) games->ReportScore(score, games->defaultLeaderboard(), nullptr);
    Run(60);
    games->ShowLeaderboardUI();
    Run(30);
    ASSERT_TRUE(games->Active());
    EXPECT_EQ(AllocationsOver(2 * 60), 0);
    EXPECT_EQ(OverlayTexts("40"), 1) << "the leaderboard's best row was drawn while measured";
}

}  // namespace
