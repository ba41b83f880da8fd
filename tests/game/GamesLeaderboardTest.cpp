// The run controller's games-service calls and store link, in the real scene over the local
// games service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/RectTransform.h"
#include "game/player/PlayerManager.h"
#include "game/services/GamesSetup.h"
#include "tests/game/ServicesHarness.h"

namespace hop::test {
namespace {

// GameOverEnd posts only while someone listens to OnGameOverEnded.
struct GameOverListener {
    // Empty on purpose: being subscribed is what lets GameOverEnd post.
    void OnEnded() {}
    GameOverListener() { GameManager::OnGameOverEnded.Subscribe<&GameOverListener::OnEnded>(this); }
    // The event is static and outlives this object, so the subscription has to be removed before
    // the address goes stale.
    ~GameOverListener() { GameManager::OnGameOverEnded.Unsubscribe<&GameOverListener::OnEnded>(this); }
};

// Collects what the game asked to post, in order. The service's answer is a separate
// "score_reported" entry with a success flag, so a request that was turned down still shows up
// here.
std::vector<int64_t> Reported(const ServicesHarness& h) {
    std::vector<int64_t> out;
    for (auto& o : h.ops)
        if (o.op == "report_score") out.push_back(o.value);
    return out;
}

ServicesHarness::Setup WithBest(int best) {
    ServicesHarness::Setup s;
    s.prefs = {{"SCORE_BEST", best}};
    return s;
}

TEST(GamesLeaderboardTest, EverySceneLoadSignsInSilentlyOnTheConfiguredLeaderboard) {
    ServicesHarness h;
    h.Frame();
    std::vector<std::string> calls;
    // Other operations are filtered out, so the comparison below fixes the order of these three
    // calls as well as their presence.
    for (auto& o : h.ops)
        if (o.op == "activate" || o.op == "set_default_leaderboard" || o.op == "sign_in")
            calls.push_back(o.what.empty() ? o.op : o.op + ":" + o.what);
    EXPECT_EQ(calls, (std::vector<std::string>{"activate", "set_default_leaderboard:" + std::string(kLeaderboardId), "sign_in"}));
    EXPECT_EQ(engine::GamesService::ActiveSocial(), &h.games);
    EXPECT_FALSE(h.gm()->authenticated);
    h.Seconds(0.6);
    EXPECT_TRUE(h.gm()->authenticated);

    h.scene.RequestReload();
    h.Frame(2);
    EXPECT_FALSE(h.gm()->authenticated);  // a new scene, a new sign-in
    EXPECT_EQ(h.CountOp("sign_in"), 2);
    h.Seconds(0.6);
    EXPECT_TRUE(h.gm()->authenticated);
}

TEST(GamesLeaderboardTest, AGameOverBeforeTheSignInHasCompletedPostsNothing) {
    ServicesHarness h(WithBest(42));
    GameOverListener listener;
    h.Frame();
    h.gm()->GameOverEnd();
    h.Seconds(2);
    // Proves that the sign-in did succeed later, so the empty list below means the early post was
    // dropped, neither held back until sign-in nor lost to a failed one.
    ASSERT_TRUE(h.gm()->authenticated);
    EXPECT_TRUE(Reported(h).empty());
    EXPECT_FALSE(h.games.BestScore(kLeaderboardId).has_value());
}

TEST(GamesLeaderboardTest, TwoGameOversPostTheSameBestTwice) {
    ServicesHarness h(WithBest(42));
    GameOverListener listener;
    h.Seconds(1);
    // Posts the stored best, not the score of the run: the run has no points yet and 42 is
    // reported.
    h.gm()->GameOverEnd();
    h.gm()->AddPoint(3);  // a continue, then more points: still below the stored best
    h.gm()->GameOverEnd();
    h.Seconds(1);
    EXPECT_EQ(Reported(h), (std::vector<int64_t>{42, 42}));
    EXPECT_EQ(h.CountOp("score_reported"), 2);
    EXPECT_EQ(h.LastOp("score_reported")->success, true);
    EXPECT_EQ(h.games.BestScore(kLeaderboardId), 42);
}

TEST(GamesLeaderboardTest, ARecordReachesTheLeaderboardAtTheGameOverThatSetsIt) {
    ServicesHarness h(WithBest(10));
    GameOverListener listener;
    h.Seconds(1);
    // 25 points beat the stored 10, so the game over has to save the new best before it posts;
    // otherwise 10 would be reported.
    h.gm()->AddPoint(25);
    h.gm()->GameOverEnd();
    h.Seconds(1);
    EXPECT_EQ(Reported(h), std::vector<int64_t>{25});
    EXPECT_EQ(h.games.BestScore(kLeaderboardId), 25);
    // The last session of the day: nothing after it to carry the record along.
    h.scene.RequestReload();
    h.Seconds(1);
    // No points have been scored since the reload, so the second 25 comes from the stored best.
    h.gm()->GameOverEnd();
    h.Seconds(1);
    EXPECT_EQ(Reported(h), (std::vector<int64_t>{25, 25}));
}

TEST(GamesLeaderboardTest, AFailedSignInLeavesPostsAndTheLeaderboardScreenSilent) {
    ServicesHarness::Setup s = WithBest(42);
    s.games.signInSucceeds = false;
    ServicesHarness h(s);
    GameOverListener listener;
    h.Seconds(1);
    EXPECT_FALSE(h.gm()->authenticated);
    h.gm()->GameOverEnd();
    h.gm()->ShowLeaderboardUI();
    h.Seconds(1);
    EXPECT_TRUE(Reported(h).empty());
    EXPECT_EQ(h.CountOp("show_leaderboard"), 0);
    EXPECT_FALSE(h.games.Active());
}

// The controller's flag and the service's state part ways here: `authenticated` stays true after
// LogOut, so the controller still sends the post, and the refusal comes from the service as an
// unsuccessful answer that stores no score.
TEST(GamesLeaderboardTest, LogOutSignsOutButLeavesAuthenticatedAsItWas) {
    ServicesHarness h(WithBest(42));
    h.Seconds(1);
    ASSERT_TRUE(h.gm()->authenticated);
    h.gm()->LogOut();
    EXPECT_EQ(h.CountOp("sign_out"), 1);
    EXPECT_FALSE(h.games.signedIn());
    EXPECT_TRUE(h.gm()->authenticated);
    // The game still posts; the signed-out service turns it down.
    h.gm()->PostToLeaderboard(42);
    h.Seconds(1);
    ASSERT_TRUE(h.LastOp("score_reported"));
    EXPECT_EQ(h.LastOp("score_reported")->success, false);
    EXPECT_FALSE(h.games.BestScore(kLeaderboardId).has_value());
}

TEST(GamesLeaderboardTest, TheLeaderboardScreenCoversTheGameUntilItsCloseControlIsTouched) {
    ServicesHarness h(WithBest(30));
    GameOverListener listener;
    h.Seconds(1);
    h.gm()->GameOverEnd();
    h.Seconds(1);
    h.gm()->ShowLeaderboardUI();
    ASSERT_TRUE(h.games.Active());
    auto view = h.games.leaderboardScreen();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->leaderboardId, kLeaderboardId);
    int mine = 0;
    for (auto& row : view->rows)
        if (row.localPlayer) {
            ++mine;
            EXPECT_EQ(row.score, 30);
        }
    EXPECT_EQ(mine, 1);
    // Game time is sampled with the screen open; comparing it for equality later shows that the
    // game does not advance at all while covered.
    const double gameTime = engine::Time::Main().time();
    // The middle of a 1080 by 1920 screen, away from the close control, so the leaderboard has to
    // stay open.
    h.TouchAt({540, 960});
    h.Frame(3);
    h.Seconds(engine::kLeaderboardFade);  // fully faded in
    EXPECT_TRUE(h.games.Active());
    EXPECT_EQ(engine::Time::Main().time(), gameTime);
    // The control's rectangle comes from the view itself, so the test follows the layout instead
    // of fixed coordinates.
    const engine::PixelRect close = view->closeButton;
    h.TouchAt({close.x + close.width / 2, close.y + close.height / 2});
    h.Frame(2);
    EXPECT_EQ(h.CountOp("close_leaderboard"), 1);
    // It fades out on real time while the game still stands, and takes no touch meanwhile.
    ASSERT_TRUE(h.games.Active());
    // Closing has two stages: `open` turns false at once, while the screen stays active until the
    // fade has finished.
    ASSERT_TRUE(h.games.leaderboardScreen());
    EXPECT_FALSE(h.games.leaderboardScreen()->open);
    h.TouchAt({540, 960});
    h.Frame(8);
    EXPECT_TRUE(h.games.Active());
    EXPECT_EQ(engine::Time::Main().time(), gameTime);
    h.Seconds(engine::kLeaderboardFade);
    EXPECT_FALSE(h.games.Active());
    EXPECT_FALSE(h.games.leaderboardScreen());
    h.Frame(2);
    EXPECT_GT(engine::Time::Main().time(), gameTime);
    // None of the three touches above leaked through to the game's own input.
    EXPECT_EQ(h.Count("InputTouch.OnTouchScreen"), 0);
    EXPECT_EQ(h.CountOp("show_leaderboard"), 1);
    EXPECT_EQ(h.CountOp("close_leaderboard"), 1);
}

TEST(GamesLeaderboardTest, LikeOpensTheStorePageOfTheRunningApplication) {
    ServicesHarness h;
    h.Frame();
    h.gm()->Like();
    EXPECT_EQ(h.urls.opened, std::vector<std::string>{"market://details?id=org.hopscale.game"});
}

TEST(GamesLeaderboardTest, ASignInAnswerAfterAReloadOnlyReachesTheControllerThatAsked) {
    ServicesHarness::Setup s;
    s.games.latency = 0.5;
    ServicesHarness h(s);
    h.Frame(10);
    h.scene.RequestReload();  // the first controller dies with its sign-in still on the way
    h.Frame();
    // At 60 frames a second, 10 + 1 + 20 = 31 frames is just over the 0.5 s latency for the first
    // sign-in, but only about 0.35 s for the one made after the reload. Exactly one answer is
    // therefore in. Changing the latency or either frame count can break this window.
    h.Frame(20);
    EXPECT_EQ(h.CountOp("signed_in"), 1);
    EXPECT_FALSE(h.gm()->authenticated);  // that answer was for the old controller
    h.Seconds(0.5);
    EXPECT_TRUE(h.gm()->authenticated);
}


TEST(GamesLeaderboardTest, TheLeaderboardCannotBeOpenedUnderTheRestartsClosingWipe) {
    ServicesHarness h(WithBest(30));
    // Touches the centre of a named object's screen rectangle, then runs two frames. ASSERT_NE
    // leaves only this lambda on failure, so the test itself would carry on without the press.
    auto press = [&](const char* name) {
        engine::GameObject* o = h.scene.FindObject(name);
        ASSERT_NE(o, nullptr) << name;
        h.TouchAt(engine::RectTransform::ScreenRectOf(*o).center());
        h.Frame(2);
    };
    h.Seconds(1);  // signed in
    h.TouchAt({270, 960});
    h.Seconds(0.5);
    // Ends the run directly, so the test does not depend on how the generated path plays out.
    h.scene.FindFirstActive<hop::PlayerManager>()->LaunchGameOver();
    h.Seconds(2.5);  // the game-over screen is up
    press("ButtonRestartGameOver");
    h.Seconds(0.3);  // the press has played: the wipe closes, the round buttons still in their row
    press("ButtonLeaderboard");
    EXPECT_EQ(h.CountOp("show_leaderboard"), 0);
    EXPECT_FALSE(h.games.Active());
    // The reload goes ahead on time.
    h.Seconds(1.5);
    // The player is looked up afresh because the reload builds a new scene; a cleared isGameOver
    // shows that the ignored press did not hold the restart up.
    EXPECT_FALSE(h.scene.FindFirstActive<hop::PlayerManager>()->isGameOver);
}

}  // namespace
}  // namespace hop::test
