// The daily climb's ghost costs a steady frame no allocation: its pose is looked up and copied,
// its pictures join the draw list's reused buffers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>

#include "app/session/GameSession.h"
#include "app/tools/DailyGhost.h"
#include "app/tools/Replay.h"
#include "engine/base/FixedStepClock.h"
#include "engine/loop/DrawListBuilder.h"
#include "engine/render/DrawList.h"
#include "game/player/GhostCharacter.h"
#include "game/run/GameManager.h"
#include "testing/CountingAllocator.h"
#include "testing/PlayingBot.h"

namespace {

// One simulated step, so frame counts read as seconds times 60: the recording below runs 60 * 60 =
// 3600 steps for one minute.
constexpr double kFrame = 1.0 / 60.0;

// Both sessions in the test start from this setup, so the recorded run and the measured one share
// seed 42 and the same stored values. A change here moves both together.
hop::app::SessionSetup PlayerSetup() {
    hop::app::SessionSetup setup;
    setup.seed = 42;
    setup.prefs = {{"SCORE", 0}, {"SCORE_BEST", 0}, {"LIFE", 50}, {"NUMOFLEVELPLAYED", 0}};
    setup.log = [](engine::LogLevel, std::string_view) {};
    return setup;
}

TEST(GhostAllocTest, SteadyPlayWithTheGhostAllocatesNothing) {
    if (!engine::test::AllocationCountingAvailable())
        GTEST_SKIP() << "allocation counting needs the plain build: AddressSanitizer owns operator new";
    // The day's best: the bot's minute, recorded.
    const std::string file = ::testing::TempDir() + "ghost-alloc-" + std::to_string(::getpid()) + ".jsonl";
    {
        engine::FixedStepClock clock(kFrame);
        hop::app::SessionParts parts;
        parts.clock = &clock;
        hop::app::ReplayWriter writer;
        std::string error;
        ASSERT_TRUE(writer.Open(file, error)) << error;
        hop::app::SessionSetup setup = PlayerSetup();
        // The header takes its copy of the store inside this hook, before the run has written
        // anything, so the replay starts from the same values as the run. The writer is captured
        // by reference and must outlive the session.
        setup.beforeLoad = [&writer](hop::app::GameSession& session) {
            hop::app::ReplayHeader header;
            header.seed = 42;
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
    ASSERT_TRUE(hop::app::LoadReplay(file, replay, error)) << error;
    hop::app::DailyGhost ghost;
    ASSERT_TRUE(ghost.SetReplay(std::move(replay), error)) << error;
    ghost.Prepare(std::chrono::hours(1));
    ASSERT_TRUE(ghost.ready());

    // The player plays the same seed with the ghost beside, every frame drawn into a list.
    engine::FixedStepClock clock(kFrame);
    hop::app::SessionParts parts;
    parts.clock = &clock;
    hop::app::SessionSetup setup = PlayerSetup();
    // Attach works on the setup, so it has to come before the setup is moved into the session.
    ghost.Attach(setup);
    hop::app::GameSession session(parts, std::move(setup));
    hop::test::PlayingBot bot(session.scene());
    session.SetTouches(&bot);
    engine::DrawList list;
    engine::DrawListBuilder builder;
    // The same list and builder serve each frame. A new list per frame would have to grow its
    // buffers again and the count would not stay at zero.
    auto frame = [&] {
        session.Step();
        builder.Build(session.scene(), engine::Screen::width(), engine::Screen::height(), list);
    };
    // 900 frames of warm-up and 1200 measured make 2100, well inside the 3600 recorded steps, so
    // the recording does not run out while the ghost is being counted.
    for (int i = 0; i < 15 * 60; ++i) frame();
    auto* g = session.scene().FindFirstActive<hop::GhostCharacter>();
    ASSERT_NE(g, nullptr);
    auto* gm = session.scene().FindFirstActive<hop::GameManager>();
    const int pointsBefore = gm->GetPoint();
    long long allocations = -1;
    int visibleFrames = 0;
    {
        engine::test::AllocationScope scope;
        for (int i = 0; i < 20 * 60; ++i) {
            frame();
            visibleFrames += g->visible() ? 1 : 0;
        }
        // The count is taken before the expectations run, so nothing the test framework allocates
        // is included.
        allocations = scope.count();
    }
    EXPECT_EQ(allocations, 0);
    // All 1200 measured frames must show the ghost; a single hidden one fails the test.
    EXPECT_EQ(visibleFrames, 20 * 60) << "the ghost was not there to cost anything";
    EXPECT_GE(gm->GetPoint() - pointsBefore, 100) << "the measured frames were not play";
    session.Quit();
}

}  // namespace
