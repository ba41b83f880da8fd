// The verification pool's own failures: a run past its deadline kills its worker, which the next
// run finds started again; a worker that cannot start fails the run, not the server.
#include <gtest/gtest.h>

#include "server/Verifier.h"
#include "server/tests/RecordRun.h"

namespace hop::server::test {
namespace {

TEST(Verifier, ADeadlineKillsTheWorkerAndTheNextRunGetsANewOne) {
    RecordSetup s;
    s.bot.rate = 3;
    s.bot.style = app::BotSettings::Style::Long;
    s.maxSeconds = 120;  // 7,200 frames: far more than a millisecond's play
    const std::string replay = RecordRun(s).replay;
    Verifier verifier(HS_SERVER_PROGRAM, 1, 4);
    const VerifyOutcome late = verifier.Submit(replay, 0.001)->get();
    EXPECT_EQ(late.kind, VerifyOutcome::Kind::Timeout);
    const VerifyOutcome again = verifier.Submit(replay, 120)->get();
    ASSERT_EQ(again.kind, VerifyOutcome::Kind::Played) << again.error;
    EXPECT_EQ(again.result.frames, 7200u);
    const VerifyOutcome bad = verifier.Submit("not a replay", 120)->get();
    EXPECT_EQ(bad.kind, VerifyOutcome::Kind::BadReplay);
    EXPECT_FALSE(bad.error.empty());
}

TEST(Verifier, AWorkerThatCannotStartFailsTheRun) {
    Verifier verifier("/nonexistent/hopscale-server", 1, 4);
    const VerifyOutcome v = verifier.Submit("x", 5)->get();
    EXPECT_EQ(v.kind, VerifyOutcome::Kind::Failed);
    EXPECT_FALSE(v.error.empty());
}

TEST(Verifier, AFullQueueSaysSo) {
    Verifier verifier(HS_SERVER_PROGRAM, 1, 2);
    std::vector<std::future<VerifyOutcome>> held;
    int refused = 0;
    for (int i = 0; i < 20; ++i) {
        auto f = verifier.Submit("not a replay", 60);
        if (f) held.push_back(std::move(*f));
        else ++refused;
    }
    EXPECT_GT(refused, 0);
    for (auto& f : held) EXPECT_EQ(f.get().kind, VerifyOutcome::Kind::BadReplay);
}

}  // namespace
}  // namespace hop::server::test
