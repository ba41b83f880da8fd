// The ad orchestrator in the real scene, over the local ad service: start-up, loading, the
// interstitial throttle, the rewarded flow and its recovery signals, reloads.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "tests/game/ServicesHarness.h"

namespace hop::test {
namespace {

using engine::FullScreenAdKind;

// Turns the recorded operations into "op" or "op:what" strings, up to and including the first one
// whose op equals last. The detail plays no part in the stop test. If last never occurs, the whole
// record comes back, so an exact comparison by the caller still fails visibly.
std::vector<std::string> OpsUntil(const ServicesHarness& h, const std::string& last) {
    std::vector<std::string> out;
    for (auto& o : h.ops) {
        out.push_back(o.what.empty() ? o.op : o.op + ":" + o.what);
        if (o.op == last) break;
    }
    return out;
}

// Runs until the service has started and the ads of the scene have loaded.
void StartAndLoad(ServicesHarness& h) {
    // One and a half seconds covers the service's start and the first loads at the harness's
    // default settings. A test that needs other switches on the manager must set them before
    // calling this.
    h.Seconds(1.5);
    // A fatal assertion in a helper leaves only the helper; the calling test carries on after it.
    ASSERT_TRUE(h.adManager());
}

TEST(AdManagerTest, StartsTheServiceWithFixedConsentAndPreloadsInterstitialAndRewarded) {
    ServicesHarness h;
    h.Frame();
    // The whole list is compared, so the order counts, and so does any extra operation before
    // "initialize". Consent and automatic retry have to be set by the time the service starts.
    EXPECT_EQ(OpsUntil(h, "initialize"),
              (std::vector<std::string>{"set_under_age_of_consent", "set_gdpr_consent", "set_do_not_sell",
                                        "set_auto_retry:interstitial", "set_auto_retry:rewarded", "initialize"}));
    EXPECT_EQ(h.ads.consent().gdprConsent, true);
    EXPECT_EQ(h.ads.consent().underAgeOfConsent, false);
    EXPECT_EQ(h.ads.consent().doNotSell, false);
    // The consent fields are optionals: no value means that the manager never set the field, which
    // is different from setting it to false.
    EXPECT_FALSE(h.ads.consent().privacyDialog.has_value());
    EXPECT_FALSE(h.adManager()->IsRewardReady());

    h.Seconds(1.5);
    EXPECT_TRUE(h.Logged("[Pelorad] OnSdkInitializedEvent, success:True, error: "));
    EXPECT_TRUE(h.Logged("[Pelorad] In if of init callback"));
    EXPECT_EQ(h.CountOp("load", "interstitial"), 1);
    EXPECT_EQ(h.CountOp("load", "rewarded"), 1);
    // Counts cannot cancel each other out, so a sum of 0 shows that neither kind was asked for.
    EXPECT_EQ(h.CountOp("load", "app_open") + h.CountOp("load", "rewarded_interstitial"), 0);
    EXPECT_EQ(h.CountOp("create_banner") + h.CountOp("create_native"), 0);
    EXPECT_TRUE(h.Logged("[Pelorad] OnInterstitialAdLoadedEvent event received"));
    EXPECT_TRUE(h.Logged("[Pelorad] OnRewardAdLoadedEvent event received"));
    EXPECT_EQ(h.Count("AdManager.RewardedAdLoaded"), 1);
    EXPECT_TRUE(h.adManager()->IsRewardReady());
}

TEST(AdManagerTest, PrivacyDialogHandsTheConsentToTheService) {
    ServicesHarness h;
    // Set before the first frame, because the start sequence hands over the consent in that frame.
    // A later change would come after the choice between the dialog and the fixed values.
    h.adManager()->PrivacyDialog = true;
    h.Frame();
    EXPECT_EQ(h.ads.consent().privacyDialog, true);
    EXPECT_FALSE(h.ads.consent().gdprConsent.has_value());
    EXPECT_EQ(h.CountOp("set_gdpr_consent") + h.CountOp("set_under_age_of_consent") + h.CountOp("set_do_not_sell"), 0);
}

TEST(AdManagerTest, FailedInitialisationLoadsNothingEver) {
    ServicesHarness::Setup s;
    // The outcome of the start is part of the setup, so it is in place before the harness runs its
    // first frame.
    s.ads.initSucceeds = false;
    ServicesHarness h(s);
    // Thirty seconds leave ample room for a late load or a delayed retry to show up, if the failed
    // start had left one pending.
    h.Seconds(30);
    EXPECT_TRUE(h.Logged("[Pelorad] OnSdkInitializedEvent, success:False, error: the ad network cannot be reached (code 2)"));
    EXPECT_TRUE(h.Logged("[Pelorad] The initialization has failed"));
    EXPECT_FALSE(h.Logged("[Pelorad] In if of init callback"));
    EXPECT_EQ(h.CountOp("load") + h.CountOp("retry"), 0);
    EXPECT_EQ(h.CountOp("initialize"), 1);
    EXPECT_FALSE(h.adManager()->IsRewardReady());
    EXPECT_FALSE(h.adManager()->ShowRewarded(RewardType::GetLife));
    EXPECT_EQ(h.CountOp("show"), 0);
}

TEST(AdManagerTest, EveryKindSwitchedOnIsRequestedAndTheAppOpenAdShowsOnceLoaded) {
    ServicesHarness h;
    AdManager& m = *h.adManager();
    // These switches are set before any frame has run, so the start sequence sees all four along
    // with the banner position below.
    m.ShowAdOpenAd = m.ShowBannerAd = m.ShowNativeAd = m.ShowRewardedInterstitialAd = true;
    m.BannerAdPosition.vertical = engine::AdPosition::Vertical::Bottom;
    h.Seconds(1.5);
    EXPECT_EQ(h.CountOp("set_auto_retry", "app_open"), 1);
    EXPECT_EQ(h.CountOp("load", "app_open"), 1);
    EXPECT_EQ(h.CountOp("load", "rewarded_interstitial"), 1);
    ASSERT_TRUE(h.LastOp("create_banner"));
    EXPECT_EQ(h.CountOp("banner_load"), 1);
    EXPECT_EQ(h.CountOp("banner_show"), 0);  // loaded, never asked to show: not drawn
    EXPECT_TRUE(h.ads.VisibleViews().empty());
    EXPECT_EQ(h.CountOp("native_load"), 1);
    EXPECT_TRUE(h.Logged("[Pelorad] OnNativeAdLoadedEvent event received"));
    EXPECT_TRUE(h.Logged("[Pelorad] OnRewardedInterstitialAdLoadedEvent event received"));
    // The app-open ad is up as soon as it has loaded.
    EXPECT_EQ(h.CountOp("show", "app_open"), 1);
    EXPECT_TRUE(h.ads.Active());
    EXPECT_TRUE(h.Logged("[Pelorad] OnAppOpenAdLoadedEvent event received"));
    EXPECT_TRUE(h.Logged("[Pelorad] OnAppOpenAdOpenedEvent event received"));
    // A full-screen ad of this kind cannot be closed at once. This wait brings its time on screen
    // past two seconds before the tap on the close control.
    h.Seconds(2.1);
    h.TapAdClose();
    h.Seconds(3);
    EXPECT_FALSE(h.ads.Active());
    EXPECT_TRUE(h.Logged("[Pelorad] OnAppOpenAdClosedEvent event received"));
    EXPECT_EQ(h.CountOp("load", "app_open"), 1);  // no new app-open ad after it closed

    // The banner entry points: a shown banner is drawn at its position; hiding destroys it.
    m.ShowBanner();
    // Fatal on purpose: the next check reads element 0, which must exist.
    ASSERT_EQ(h.ads.VisibleViews().size(), 1u);
    // The banner was placed at the bottom, so a y of 0 is the lower edge of the screen.
    EXPECT_EQ(h.ads.VisibleViews()[0].rect.y, 0);
    m.HideBanner();
    // Hiding drops the manager's own handle as well as the drawn view, so nothing is left pointing
    // at a destroyed banner.
    EXPECT_FALSE(m.bannerAdView);
    EXPECT_TRUE(h.ads.VisibleViews().empty());
    EXPECT_EQ(h.CountOp("banner_destroy"), 1);
}

TEST(AdManagerTest, LoadFailuresAreLoggedAndRecoveredTheWayEachKindSays) {
    ServicesHarness::Setup s;
    // A fill rate of 0 makes each load fail with "no fill"; the retry delay of five seconds sets
    // the times checked below.
    s.ads.fillRate = 0;
    s.ads.retryDelay = 5;
    ServicesHarness h(s);
    h.adManager()->ShowRewardedInterstitialAd = true;
    h.Seconds(1.2);
    const std::string noFill = "no ad was available (no fill) (code 3)";
    EXPECT_TRUE(h.Logged("[Pelorad] OnInterstitialAdLoadFailedEvent event received with error: " + noFill));
    EXPECT_TRUE(h.Logged("[Pelorad] OnRewardAdLoadFailedEvent event received with error: " + noFill));
    EXPECT_TRUE(h.Logged("[Pelorad] OnRewardedInterstitialAdLoadFailedEvent event received with error: " + noFill));
    EXPECT_EQ(h.Count("AdManager.RewardedAdFailedToLoad"), 1);
    // Interstitial and rewarded wait for the service's delayed retry; the rewarded interstitial is
    // asked again at once, after every failure.
    h.Seconds(4);
    // This is 5.2 s into the test. The five seconds run from the failure, which came only after
    // the start and the load had taken their time, so no retry is due yet. The next wait, to 6.7
    // s, takes in exactly one for each kind.
    EXPECT_EQ(h.CountOp("retry"), 0);
    EXPECT_GE(h.CountOp("load", "rewarded_interstitial"), 8);
    h.Seconds(1.5);
    EXPECT_EQ(h.CountOp("retry", "interstitial"), 1);
    EXPECT_EQ(h.CountOp("retry", "rewarded"), 1);
    // Once the network fills again, the retry brings an ad.
    h.ads.settings().fillRate = 1;
    // Long enough for one more five-second delay and the load that follows it.
    h.Seconds(5.5);
    EXPECT_TRUE(h.adManager()->IsRewardReady());
    // The earlier attempts all failed, so this single event belongs to the retry made after the
    // fill rate changed.
    EXPECT_EQ(h.Count("AdManager.RewardedAdLoaded"), 1);
}

TEST(AdManagerTest, SurvivesReloadsAndADuplicateRemovesItself) {
    ServicesHarness h;
    StartAndLoad(h);
    AdManager* first = h.adManager();
    // Copied before anything is shown, so that the end of the test can tell how far the stored
    // time moved.
    const engine::LocalDateTime started = first->LastTimeShow;
    // With an interval of 10 s and the clock moved by 60 s, the throttle lets the interstitial
    // through.
    first->MaxDeltaTimeSec = 10;
    h.MoveWallClock(60);
    // The throttle routine runs on the orchestrator, so a reload does not stop it.
    first->ShowInterstitial(0.5f);
    // The reload is requested while the half-second delay of the interstitial is still running,
    // and the next frame carries it out.
    h.scene.RequestReload();
    h.Frame();
    EXPECT_EQ(h.scene.loadCount(), 2);
    // The same pointer means that the manager itself outlived the reload and was not replaced by
    // the new scene's copy.
    EXPECT_EQ(h.adManager(), first);
    std::vector<AdManager*> active;
    h.scene.FindAll(active);
    EXPECT_EQ(active.size(), 1u);  // the reloaded scene's copy is already out of the way
    // The duplicate is inactive at once, but its object leaves the scene's list later. One more
    // frame passes before the objects are counted by name.
    h.Frame();
    int objects = 0;
    for (auto& o : h.scene.objects())
        if (o->name == "AdManager") ++objects;
    EXPECT_EQ(objects, 1);
    // Lets the rest of the half-second delay run out, so the pending interstitial appears after
    // the reload.
    h.Seconds(1);
    EXPECT_EQ(h.CountOp("initialize"), 1);  // the start sequence ran once
    EXPECT_EQ(h.CountOp("show", "interstitial"), 1);
    // LastTimeShow moved only because of that interstitial, not because of the reload.
    EXPECT_EQ(first->LastTimeShow.minute, started.minute + 1);
}

TEST(AdManagerTest, ReloadDoesNotResetTheTimeOfTheLastInterstitial) {
    ServicesHarness h;
    StartAndLoad(h);
    AdManager& m = *h.adManager();
    m.MaxDeltaTimeSec = 100;
    h.MoveWallClock(60);
    h.scene.RequestReload();
    // These two seconds of frames do not count towards the interval. The throttle goes by the wall
    // clock, which the test moves by hand.
    h.Seconds(2);
    h.MoveWallClock(40);  // 100 s since the start: still not more than the interval
    m.ShowInterstitial(0);
    h.Frame(2);
    EXPECT_EQ(h.CountOp("show", "interstitial"), 0);
    // Now 60 + 40 + 1 = 101 s have passed, more than 100. Had the reload reset the stored time,
    // only 41 s would have passed and the ad would not appear.
    h.MoveWallClock(1);
    m.ShowInterstitial(0);
    h.Frame(2);
    EXPECT_EQ(h.CountOp("show", "interstitial"), 1);
}

// One row of the throttle's table: the interval, the wall-clock seconds since the start, and
// whether an ad is due. The comparison is strict: with an interval of 180, 180 s show nothing and
// 181 s show the ad.
struct ThrottleCase {
    int maxDelta;
    int secondsSinceStart;
    bool shown;
};
class AdThrottleIntervalTest : public ::testing::TestWithParam<ThrottleCase> {};

TEST_P(AdThrottleIntervalTest, FirstRestartShowsOnlyWhenMoreThanTheIntervalHasPassed) {
    const ThrottleCase c = GetParam();
    ServicesHarness h;
    StartAndLoad(h);
    AdManager& m = *h.adManager();
    m.MaxDeltaTimeSec = c.maxDelta;
    const engine::LocalDateTime before = m.LastTimeShow;
    h.MoveWallClock(c.secondsSinceStart);
    m.ShowInterstitial(0);
    h.Frame();  // a delay of 0 waits for the next frame
    EXPECT_EQ(h.CountOp("show", "interstitial"), c.shown ? 1 : 0);
    EXPECT_EQ(h.ads.Active(), c.shown);
    // The stored time must move exactly when an ad is shown. Comparing seconds and minutes is
    // enough for these rows: 181 s change both, 1 s changes at least the second. A row of a whole
    // number of hours would go unnoticed.
    EXPECT_EQ(m.LastTimeShow.second != before.second || m.LastTimeShow.minute != before.minute, c.shown);
}

INSTANTIATE_TEST_SUITE_P(AdIntervals, AdThrottleIntervalTest,
                         ::testing::Values(ThrottleCase{180, 0, false}, ThrottleCase{180, 179, false},
                                           ThrottleCase{180, 180, false}, ThrottleCase{180, 181, true},
                                           ThrottleCase{0, 1, true}),
                         [](const auto& info) {
                             // Gives names such as "max180_after181". They must be unique within
                             // the suite and hold only letters, digits and underscores, so a
                             // negative value would not do here.
                             return "max" + std::to_string(info.param.maxDelta) + "_after" +
                                    std::to_string(info.param.secondsSinceStart);
                         });

TEST(AdThrottleTest, AtMostOneInterstitialPerInterval) {
    ServicesHarness h;
    StartAndLoad(h);
    AdManager& m = *h.adManager();
    m.MaxDeltaTimeSec = 180;
    h.MoveWallClock(181);
    m.ShowInterstitial(0);
    h.Frame();
    ASSERT_TRUE(h.ads.Active());
    // It cannot be closed in its first two seconds.
    h.Seconds(1);
    // After about one second on screen this tap has no effect; the second tap comes at about 2.2 s
    // and closes the ad.
    h.TapAdClose();
    EXPECT_TRUE(h.ads.Active());
    h.Seconds(1.2);
    h.TapAdClose();
    EXPECT_FALSE(h.ads.Active());
    h.Seconds(1);  // closed: a new one is loaded
    EXPECT_TRUE(h.Logged("[Pelorad] OnInterstitialAdClosedEvent event received"));
    // One load came from the start sequence and one from the closing of the ad.
    EXPECT_EQ(h.CountOp("load", "interstitial"), 2);

    // Only 100 of the 180 s have passed since the last interstitial, so this request is dropped
    // even though a new ad is loaded.
    h.MoveWallClock(100);
    m.ShowInterstitial(0);
    h.Frame(2);
    EXPECT_EQ(h.CountOp("show", "interstitial"), 1);
    h.MoveWallClock(81);  // 181 s after the one shown
    m.ShowInterstitial(0);
    h.Frame(2);
    EXPECT_EQ(h.CountOp("show", "interstitial"), 2);
}

TEST(AdThrottleTest, FirstRestartAfterAnEarnedRewardShowsNoneAndClearsTheFlag) {
    ServicesHarness h;
    StartAndLoad(h);
    AdManager& m = *h.adManager();
    // With an interval of 0 and the clock five seconds on, the throttle would allow an ad. Only
    // the reward flag can hold it back.
    m.MaxDeltaTimeSec = 0;
    h.MoveWallClock(5);
    ASSERT_TRUE(m.ShowRewarded(RewardType::GetLife));
    // Long enough on screen for the reward to be earned, which is what sets the flag.
    h.Seconds(5.2);
    h.TapAdClose();
    ASSERT_TRUE(m.RewardedAdShowed());
    m.ShowInterstitial(0);
    h.Frame(2);
    EXPECT_EQ(h.CountOp("show", "interstitial"), 0);
    // The skipped request uses up the flag, so the next one is judged by the interval alone.
    EXPECT_FALSE(m.RewardedAdShowed());
    h.MoveWallClock(1);
    m.ShowInterstitial(0);
    h.Frame(2);
    EXPECT_EQ(h.CountOp("show", "interstitial"), 1);
}

TEST(AdThrottleTest, WithInterstitialsOffNothingRunsAndTheRewardFlagStays) {
    ServicesHarness h;
    StartAndLoad(h);
    AdManager& m = *h.adManager();
    m.ShowInterstitialAd = false;
    m.SetRewardedAdShowed(true);
    h.MoveWallClock(1000);
    m.ShowInterstitial(0);
    // Checked straight after the call, before any frame: the switch stops the request before a
    // routine is started, which is also why the reward flag is not cleared.
    EXPECT_EQ(h.scene.routines().RunningCount(&m), 0);
    h.Frame(3);
    EXPECT_TRUE(m.RewardedAdShowed());
    EXPECT_EQ(h.CountOp("show"), 0);
}

TEST(AdRewardedTest, IsRewardReadyNeedsTheSwitchEvenWithAnAdLoaded) {
    ServicesHarness h;
    // Switched off before the first frame, so the start sequence does not load a rewarded ad.
    h.adManager()->ShowRewardedAd = false;
    h.Seconds(1.5);
    EXPECT_EQ(h.CountOp("load", "rewarded"), 0);
    // Loads through the service directly, past the manager, to get an ad that is ready while the
    // switch is off.
    h.ads.Rewarded().Load();
    h.Seconds(1);
    ASSERT_TRUE(h.ads.Rewarded().IsLoaded());
    EXPECT_FALSE(h.adManager()->IsRewardReady());
    // ShowRewarded does not look at the switch.
    EXPECT_TRUE(h.adManager()->ShowRewarded(RewardType::GetGems));
}

TEST(AdRewardedTest, EveryEarnedRewardRaisesAdRewardedOnceWithTheTypeOfTheLastShowThatFoundAnAd) {
    ServicesHarness h;
    h.Frame();
    AdManager& m = *h.adManager();
    EXPECT_FALSE(m.ShowRewarded(RewardType::GetGems));  // nothing loaded yet: no ad, no event
    h.Seconds(1.5);
    ASSERT_TRUE(m.ShowRewarded(RewardType::GetLife));
    // The refused request must not overwrite the type stored by the first show, or the player
    // would be paid gems for an ad watched for a life.
    EXPECT_FALSE(m.ShowRewarded(RewardType::GetGems));  // used up by the show: nothing changes
    EXPECT_EQ(m.CurrRewardType(), RewardType::GetLife);
    h.Seconds(5.2);
    ASSERT_EQ(h.Count("AdManager.AdRewarded"), 1);
    // The search cannot come back empty, since the count above has just been asserted to be 1; the
    // result is read without a further check.
    const auto rewarded = std::find_if(h.raised.begin(), h.raised.end(),
                                       [](const auto& r) { return r.name == "AdManager.AdRewarded"; });
    // The event carries the reward type as a number: 0 for GetLife here, 1 for GetGems in the loop
    // below.
    EXPECT_EQ(rewarded->args, std::vector<int64_t>{0});
    EXPECT_TRUE(h.Logged("[Pelorad] OnRewardAdEarnedEvent event received"));
    h.TapAdClose();
    // Gives the ad requested after the close time to load, so that the second show finds one.
    h.Seconds(1);
    EXPECT_EQ(h.Count("AdManager.AdRewarded"), 1);  // closing does not pay again
    EXPECT_EQ(h.Count("AdManager.RewardedAdClosed"), 1);

    ASSERT_TRUE(m.IsRewardReady());
    ASSERT_TRUE(m.ShowRewarded(RewardType::GetGems));
    h.Seconds(5.2);
    h.TapAdClose();
    h.Seconds(1);
    EXPECT_EQ(h.Count("AdManager.AdRewarded"), 2);
    int gems = 0;
    for (auto& r : h.raised)
        if (r.name == "AdManager.AdRewarded" && r.args == std::vector<int64_t>{1}) ++gems;
    // Two rewards in all and one of them with 1, so the second show paid its own type.
    EXPECT_EQ(gems, 1);
    // The two refused requests opened nothing and so raised no event.
    EXPECT_EQ(h.Count("AdManager.RewardedAdOpened"), 2);
}

// The game-over screen's side of the rewarded flow, as its controller is to do it: a press makes
// the screen wait; a reward grants and ends the wait; a closed or failed ad, or a request that
// found nothing, ends the wait without a reward.
struct ScreenProbe {
    bool waiting = false;
    int granted = 0, recovered = 0;
    // The wait starts before the request, so that a failure signalled during the call already
    // finds the screen waiting. If the call then also returns false, the second Recover does
    // nothing.
    void Press(AdManager& m) {
        waiting = true;
        if (!m.ShowRewarded(RewardType::GetLife)) Recover();
    }
    void Recover() {
        // Makes recovery count once per press. For a watched ad, OnRewarded ends the wait first,
        // so the close that follows stops here: granted is 1 and recovered stays 0.
        if (!waiting) return;
        waiting = false;
        ++recovered;
    }
    void OnRewarded(RewardType) {
        waiting = false;
        ++granted;
    }
    // The events belong to the class, not to one manager, and keep this object's address. A probe
    // must therefore stay where it was built and not be copied.
    ScreenProbe() {
        AdManager::AdRewarded.Subscribe<&ScreenProbe::OnRewarded>(this);
        AdManager::RewardedAdClosed.Subscribe<&ScreenProbe::Recover>(this);
        AdManager::RewardedAdOpenFailed.Subscribe<&ScreenProbe::Recover>(this);
    }
    // Undoes each subscription of the constructor; one left behind would call into a dead object
    // when a later test raises the event.
    ~ScreenProbe() {
        AdManager::AdRewarded.Unsubscribe<&ScreenProbe::OnRewarded>(this);
        AdManager::RewardedAdClosed.Unsubscribe<&ScreenProbe::Recover>(this);
        AdManager::RewardedAdOpenFailed.Unsubscribe<&ScreenProbe::Recover>(this);
    }
};

enum class Outcome { ClosedEarly, FailsToOpen, ExpiredBeforeThePress, WatchedToTheEnd };
class AdRecoveryTest : public ::testing::TestWithParam<Outcome> {};

TEST_P(AdRecoveryTest, EveryOutcomeEndsTheWaitOnceAndOnlyAWatchedAdPays) {
    const Outcome outcome = GetParam();
    ServicesHarness::Setup s;
    // Set before the harness is built, so the ad loaded during start-up already has the short
    // life.
    if (outcome == Outcome::ExpiredBeforeThePress) s.ads.expirySeconds = 3;
    ServicesHarness h(s);
    StartAndLoad(h);
    AdManager& m = *h.adManager();
    ASSERT_TRUE(m.IsRewardReady());
    // Changed only after the ad has loaded, and only for the rewarded kind: the press finds an ad,
    // which then fails to open.
    if (outcome == Outcome::FailsToOpen) h.ads.settings().failOpen[static_cast<size_t>(FullScreenAdKind::Rewarded)] = true;
    // With the 1.5 s of start-up this makes 4.1 s, so an ad that loaded within the first 1.1 s is
    // past its three seconds.
    if (outcome == Outcome::ExpiredBeforeThePress) h.Seconds(2.6);  // offered while ready, gone by the press

    ScreenProbe screen;
    screen.Press(m);
    // 5.2 s earn the reward; one second does not, yet a rewarded ad can already be closed by then.
    h.Seconds(outcome == Outcome::WatchedToTheEnd ? 5.2 : 1);
    if (h.ads.Active()) h.TapAdClose();
    h.Seconds(1);

    const bool paid = outcome == Outcome::WatchedToTheEnd;
    EXPECT_FALSE(screen.waiting);
    EXPECT_EQ(screen.granted, paid ? 1 : 0);
    EXPECT_EQ(screen.recovered, paid ? 0 : 1);
    // An expired ad makes ShowRewarded return false, so neither event comes and Press itself ends
    // the wait. In the other cases exactly one of the two is raised.
    EXPECT_EQ(h.Count("AdManager.RewardedAdClosed") + h.Count("AdManager.RewardedAdOpenFailed"),
              outcome == Outcome::ExpiredBeforeThePress ? 0 : 1);
    if (outcome == Outcome::FailsToOpen) {
        EXPECT_TRUE(h.Logged("[Pelorad] OnRewardAdOpenFailedEvent event received with error: the ad could not be displayed (code 6)"));
    }
    if (outcome == Outcome::ClosedEarly) {
        EXPECT_TRUE(h.Logged("[Pelorad] OnRewardAdClosedEvent event received"));
    }
    // Whatever happened, a fresh rewarded ad is on its way or ready again.
    h.Seconds(1);
    EXPECT_TRUE(m.IsRewardReady());
    // Fails only if the flag is set without a reward having been earned; for the watched ad it
    // makes no demand.
    EXPECT_FALSE(m.RewardedAdShowed() && !paid);
}

INSTANTIATE_TEST_SUITE_P(AdOutcomes, AdRecoveryTest,
                         ::testing::Values(Outcome::ClosedEarly, Outcome::FailsToOpen, Outcome::ExpiredBeforeThePress,
                                           Outcome::WatchedToTheEnd),
                         [](const auto& info) {
                             // There is no default case, so a compiler can warn about a new
                             // outcome that has no name here.
                             switch (info.param) {
                                 case Outcome::ClosedEarly: return std::string("ClosedEarly");
                                 case Outcome::FailsToOpen: return std::string("FailsToOpen");
                                 case Outcome::ExpiredBeforeThePress: return std::string("ExpiredBeforeThePress");
                                 case Outcome::WatchedToTheEnd: return std::string("WatchedToTheEnd");
                             }
                             return std::string("Unknown");
                         });

TEST(AdOverlayTest, TheGamePausesUnderAShownAdAndItsTouchesNeverReachTheGame) {
    ServicesHarness h;
    StartAndLoad(h);
    AdManager& m = *h.adManager();
    m.MaxDeltaTimeSec = 0;
    h.MoveWallClock(1);
    m.ShowInterstitial(0);
    h.Frame();
    ASSERT_TRUE(h.ads.Active());
    // Taken once the ad is up, so the exact comparison below requires the game clock to stand
    // completely still.
    const double gameTime = engine::Time::Main().time();
    h.TouchAt({200, 900});  // the left half: a hop, were the game listening
    // Goes past the two seconds in which the ad refuses to close, so the ad staying up shows that
    // the touch missed the control and was not merely too early.
    h.Seconds(2.5);
    EXPECT_EQ(engine::Time::Main().time(), gameTime);
    EXPECT_EQ(h.Count("InputTouch.OnTouchScreen"), 0);
    EXPECT_TRUE(h.ads.Active());  // a touch off the close control does not close it
    h.TapAdClose();
    EXPECT_FALSE(h.ads.Active());
    h.Frame(2);
    EXPECT_GT(engine::Time::Main().time(), gameTime);
    h.TouchAt({200, 900});
    h.Frame(2);
    // Exactly one: the touch made under the ad was dropped, not kept back and delivered after the
    // close.
    EXPECT_EQ(h.Count("InputTouch.OnTouchScreen"), 1);
}

}  // namespace
}  // namespace hop::test
