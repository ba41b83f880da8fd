// The HUD texts, the game-over screen with its offers, continues, rewards, the restart and the
// mask shop screen, on the real scene.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/anim/TweenShortcuts.h"
#include "engine/render/Renderers.h"
#include "engine/ui/UIImage.h"
#include "game/run/PlayerPrefsX.h"
#include "game/ui/CountingText.h"
#include "game/ui/LinkNotice.h"
#include "tests/game/UiHarness.h"

using hop::uitest::UiHarness;

namespace {

// Plays the whole scene through the harness and checks the HUD counts, the game-over screen and
// what leads away from it: continues, rewarded ads, the restart, the shop, pausing and store
// links. A press on a continue or the restart takes effect about 0.2 s later, after the button has
// shrunk, and the screens fade over about a second, so the waits between steps decide which state
// is tested. Interactable and ExpectNoButtonWorks ask which buttons answer; the record behind
// Count and Find gives the order of events, store writes and scene loads.
const char* const kOffers[] = {"ButtonContinueWithLife", "ButtonGet3Life", "ButtonGet300Diamonds",
                               "ButtonContinueWithDiamond"};

bool Interactable(UiHarness& h, const char* name) { return h.get<engine::Button>(name).IsInteractable(); }

// Covers the four offers and the restart, but not the round buttons such as ButtonMask or
// ButtonSound, which have a test of their own.
void ExpectNoButtonWorks(UiHarness& h, const char* when) {
    for (const char* b : kOffers) EXPECT_FALSE(Interactable(h, b)) << b << " " << when;
    EXPECT_FALSE(Interactable(h, "ButtonRestartGameOver")) << when;
}

}  // namespace

// The stored SCORE is the previous run's result, so it appears as LAST while the running score
// starts at 0.
TEST(UiScreensTest, StartUpShowsTheStoredCountsAndHidesTheGameOverScreen) {
    UiHarness h({.prefs = {{"SCORE", 7}, {"SCORE_BEST", 12}, {"LIFE", 2}, {"DIAMOND", 45}}});
    h.Frame();
    EXPECT_EQ(h.text("ScoreText"), "0");
    EXPECT_EQ(h.text("BestScoreText"), "BEST: 12");
    EXPECT_EQ(h.text("LastScoreText"), "LAST: 7");
    EXPECT_EQ(h.text("LifeText"), "X 2");
    EXPECT_EQ(h.text("DiamondText"), "X 45");
    EXPECT_FALSE(h.active("GameOverScreen"));
    EXPECT_FALSE(h.active("MaskShopScreen"));
    EXPECT_FLOAT_EQ(h.cm().alphaInstruction(), 1);
    EXPECT_FLOAT_EQ(h.cm().canvasGroupGameOver->alpha, 0);
}

TEST(UiScreensTest, BestTextFollowsThePointsFromTheFirstPointAboveTheStoredBest) {
    UiHarness h({.prefs = {{"SCORE", 5}, {"SCORE_BEST", 2}}});
    h.Frame();
    std::vector<std::string> best;
    for (int hop = 0; hop < 4; ++hop) {
        h.TapLeft();
        h.Frame(20);
        best.push_back(h.text("BestScoreText"));
        EXPECT_EQ(h.text("ScoreText"), std::to_string(hop + 1));
    }
    // Four hops give 1, 2, 3 and 4 points against a stored best of 2. Equalling the best changes
    // nothing; the text starts to follow at 3. LAST stays at the stored 5, since this run has not
    // ended.
    EXPECT_EQ(best, (std::vector<std::string>{"BEST: 2", "BEST: 2", "BEST: 3", "BEST: 4"}));
    EXPECT_EQ(h.text("LastScoreText"), "LAST: 5");
    // A negative count is written plainly.
    h.cm().SetBestScoreText(-12);
    EXPECT_EQ(h.text("BestScoreText"), "BEST: -12");
}

TEST(UiScreensTest, OffersFollowLivesAdAndDiamondsAndOnlyTheRestartWorksOnceFadedIn) {
    struct Case {
        int lives;
        bool ad;
        int diamonds;
        bool life, freeLife, freeDiamonds, diamond;
    };
    // The life continue needs a life, and the free lives need a loaded ad and no life left. The
    // free diamonds need an ad and fewer than 100 diamonds, and the diamond continue needs 100 or
    // more. The row with 0 lives, an ad and 100 diamonds thus offers free lives and the diamond
    // continue, but no free diamonds.
    const Case cases[] = {
        {0, false, 99, false, false, false, false},
        {0, true, 99, false, true, true, false},
        {2, true, 99, true, false, true, false},
        {0, true, 100, false, true, false, true},
        {2, false, 100, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lives " << c.lives << " ad " << c.ad << " diamonds " << c.diamonds);
        UiHarness h({.prefs = {{"LIFE", c.lives}, {"DIAMOND", c.diamonds}}, .rewardedAd = c.ad});
        h.Frame();
        h.TapLeft();
        h.Frame(30);
        // The game over is started by hand instead of through the harness's GameOver, so that the
        // loop can stop in the very frame the game over ends, with the screen's alpha still near
        // 0.
        h.pm().LaunchGameOver();
        // The frame in which the game over ends: the offers are set before the screen shows.
        while (h.Count("event", "GameManager.OnGameOverEnded") == 0) h.Frame();
        EXPECT_TRUE(h.active("GameOverScreen"));
        EXPECT_LT(h.cm().canvasGroupGameOver->alpha, 0.05f);
        // The order has to match kOffers, because both arrays are read with the same index.
        const bool want[] = {c.life, c.freeLife, c.freeDiamonds, c.diamond};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Interactable(h, kOffers[i]), want[i]) << kOffers[i];
            EXPECT_FLOAT_EQ(h.get<engine::CanvasGroup>(kOffers[i]).alpha, want[i] ? 1.0f : 0.5f) << kOffers[i];
            EXPECT_TRUE(h.active(kOffers[i])) << kOffers[i] << " stays visible";
        }
        // An available offer answers from the first frame of the fade-in, but the restart waits
        // until the screen is fully shown.
        EXPECT_FALSE(Interactable(h, "ButtonRestartGameOver"));
        h.Seconds(1.05);
        EXPECT_FLOAT_EQ(h.cm().canvasGroupGameOver->alpha, 1);
        EXPECT_TRUE(Interactable(h, "ButtonRestartGameOver"));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Interactable(h, kOffers[i]), want[i]) << kOffers[i] << " after";
    }
}

// The store is one diamond short and without a life, so both continues are off. A press may play
// its feedback, but it must neither spend anything nor end the game over.
TEST(UiScreensTest, AnUnavailableOfferPressedDoesNothing) {
    UiHarness h({.prefs = {{"LIFE", 0}, {"DIAMOND", 99}}});
    h.Frame();
    h.GameOver();
    h.ClickNow("ButtonContinueWithDiamond");
    h.ClickNow("ButtonContinueWithLife");
    h.Seconds(1);
    EXPECT_EQ(h.store.GetInt("DIAMOND"), 99);
    EXPECT_EQ(h.gm().GetLife(), 0);
    EXPECT_TRUE(h.pm().isGameOver);
    EXPECT_TRUE(h.active("GameOverScreen"));
    EXPECT_FLOAT_EQ(h.scaleX("ButtonContinueWithLife"), 1) << "the press feedback still played and ended";
}

TEST(UiScreensTest, ContinueWithALifeSpendsItAndTheScreenLeavesWithEveryButtonOff) {
    UiHarness h({.prefs = {{"LIFE", 2}}});
    h.Frame();
    h.TapLeft();
    h.Frame(30);
    h.pm().LaunchGameOver();
    while (h.Count("event", "GameManager.OnGameOverEnded") == 0) h.Frame();
    // Pressed while the screen is still fading in: carried out.
    h.Seconds(0.2);
    h.ClickNow("ButtonContinueWithLife");
    h.Seconds(0.2);
    EXPECT_EQ(h.gm().GetLife(), 1);
    EXPECT_EQ(h.store.GetInt("LIFE"), 1);
    EXPECT_EQ(h.text("LifeText"), "X 1");
    EXPECT_FALSE(h.pm().isGameOver);
    EXPECT_TRUE(h.pm().canJump);
    ExpectNoButtonWorks(h, "fading out");
    // The fade-in would have ended here; the screen keeps leaving with its buttons off.
    h.Seconds(0.6);
    // Since the fade-in began 0.2 + 0.2 + 0.6 = 1.0 s have passed. The fade-in's end would turn
    // the restart on, so a fade-out that did not stop it would get its buttons back half-way.
    EXPECT_TRUE(h.active("GameOverScreen"));
    ExpectNoButtonWorks(h, "after the fade-in's end");
    // The fade-out began about 0.4 s in, so 1.5 s is past its end while the 1.0 s checked above
    // was not.
    h.Seconds(0.5);
    EXPECT_FALSE(h.active("GameOverScreen"));
    EXPECT_FLOAT_EQ(h.cm().canvasGroupGameOver->alpha, 0);
    // Evaluated again at the end of the fade-out, while hidden.
    EXPECT_TRUE(h.get<engine::Button>("ButtonContinueWithLife").interactable);
    EXPECT_TRUE(h.get<engine::Button>("ButtonRestartGameOver").interactable);
}

// One continue leaves the game running while its screen is still fading above it. A round button
// on that screen must let the touch through to the game: the left half counts as a left hop, the
// right half as a right one. Forget clears the record first, so a count of 1 means this one touch.
TEST(UiScreensTest, TheRoundButtonsOfALeavingGameOverScreenTakeNoPressAndATouchThereIsAHop) {
    UiHarness h({.prefs = {{"LIFE", 2}}});
    h.Frame();
    h.GameOver();
    h.ClickNow("ButtonContinueWithLife");
    h.Seconds(0.3);
    ASSERT_TRUE(h.active("GameOverScreen")) << "still fading out";
    h.Forget();
    // The shop on the left half, the sound switch on the right: each a hop, not a press.
    h.ClickNow("ButtonMask");
    h.Seconds(0.3);
    EXPECT_FALSE(h.active("MaskShopScreen")) << "the shop opened over play";
    EXPECT_EQ(h.Count("event", "InputTouch.OnTouchLeft"), 1);
    h.ClickNow("ButtonSound");
    h.Seconds(0.3);
    EXPECT_FALSE(h.store.HasKey("SoundOff")) << "the sound was switched";
    EXPECT_EQ(h.Count("event", "InputTouch.OnTouchRight"), 1);
    // The next game over takes presses again.
    h.pm().LaunchGameOver();
    h.Seconds(2.2);
    h.ClickNow("ButtonMask");
    h.Seconds(0.2);
    EXPECT_TRUE(h.active("MaskShopScreen"));
}

// The whole price of 100 is there and no life is, so the lives must still read 0 afterwards:
// diamonds replace the life instead of buying one.
TEST(UiScreensTest, ContinueWithDiamondsSpendsOneHundredAndPlaysTheDiamondSound) {
    UiHarness h({.prefs = {{"LIFE", 0}, {"DIAMOND", 100}}});
    h.Frame();
    h.GameOver();
    h.Forget();
    h.ClickNow("ButtonContinueWithDiamond");
    h.Seconds(0.25);
    EXPECT_EQ(h.store.GetInt("DIAMOND"), 0);
    h.Seconds(hop::CountingText::kCountTime);  // the counter has counted down to it
    EXPECT_EQ(h.text("DiamondText"), "X 0");
    EXPECT_EQ(h.Count("event", "GameManager.OnSetDiamond 0"), 1);
    const int write = h.Find("store", "set_int DIAMOND=0");
    ASSERT_GE(write, 0);
    EXPECT_GE(h.Find("store", "flush", write), 0);
    EXPECT_GE(h.Find("audio", "play_oneshot fx diamond"), 0);
    EXPECT_FALSE(h.pm().isGameOver);
    EXPECT_EQ(h.gm().GetLife(), 0);
}

// The reward runs in one chain: the press turns the buttons off and asks for the ad, the ad closes
// with reward 0, the lives go from 0 to 3, and the offers are evaluated again with the life
// continue on. Using that continue then leaves 2.
TEST(UiScreensTest, AWatchedAdForLivesGrantsThreeHidesItsButtonAndOffersTheContinue) {
    UiHarness h({.prefs = {{"LIFE", 0}, {"DIAMOND", 10}}, .rewardedAd = true});
    h.Frame();
    h.GameOver();
    h.ClickNow("ButtonGet3Life");
    h.Seconds(0.25);
    ASSERT_TRUE(h.ads.overlay().has_value()) << "the rewarded ad is up";
    EXPECT_TRUE(h.cm().IsAwaitingReward());
    ExpectNoButtonWorks(h, "while the ad runs");
    h.Seconds(1.5);  // watched to its reward, then closed
    ASSERT_EQ(h.Count("event", "AdManager.AdRewarded 0"), 1);
    EXPECT_FALSE(h.ads.overlay().has_value());
    EXPECT_FALSE(h.cm().IsAwaitingReward());
    EXPECT_EQ(h.gm().GetLife(), 3);
    EXPECT_EQ(h.store.GetInt("LIFE"), 3);
    EXPECT_EQ(h.text("LifeText"), "X 3");
    EXPECT_FALSE(h.active("ButtonGet3Life"));
    EXPECT_TRUE(Interactable(h, "ButtonContinueWithLife"));
    EXPECT_TRUE(Interactable(h, "ButtonRestartGameOver"));
    EXPECT_TRUE(h.active("GameOverScreen"));
    // Hidden for the rest of the scene, even when the offers are evaluated again.
    h.Seconds(0.5);
    h.cm().AddButtonListener();
    EXPECT_FALSE(h.active("ButtonGet3Life"));
    h.ClickNow("ButtonContinueWithLife");
    h.Seconds(0.25);
    EXPECT_EQ(h.gm().GetLife(), 2);
    EXPECT_FALSE(h.pm().isGameOver);
}

TEST(UiScreensTest, AWatchedAdForDiamondsGrantsThreeHundredAndOffersTheContinue) {
    UiHarness h({.prefs = {{"LIFE", 0}, {"DIAMOND", 10}}, .rewardedAd = true});
    h.Frame();
    h.GameOver();
    h.ClickNow("ButtonGet300Diamonds");
    h.Seconds(2);
    EXPECT_EQ(h.Count("event", "AdManager.AdRewarded 1"), 1);
    // 10 + 300 = 310, which also passes the 100 that the diamond continue costs, so that offer
    // turns on.
    EXPECT_EQ(h.store.GetInt("DIAMOND"), 310);
    EXPECT_EQ(h.text("DiamondText"), "X 310");
    EXPECT_FALSE(h.active("ButtonGet300Diamonds"));
    EXPECT_TRUE(Interactable(h, "ButtonContinueWithDiamond"));
    EXPECT_TRUE(h.active("ButtonGet3Life"));
    // The offer left alone in its row moves to the middle; the full row keeps its places.
    EXPECT_FLOAT_EQ(h.localX("ButtonGet3Life"), 0);
    EXPECT_FLOAT_EQ(h.localX("ButtonContinueWithLife"), -215);
    EXPECT_FLOAT_EQ(h.localX("ButtonContinueWithDiamond"), 215);
    // The next rewarded ad has loaded meanwhile: the free lives are offered again.
    EXPECT_TRUE(Interactable(h, "ButtonGet3Life"));
    // An offer that is not available (no life to spend) is drawn solid, in a muted colour: its
    // look ignores the offer's half opacity but still follows the screen's.
    EXPECT_FLOAT_EQ(h.get<engine::CanvasGroup>("ButtonContinueWithLife").alpha, 0.5f);
    EXPECT_FLOAT_EQ(engine::CanvasGroup::EffectiveAlpha(h.must("ButtonContinueWithLifeLook")), 1);
    EXPECT_EQ(h.get<engine::UIImage>("ButtonContinueWithLifeLook").color.a, 1);
    // Comparing the green channel with that of an available offer shows the muted colour without
    // fixing its exact value.
    EXPECT_NE(h.get<engine::UIImage>("ButtonContinueWithLifeLook").color.g,
              h.get<engine::UIImage>("ButtonGet3LifeLook").color.g);
    h.cm().SetCanvasGroupGameOverAlpha(1, 0);
    // Half a second into the fade from 1 to 0 the look has to be fading as well. A look that
    // ignored every group above it, and not just the offer's own, would stay at 1 here.
    h.Seconds(0.5);
    EXPECT_LT(engine::CanvasGroup::EffectiveAlpha(h.must("ButtonContinueWithLifeLook")), 0.7f);
}

TEST(UiScreensTest, AnAdClosedBeforeItsRewardGivesTheScreenBack) {
    UiHarness h({.prefs = {{"LIFE", 0}, {"DIAMOND", 10}}, .rewardedAd = true, .viewer = engine::AdViewer::CloseEarly});
    h.Frame();
    h.GameOver();
    h.cm().AbandonRewardRequest();  // nothing pending: nothing changes
    EXPECT_TRUE(Interactable(h, "ButtonGet3Life"));
    h.ClickNow("ButtonGet3Life");
    // The ad opens some frames after the press. The limit of 120 frames lets a missing ad fail the
    // assertion below instead of hanging the test.
    for (int k = 0; k < 120 && !engine::FullScreenOverlay::AnyActive(); ++k) h.Frame();
    ASSERT_TRUE(engine::FullScreenOverlay::AnyActive()) << "the rewarded ad opened";
    ExpectNoButtonWorks(h, "while the ad is asked for");
    h.Seconds(1.5);  // closed early, no reward
    EXPECT_EQ(h.Count("event", "AdManager.RewardedAdClosed"), 1);
    EXPECT_EQ(h.Count("event", "AdManager.AdRewarded 0"), 0);
    EXPECT_FALSE(h.cm().IsAwaitingReward()) << "the close gave the screen back";
    EXPECT_TRUE(Interactable(h, "ButtonRestartGameOver"));
    EXPECT_EQ(h.gm().GetLife(), 0);
    // A reward that still comes is granted.
    hop::AdManager::AdRewarded.Raise(hop::RewardType::GetLife);
    EXPECT_EQ(h.gm().GetLife(), 3);
    // One of no known kind grants nothing but gives the buttons back all the same.
    h.cm().RemoveListener();
    // The 7 is neither of the two kinds the tests see granted, 0 for lives and 1 for diamonds, so
    // no balance may change. The life continue is on afterwards because of the three lives granted
    // just before.
    hop::AdManager::AdRewarded.Raise(static_cast<hop::RewardType>(7));
    EXPECT_EQ(h.gm().GetLife(), 3);
    EXPECT_EQ(h.store.GetInt("DIAMOND"), 10);
    EXPECT_TRUE(Interactable(h, "ButtonRestartGameOver"));
    EXPECT_TRUE(Interactable(h, "ButtonContinueWithLife"));
}

TEST(UiScreensTest, APressOnAnAdThatHasJustExpiredGivesTheScreenBackAtOnce) {
    UiHarness h({.prefs = {{"LIFE", 0}}, .rewardedAd = true, .adExpiry = 2.5});
    h.Frame();
    h.GameOver();
    // Without this check a press on an offer that had been off from the start would pass the test
    // for the wrong reason.
    ASSERT_TRUE(Interactable(h, "ButtonGet3Life")) << "offered while the ad was loaded";
    while (h.ads.Rewarded().IsLoaded()) h.Frame();  // it expires unseen
    h.ClickNow("ButtonGet3Life");
    // Nothing to show: the offers are evaluated again and the restart works, in the same frame.
    EXPECT_FALSE(engine::FullScreenOverlay::AnyActive());
    EXPECT_FALSE(h.cm().IsAwaitingReward());
    EXPECT_TRUE(Interactable(h, "ButtonRestartGameOver"));
    EXPECT_FALSE(Interactable(h, "ButtonContinueWithLife")) << "no life to spend";
    EXPECT_EQ(h.gm().GetLife(), 0);
}

// Two things want to set the buttons here: the end of the fade-in, which turns the restart on, and
// the pending reward, which keeps everything off. The press comes in the frame the screen appears,
// so the reward is asked for before the fade-in has ended, and the pending reward must win.
TEST(UiScreensTest, ARewardAskedForDuringTheFadeInKeepsTheButtonsOffUntilItComes) {
    UiHarness h({.prefs = {{"LIFE", 0}}, .rewardedAd = true, .viewer = engine::AdViewer::WatchToEnd});
    h.Frame();
    h.TapLeft();
    h.Frame(30);
    h.pm().LaunchGameOver();
    while (h.Count("event", "GameManager.OnGameOverEnded") == 0) h.Frame();
    h.ClickNow("ButtonGet3Life");
    for (int k = 0; k < 120 && !engine::FullScreenOverlay::AnyActive(); ++k) h.Frame();
    ASSERT_TRUE(engine::FullScreenOverlay::AnyActive()) << "the rewarded ad opened";
    ExpectNoButtonWorks(h, "while the ad plays");
    for (int k = 0; k < 1200 && engine::FullScreenOverlay::AnyActive(); ++k) h.Frame();
    h.Frame(2);
    EXPECT_EQ(h.Count("event", "AdManager.AdRewarded 0"), 1);
    EXPECT_EQ(h.gm().GetLife(), 3);
    EXPECT_TRUE(Interactable(h, "ButtonContinueWithLife"));
    EXPECT_TRUE(Interactable(h, "ButtonRestartGameOver"));
}

TEST(UiScreensTest, RestartKillsTweensClosesTheWipeStoresTheColourFlushesAndReloads) {
    UiHarness h({.prefs = {{"SCORE_BEST", 50}, {"LIFE", 1}, {"DIAMOND", 7}}});
    h.Frame();
    for (int i = 0; i < 3; ++i) {
        h.TapLeft();
        h.Frame(20);
    }
    h.GameOver();
    ASSERT_EQ(h.store.GetInt("SCORE"), 3);
    // A stand-in for the run's animations still under way.
    bool completed = false;
    float value = 0;
    // 30 s is far longer than the test, so the tween cannot end by itself. A kill shows as an
    // inactive tween, a value that stays put and no OnComplete call; completing it instead would
    // set the flag.
    engine::Tween running = engine::DOVirtualFloat(0, 1, 30, [&value](float v) { value = v; }).OnComplete([&] {
        completed = true;
    });
    h.Frame();
    auto* camera = engine::Camera::main(*h.scene);
    camera->backgroundColor = engine::Color(0.25f, 0.5f, 0.75f, 1);
    h.Forget();
    h.ClickNow("ButtonRestartGameOver");
    // The press takes effect once the button has shrunk.
    while (h.Count("event", "CanvasManager.OnAnimationTransitionInStart") == 0) h.Frame();
    EXPECT_FALSE(running.IsActive());
    const float frozen = value;
    const double closingStart = h.First("event", "CanvasManager.OnAnimationTransitionInStart")->realtime;
    EXPECT_NEAR(h.localX("TransitionLeft"), -540, 1e-3);
    EXPECT_NEAR(h.localX("TransitionRight"), 540, 1e-3);
    EXPECT_TRUE(h.active("Transition"));
    // The wipe's halves go from -540 and 540 to 0 within 0.6 s, but the closing ends at 0.8 s. The
    // load waits for that end, so none is recorded yet, and the further 0.3 s takes the time to
    // 0.9 s.
    h.Seconds(0.6);
    EXPECT_NEAR(h.localX("TransitionLeft"), 0, 1e-3);
    EXPECT_EQ(h.Count("scene", "load"), 0);
    h.Seconds(0.3);

    ASSERT_EQ(h.Count("scene", "load"), 1);
    EXPECT_FALSE(completed);
    EXPECT_EQ(value, frozen);
    const int inEnd = h.Find("event", "CanvasManager.OnAnimationTransitionInEnd");
    const int colour = h.Find("store", "set_text BACKGROUND_COLOR");
    const int flush = h.Find("store", "flush", colour);
    const int load = h.Find("scene", "load");
    ASSERT_GE(inEnd, 0);
    EXPECT_NEAR(h.record[static_cast<size_t>(inEnd)].realtime - closingStart, 0.8, 1.5 / 60);
    // The colour is written after the wipe has closed, then flushed, then the scene is loaded. A
    // load before the write would start the new scene with the old colour.
    EXPECT_LT(inEnd, colour);
    EXPECT_LT(colour, flush);
    EXPECT_LT(flush, load);
    // The interstitial asked for at the press: the ad orchestrator looks for one a frame later.
    const int interstitial = h.Find("ad", "is_loaded interstitial");
    ASSERT_GE(interstitial, 0);
    EXPECT_LT(interstitial, colour);
    EXPECT_LE(h.record[static_cast<size_t>(interstitial)].realtime - closingStart, 1.5 / 60);
    EXPECT_EQ(h.record[static_cast<size_t>(load)].frame, h.record[static_cast<size_t>(colour)].frame);

    // The fresh scene: what carries over is what the store holds.
    h.Frame();
    EXPECT_EQ(hop::PlayerPrefsX::GetColor("BACKGROUND_COLOR"), engine::Color(0.25f, 0.5f, 0.75f, 1));
    EXPECT_EQ(engine::Camera::main(*h.scene)->backgroundColor, engine::Color(0.25f, 0.5f, 0.75f, 1));
    EXPECT_EQ(h.text("LastScoreText"), "LAST: 3");
    EXPECT_EQ(h.text("BestScoreText"), "BEST: 50");
    EXPECT_EQ(h.text("ScoreText"), "0");
    EXPECT_EQ(h.text("LifeText"), "X 1");
    EXPECT_EQ(h.text("DiamondText"), "X 7");
    EXPECT_FALSE(h.active("GameOverScreen"));
    EXPECT_FALSE(h.pm().isGameOver);
    EXPECT_EQ(h.Count("event", "CanvasManager.OnAnimationTransitionOutStart"), 1);
}

// A restart loads the scene anew, with a new controller. If those of the first two scenes still
// listened, the reward would be granted three times and give 9 lives instead of 3.
TEST(UiScreensTest, OnlyTheCurrentScenesControllerHearsARewardAfterTwoRestarts) {
    UiHarness h({.prefs = {{"LIFE", 0}}, .rewardedAd = true});
    h.Frame();
    for (int restart = 0; restart < 2; ++restart) {
        h.GameOver();
        h.ClickNow("ButtonRestartGameOver");
        h.Seconds(1.2);
    }
    ASSERT_EQ(h.Count("scene", "load"), 3);
    h.GameOver();
    h.ClickNow("ButtonGet3Life");
    h.Seconds(2);
    EXPECT_EQ(h.Count("event", "AdManager.AdRewarded 0"), 1);
    EXPECT_EQ(h.gm().GetLife(), 3);
    EXPECT_EQ(h.store.GetInt("LIFE"), 3);
    EXPECT_EQ(h.text("LifeText"), "X 3");
    EXPECT_TRUE(Interactable(h, "ButtonContinueWithLife"));
}

TEST(UiScreensTest, TheMaskShopOpensAndClosesOverOneSecondEachTime) {
    UiHarness h;
    h.Frame();
    h.GameOver();
    auto& shop = *h.cm().canvasGroupMaskShop;
    // Repeating the round shows what would pile up, such as a second listener on the close button.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        h.ClickNow("ButtonMask");
        h.Seconds(0.2);
        ASSERT_TRUE(h.active("MaskShopScreen"));
        EXPECT_TRUE(shop.interactable);
        EXPECT_TRUE(shop.blocksRaycasts);
        EXPECT_LT(shop.alpha, 0.3f);
        h.Seconds(1);
        EXPECT_FLOAT_EQ(shop.alpha, 1);
        EXPECT_EQ(h.get<engine::Button>("ButtonCloseMask").onClick.listenerCount(), 1);
        h.ClickNow("ButtonCloseMask");
        EXPECT_FALSE(shop.interactable);
        // From the press on the shop takes no input, yet it keeps blocking raycasts until it is
        // gone, so a touch during the fade does not reach the game-over screen behind it.
        EXPECT_TRUE(shop.blocksRaycasts);
        h.Seconds(0.9);
        EXPECT_TRUE(h.active("MaskShopScreen"));
        EXPECT_GT(shop.alpha, 0);
        h.Seconds(0.2);
        EXPECT_FALSE(h.active("MaskShopScreen"));
        EXPECT_FLOAT_EQ(shop.alpha, 0);
        EXPECT_FALSE(shop.blocksRaycasts);
    }
    EXPECT_TRUE(h.active("GameOverScreen"));
    EXPECT_TRUE(h.missedClicks.empty());
}

// The time scale is the game's pause switch: 0 while the pause screen is up and 1 again after it,
// with the music stopped in step.
TEST(UiScreensTest, PauseAndResumeStopAndRestartTheGamesTime) {
    UiHarness h;
    h.Seconds(1);  // the opening wipe no longer covers the screen
    h.ClickNow("ButtonPause");
    EXPECT_EQ(engine::Time::Main().timeScale, 0);
    EXPECT_TRUE(h.active("PauseScreen"));
    EXPECT_TRUE(h.sm().music->source.isPaused());
    h.ClickNow("ButtonResume");
    EXPECT_EQ(engine::Time::Main().timeScale, 1);
    EXPECT_FALSE(h.active("PauseScreen"));
    EXPECT_FALSE(h.sm().music->source.isPaused());
}

TEST(UiScreensTest, TheLikeControlOpensTheGamesStorePage) {
    UiHarness h;
    h.Frame();
    h.GameOver();
    h.ClickNow("ButtonLike");
    EXPECT_EQ(h.Count("url", "market://details?id=org.hopscale.game"), 1);
    h.Seconds(0.1);
    EXPECT_FALSE(h.active("LinkNoticePanel")) << "opened: nothing to say";
}

TEST(UiScreensTest, AStoreLinkNothingOpensShowsAShortMessageAndLogsWhy) {
    UiHarness h;
    h.linksOpen = false;
    h.Frame();
    h.GameOver();
    h.ClickNow("ButtonLike");
    ASSERT_EQ(h.Count("url", "market://details?id=org.hopscale.game"), 1);
    EXPECT_EQ(h.text("LinkNoticeText"), "THE STORE COULD NOT BE OPENED");
    EXPECT_NE(std::find(h.logs.begin(), h.logs.end(), "Nothing could open the link market://details?id=org.hopscale.game"),
              h.logs.end());
    // On real time: it leaves a paused game too.
    engine::Time::Main().timeScale = 0;
    h.Seconds(hop::LinkNotice::kHold + hop::LinkNotice::kFade + 0.1);
    EXPECT_FALSE(h.active("LinkNoticePanel"));
    // Time::Main() is reached without going through the harness, so the scale is put back before
    // the test ends.
    engine::Time::Main().timeScale = 1;
}

// A touch goes either to a button or to the game. After one hop the two presses must leave both
// the jump count and the touch count at 1, and the next tap away from the buttons raises the jumps
// to 2.
TEST(UiScreensTest, ATouchOnAButtonThatAnswersIsNoHop) {
    UiHarness h;
    h.Seconds(1);
    h.TapLeft();
    h.Frame(20);
    ASSERT_EQ(h.Count("event", "PlayerManager.OnPlayerJumpStarted"), 1);
    h.ClickNow("ButtonPause");
    ASSERT_TRUE(h.active("PauseScreen"));
    h.ClickNow("ButtonResume");
    h.Frame(20);
    EXPECT_EQ(h.Count("event", "PlayerManager.OnPlayerJumpStarted"), 1) << "neither press hopped";
    EXPECT_EQ(h.Count("event", "InputTouch.OnTouchScreen"), 1);
    h.TapLeft();  // anywhere else a touch is a tap as before
    h.Frame(20);
    EXPECT_EQ(h.Count("event", "PlayerManager.OnPlayerJumpStarted"), 2);
}

// Once the first press has taken effect the screen accepts nothing more. A second run would show
// as a second wipe, interstitial request or load, so each is counted once after a wait long enough
// for it to happen.
TEST(UiScreensTest, RestartRunsOncePerPressSequenceAndEveryButtonGoesOffAtThePress) {
    UiHarness h;
    h.Frame();
    h.GameOver();
    h.Forget();
    h.ClickNow("ButtonRestartGameOver");
    while (h.Count("event", "CanvasManager.OnAnimationTransitionInStart") == 0) h.Frame();
    ExpectNoButtonWorks(h, "once the restart is under way");
    h.Seconds(0.1);
    h.ClickNow("ButtonRestartGameOver");  // 0.3 s after the first
    h.ClickNow("ButtonContinueWithLife");
    h.ClickNow("ButtonMask");
    h.Seconds(0.3);
    EXPECT_FALSE(h.active("MaskShopScreen"));
    h.Seconds(2);
    EXPECT_EQ(h.Count("event", "CanvasManager.OnAnimationTransitionInStart"), 1);
    EXPECT_EQ(h.Count("ad", "is_loaded interstitial"), 1);
    EXPECT_EQ(h.Count("scene", "load"), 1);
    EXPECT_EQ(h.Count("event", "GameManager.OnSetLife 2"), 0) << "no continue under the wipe";
}

TEST(UiScreensTest, AnAdThatLoadsWhileTheScreenIsUpMakesTheFreeOffersAvailable) {
    // 0 lives and 10 diamonds make both free offers depend on the ad alone. The first ad is used
    // up by an early close, so what turns them on again is the load of the next one.
    UiHarness h({.prefs = {{"LIFE", 0}, {"DIAMOND", 10}}, .rewardedAd = true, .viewer = engine::AdViewer::CloseEarly});
    h.Frame();
    h.GameOver();
    h.ClickNow("ButtonGet3Life");
    for (int k = 0; k < 120 && !engine::FullScreenOverlay::AnyActive(); ++k) h.Frame();
    ASSERT_TRUE(engine::FullScreenOverlay::AnyActive());
    while (engine::FullScreenOverlay::AnyActive()) h.Frame();
    ASSERT_FALSE(h.cm().IsAwaitingReward());
    for (int k = 0; k < 600 && !h.ads.Rewarded().IsLoaded(); ++k) h.Frame();
    ASSERT_TRUE(h.ads.Rewarded().IsLoaded()) << "a new ad came";
    h.Frame();
    EXPECT_TRUE(Interactable(h, "ButtonGet3Life"));
    EXPECT_TRUE(Interactable(h, "ButtonGet300Diamonds"));
    EXPECT_FALSE(Interactable(h, "ButtonContinueWithLife"));
    // Once a continue has sent the screen away, a load turns nothing on under it.
    UiHarness g({.prefs = {{"LIFE", 1}}, .rewardedAd = true});
    g.Frame();
    g.GameOver();
    // The handler is called directly, so the fade-out starts at once, and the event is raised by
    // hand right after it. The load handler has to see that the screen is leaving before it turns
    // offers on.
    g.cm().OnClickedContinueWithLife();
    hop::AdManager::RewardedAdLoaded.Raise();
    ExpectNoButtonWorks(g, "while the screen leaves");
}

TEST(UiScreensTest, APressWhileTheScreenLeavesAnswersNothingEvenOnceItsButtonsComeBack) {
    UiHarness h({.prefs = {{"LIFE", 2}, {"DIAMOND", 10}}, .rewardedAd = true});
    h.Frame();
    h.GameOver();
    ASSERT_TRUE(Interactable(h, "ButtonGet300Diamonds"));
    h.ClickNow("ButtonContinueWithLife");
    h.Seconds(0.2 + 0.85);  // the press took effect; the screen is near the end of its fade-out
    ASSERT_TRUE(h.active("GameOverScreen"));
    // Pressed now, the offer would be handed on after its 0.2 s shrink, when the fade-out has
    // ended and the hidden screen's buttons are evaluated again.
    h.ClickNow("ButtonGet300Diamonds");
    // About 0.85 s of the fade-out has passed; the press would land 0.2 s later, at 1.05 s, just
    // after the screen is gone. What counts is the state at the touch, not the state when the
    // shrink ends.
    h.Seconds(0.5);
    EXPECT_FALSE(h.active("GameOverScreen"));
    EXPECT_FALSE(h.cm().IsAwaitingReward());
    EXPECT_EQ(h.Find("ad", "show rewarded"), -1);
    EXPECT_FALSE(engine::FullScreenOverlay::AnyActive()) << "no ad over the game that goes on";
}

// LookAway returns whether a pause was opened: false before the first tap, while paused and over
// the game-over screen, true in a run under way.
TEST(UiScreensTest, LookingAwayFromARunUnderWayOpensThePauseScreenAndOnlyResumeGoesOn) {
    UiHarness h;
    h.Seconds(2.5);
    EXPECT_FALSE(h.LookAway()) << "before the first tap there is no run to pause";
    EXPECT_FALSE(h.active("PauseScreen"));
    h.TapLeft();
    h.Seconds(0.5);
    ASSERT_TRUE(h.LookAway());
    EXPECT_TRUE(h.active("PauseScreen"));
    EXPECT_EQ(engine::Time::Main().timeScale, 0);
    EXPECT_FALSE(h.LookAway()) << "already paused";
    // Back: the run waits however long it takes, taps included.
    const engine::Vec3 at = h.pm().transform().position();
    h.Seconds(3);
    // A touch near the right edge, a hop in a running game, must neither resume the run nor move
    // the player.
    h.TouchAt({h.width() * 0.9f, h.height() * 0.2f});
    h.Seconds(1);
    EXPECT_FALSE(h.pm().isGameOver);
    EXPECT_EQ(h.pm().transform().position(), at);
    EXPECT_TRUE(h.active("PauseScreen"));
    h.ClickNow("ButtonResume");
    EXPECT_FALSE(h.active("PauseScreen"));
    EXPECT_EQ(engine::Time::Main().timeScale, 1);
    // Over the game-over screen nothing is paused.
    h.pm().LaunchGameOver();
    h.Seconds(2.2);
    EXPECT_FALSE(h.LookAway());
    EXPECT_FALSE(h.active("PauseScreen"));
}
