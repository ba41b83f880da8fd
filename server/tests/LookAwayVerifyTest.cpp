// A run the player paused by looking away (the app hidden) verifies to the score it was posted
// with: the worker plays the pause where the recording had it.
#include <gtest/gtest.h>

#include "server/Verifier.h"
#include "server/tests/RecordRun.h"

namespace hop::server::test {
namespace {

TEST(LookAwayVerify, ARunPausedByLookingAwayPlaysToItsOwnScore) {
    RecordSetup s;
    s.seed = 4;
    s.bot.rate = 4;
    s.lookAwayFrame = 150;
    s.maxSeconds = 20;
    const RecordedRun run = RecordRun(s);
    ASSERT_NE(run.replay.find("\"look_away\":true"), std::string::npos);
    ASSERT_GT(run.points, 10) << "the run went on after Resume";
    Verifier verifier(HS_SERVER_PROGRAM, 1, 4);
    const VerifyOutcome v = verifier.Submit(run.replay, 120)->get();
    ASSERT_EQ(v.kind, VerifyOutcome::Kind::Played) << v.error;
    EXPECT_EQ(v.result.points, run.points);
    EXPECT_EQ(v.result.gameOver, run.gameOver);
    EXPECT_EQ(v.result.frames, run.frames);
}

}  // namespace
}  // namespace hop::server::test
