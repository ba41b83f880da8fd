// The local ad service: start-up, loads with latency, fill and retry, the full-screen overlay with
// its close control and countdown, views, the settings text and the paused frame of the loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/services/AdService.h"
#include "engine/services/LocalAdService.h"

using namespace engine;

namespace {

// Sixty steps make one second, the rate at which the tests below turn seconds into calls of
// Advance.
constexpr double kStep = 1.0 / 60.0;

// Every event of the four full-screen objects and the start-up, in order.
struct Listener {
    // Kept as plain text so that a test can compare the whole list at once, which checks the order
    // of the events as well as their presence.
    std::vector<std::string> events;
    LocalAdService& ads;

    // Subscribes its own address, so a listener has to stay where it is while the service is
    // advanced. The tests declare it after the service it listens to.
    explicit Listener(LocalAdService& s) : ads(s) {
        ads.OnInitialized.Subscribe<&Listener::Initialized>(this);
        // Both ads feed the same handlers, so a text does not say which ad raised it: a count of 2
        // for one failure text means that each of them failed once.
        for (FullScreenAd* ad : {&ads.Interstitial(), &ads.Rewarded()}) {
            ad->OnLoaded.Subscribe<&Listener::Loaded>(this);
            ad->OnLoadFailed.Subscribe<&Listener::LoadFailed>(this);
            ad->OnOpened.Subscribe<&Listener::Opened>(this);
            ad->OnOpenFailed.Subscribe<&Listener::OpenFailed>(this);
            ad->OnClosed.Subscribe<&Listener::Closed>(this);
            ad->OnEarned.Subscribe<&Listener::Earned>(this);
        }
    }
    // The error text is appended on success too, so "init ok" matches only when the error passed
    // with a success prints as nothing.
    void Initialized(bool ok, const AdError& e) { events.push_back(std::string(ok ? "init ok" : "init failed: ") + e.ToString()); }
    void Loaded() { events.push_back("loaded"); }
    // Takes the message alone, while Initialized uses ToString(), which adds the code. That is why
    // only the start-up text ends in "(code 2)".
    void LoadFailed(const AdError& e) { events.push_back("load failed: " + e.message); }
    void Opened() { events.push_back("opened"); }
    void OpenFailed(const AdError& e) { events.push_back("open failed: " + e.message); }
    void Closed() { events.push_back("closed"); }
    void Earned() { events.push_back("earned"); }
    // Matches the whole text and not a prefix, so a failure has to be asked for with its full
    // message.
    int Count(const std::string& e) const {
        int n = 0;
        for (auto& x : events)
            if (x == e) ++n;
        return n;
    }
};

void Pump(LocalAdService& s, double seconds) {
    // Adding 0.5 before the cut rounds to the nearest step, so a quotient such as 26.9999 still
    // gives 27 steps for 0.45 s.
    for (int i = 0, n = static_cast<int>(seconds / kStep + 0.5); i < n; ++i) s.Advance(kStep);
}

// Start-up takes 30 steps and a load 60, so the tests pump 0.5 s for the first and 1.1 s for the
// second, the extra 0.1 s being slack.
LocalAdSettings Quick() {
    LocalAdSettings s;
    s.initLatency = 0.5;
    s.loadLatency = 1.0;
    s.retryDelay = 3.0;
    return s;
}

// A tap (begin, then end in the next call) at the centre of a rectangle.
void Tap(LocalAdService& s, PixelRect r) {
    // Both touches carry the same id and point, so they read as one finger that never moved.
    const Vec2 p{r.x + r.width / 2, r.y + r.height / 2};
    s.HandleTouches({Touch{7, p, TouchPhase::Began}});
    s.HandleTouches({Touch{7, p, TouchPhase::Ended}});
}

class LocalAdServiceTest : public ::testing::Test {
protected:
    // The screen size is shared state, and the rectangles expected below are figures for 1080 by
    // 1920.
    void SetUp() override { Screen::SetSize(1080, 1920); }
};

TEST_F(LocalAdServiceTest, StartUpCompletesLaterWithItsResultAndRepeatsItWhenAskedAgain) {
    LocalAdService ok(Quick());
    Listener l(ok);
    ok.Initialize();
    EXPECT_TRUE(l.events.empty());  // never inside the call
    // 27 steps reach 0.45 s, short of the 0.5 s latency; the next 6 reach 0.55 s and pass it.
    Pump(ok, 0.45);
    EXPECT_TRUE(l.events.empty());
    Pump(ok, 0.1);
    EXPECT_EQ(l.events, std::vector<std::string>{"init ok"});
    ok.Initialize();
    // One step is enough here: a start-up that is already done repeats its result without waiting
    // out the latency again.
    Pump(ok, kStep);
    EXPECT_EQ(l.Count("init ok"), 2);

    LocalAdSettings bad = Quick();
    bad.initSucceeds = false;
    bad.initError = "offline";
    LocalAdService failing(bad);
    Listener f(failing);
    failing.Initialize();
    // Asked for while the start-up is still pending. Its failure must come after the start-up's
    // own, as the order of the expected list shows.
    failing.Interstitial().Load();
    Pump(failing, 2);
    EXPECT_EQ(f.events, (std::vector<std::string>{"init failed: offline (code 2)", "load failed: the ad service is not initialised"}));
    EXPECT_EQ(failing.initState(), LocalAdService::InitState::Failed);
}

TEST_F(LocalAdServiceTest, LoadsFillAfterTheirLatencyOrFailAndRetryWhenAskedTo) {
    LocalAdSettings s = Quick();
    // With a rate of 0 no load is filled, so the failures below do not depend on the seed.
    s.fillRate = 0;
    LocalAdService ads(s);
    Listener l(ads);
    ads.Initialize();
    Pump(ads, 1);
    ads.Interstitial().SetAutoRetry(true);
    ads.Interstitial().Load();
    ads.Rewarded().Load();  // no retry for this one
    Pump(ads, 0.9);
    EXPECT_TRUE(l.events.size() == 1);  // only the start-up so far
    // 1.1 s after the loads began both have failed, at about 1.0 s, so 0.1 s of the retry delay
    // has already run.
    Pump(ads, 0.2);
    EXPECT_EQ(l.Count("load failed: no ad was available (no fill)"), 2);
    // Changes the settings the service is using, so the retry fills although the first attempt
    // could not.
    ads.settings().fillRate = 1;
    // Counted from the first load, this ends at 3.6 s. The retry starts at 4.0 s and fills at 5.0
    // s, which the next 1.6 s reach by ending at 5.2 s.
    Pump(ads, 2.5);  // the retry starts 3 s after the failure, the load takes 1 s more
    EXPECT_FALSE(ads.Interstitial().IsLoaded());
    Pump(ads, 1.6);
    EXPECT_TRUE(ads.Interstitial().IsLoaded());
    EXPECT_FALSE(ads.Rewarded().IsLoaded());
    EXPECT_EQ(l.Count("loaded"), 1);
    // One load at a time: asking again while one is ready changes nothing.
    ads.Interstitial().Load();
    // Twice the load latency, so a second load, had one started, would have shown up in the count.
    Pump(ads, 2);
    EXPECT_EQ(l.Count("loaded"), 1);
}

TEST_F(LocalAdServiceTest, ALoadAskedAgainOnEveryFailureWaitsForTheNextAdvance) {
    LocalAdSettings s = Quick();
    s.fillRate = 0;
    s.loadLatency = 0;
    LocalAdService ads(s);
    // Asks for a new load from inside the failure event. With no latency and no fill, a service
    // that settled such a load in the same Advance would never leave that call.
    struct Reloader {
        LocalAdService* ads;
        int failures = 0;
        void Failed(const AdError&) {
            ++failures;
            ads->RewardedInterstitial().Load();
        }
    } reloader{&ads};
    ads.RewardedInterstitial().OnLoadFailed.Subscribe<&Reloader::Failed>(&reloader);
    ads.Initialize();
    Pump(ads, 1);
    reloader.failures = 0;
    ads.RewardedInterstitial().Load();
    // Settles only the load asked for before this call. The one the handler asks for meanwhile
    // fails in the next Advance, so the count goes up by one per step.
    ads.Advance(kStep);
    EXPECT_EQ(reloader.failures, 1);
    ads.Advance(kStep);
    EXPECT_EQ(reloader.failures, 2);
}

TEST_F(LocalAdServiceTest, AFillRateBetweenZeroAndOneDependsOnlyOnTheSeed) {
    // Plays 40 loads on a fresh service and returns one digit for each, 1 for filled and 0 for
    // not, so that two runs can be compared as strings.
    auto outcomes = [](uint64_t seed) {
        LocalAdSettings s = Quick();
        s.fillRate = 0.5;
        s.seed = seed;
        // Without latency a single Advance settles each load.
        s.loadLatency = 0;
        LocalAdService ads(s);
        Listener l(ads);
        ads.Initialize();
        Pump(ads, 1);
        std::string out;
        for (int i = 0; i < 40; ++i) {
            ads.Interstitial().Load();
            ads.Advance(kStep);
            const bool filled = ads.Interstitial().IsLoaded();
            out += filled ? '1' : '0';
            // A filled ad has to be shown and closed before the next round, because Load does
            // nothing while an ad is ready.
            if (filled) {
                ads.Interstitial().Show();
                // An interstitial cannot be closed during its first two seconds; 2.1 s gets past
                // that.
                Pump(ads, 2.1);
                ads.PressClose();
                ads.Advance(kStep);
            }
        }
        return out;
    };
    const std::string a = outcomes(7);
    EXPECT_EQ(a, outcomes(7));
    // Finding both digits rules out a rate that is treated as all or nothing, which would also
    // pass the comparison above.
    EXPECT_NE(a.find('0'), std::string::npos);
    EXPECT_NE(a.find('1'), std::string::npos);
}

TEST_F(LocalAdServiceTest, AnInterstitialCoversTheScreenAndClosesOnlyAfterTwoSeconds) {
    LocalAdSettings s = Quick();
    s.art = MakeSprite("body");
    s.title = "Title";
    s.line = "Line";
    LocalAdService ads(s);
    Listener l(ads);
    ads.Initialize();
    Pump(ads, 0.5);
    ads.Interstitial().Load();
    Pump(ads, 1.1);
    ads.Interstitial().Show();
    // The overlay is up as soon as Show returns, before any Advance; the opened event follows from
    // a later one.
    EXPECT_TRUE(ads.Active());
    EXPECT_FALSE(ads.Interstitial().IsLoaded());  // used up by the show
    auto view = ads.overlay();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->kind, FullScreenAdKind::Interstitial);
    EXPECT_EQ(view->title, "Title");
    EXPECT_EQ(view->art->name, "body");
    EXPECT_FALSE(view->closeEnabled);
    EXPECT_EQ(view->status, "Close in 2");
    // The close control sits in the top-right corner, inside the screen.
    EXPECT_GT(view->closeButton.x, 540);
    // Heights grow upwards on this screen, so a y above 960 is the upper half.
    EXPECT_GT(view->closeButton.y, 960);
    EXPECT_LE(view->closeButton.x + view->closeButton.width, 1080);
    EXPECT_LE(view->closeButton.y + view->closeButton.height, 1920);

    Pump(ads, 1);
    EXPECT_EQ(l.events.back(), "opened");
    // One second in, the control is still locked, and a tap right on it must leave the ad open.
    Tap(ads, view->closeButton);
    EXPECT_TRUE(ads.Active());
    // Brings the total to 2.05 s, so the control is unlocked from here on. The next taps are
    // refused for where they land and no longer for when.
    Pump(ads, 1.05);
    Tap(ads, {100, 100, 10, 10});  // anywhere else: swallowed
    EXPECT_TRUE(ads.Active());
    // A press that begins elsewhere and ends on the control is not a click on it.
    const PixelRect c = view->closeButton;
    ads.HandleTouches({Touch{3, {10, 10}, TouchPhase::Began}});
    // Ends one pixel inside the control, which would close the ad if only the end of a touch
    // counted.
    ads.HandleTouches({Touch{3, {c.x + 1, c.y + 1}, TouchPhase::Ended}});
    EXPECT_TRUE(ads.Active());
    Tap(ads, view->closeButton);
    EXPECT_FALSE(ads.Active());
    // The overlay goes within the touch call itself, while the closed event waits for Advance, so
    // game code is not called back from input handling.
    EXPECT_FALSE(ads.overlay());
    EXPECT_EQ(l.Count("closed"), 0);  // reported from the next Advance
    ads.Advance(kStep);
    EXPECT_EQ(l.Count("closed"), 1);
}

TEST_F(LocalAdServiceTest, ARewardedAdPaysOnlyWhenWatchedToTheEnd) {
    LocalAdService ads(Quick());
    Listener l(ads);
    ads.Initialize();
    Pump(ads, 0.5);
    ads.Rewarded().Load();
    Pump(ads, 1.1);

    ads.Rewarded().Show();
    // One of the ad's five seconds has passed, hence "Reward in 4" below.
    Pump(ads, 1);
    EXPECT_TRUE(ads.overlay()->closeEnabled);  // early, at the price of the reward
    EXPECT_EQ(ads.overlay()->status, "Reward in 4");
    EXPECT_TRUE(ads.PressClose());
    Pump(ads, 0.1);
    EXPECT_EQ(l.Count("earned"), 0);
    EXPECT_EQ(l.Count("closed"), 1);

    // The first show used the ad up, so the second one needs a load of its own.
    ads.Rewarded().Load();
    Pump(ads, 1.1);
    // Drops the events of the first show and of this load, so the list compared at the end holds
    // the second show alone.
    l.events.clear();
    ads.Rewarded().Show();
    // 4.9 s is just short of the five the reward takes; the 0.2 s after it crosses that mark.
    Pump(ads, 4.9);
    EXPECT_EQ(l.Count("earned"), 0);
    Pump(ads, 0.2);
    EXPECT_EQ(ads.overlay()->status, "Reward earned");
    Pump(ads, 3);
    // True means there was still an ad to close: 8.1 s in, a finished ad stays up until it is
    // dismissed.
    EXPECT_TRUE(ads.PressClose());
    Pump(ads, 0.1);
    EXPECT_EQ(l.events, (std::vector<std::string>{"opened", "earned", "closed"}));
}

TEST_F(LocalAdServiceTest, ShowsThatCannotOpenReportItLater) {
    LocalAdService ads(Quick());
    Listener l(ads);
    ads.Initialize();
    Pump(ads, 0.5);
    ads.Rewarded().Show();  // nothing loaded
    EXPECT_TRUE(l.Count("open failed: no ad is loaded") == 0);
    ads.Advance(kStep);
    EXPECT_EQ(l.Count("open failed: no ad is loaded"), 1);

    ads.Interstitial().Load();
    ads.Rewarded().Load();
    Pump(ads, 1.1);
    ads.Interstitial().Show();
    ads.Rewarded().Show();  // one full-screen ad at a time
    ads.Advance(kStep);
    EXPECT_EQ(l.Count("open failed: another full-screen ad is showing"), 1);
    // A show refused because another ad is up does not cost the loaded ad, unlike the failed
    // opening further down.
    EXPECT_TRUE(ads.Rewarded().IsLoaded());
    Pump(ads, 2.1);
    ads.PressClose();

    ads.settings().failOpen[static_cast<size_t>(FullScreenAdKind::Rewarded)] = true;
    // No Advance has run since PressClose, yet the error expected below is the display failure and
    // not "another full-screen ad is showing": a closed ad frees the screen at once.
    ads.Rewarded().Show();
    EXPECT_FALSE(ads.Active());
    EXPECT_FALSE(ads.Rewarded().IsLoaded());  // a failed show still uses the ad up
    ads.Advance(kStep);
    EXPECT_EQ(l.Count("open failed: the ad could not be displayed"), 1);
}

TEST_F(LocalAdServiceTest, ALoadedAdExpiresAndIsReplacedWhenRetryIsOn) {
    LocalAdSettings s = Quick();
    s.expirySeconds = 10;
    LocalAdService ads(s);
    Listener l(ads);
    ads.Initialize();
    Pump(ads, 0.5);
    ads.Rewarded().SetAutoRetry(true);
    ads.Rewarded().Load();
    ads.Interstitial().Load();
    Pump(ads, 1.1);
    ASSERT_TRUE(ads.Rewarded().IsLoaded());
    // The ads were 0.1 s old, so they are now 10.1 s old and past the expiry of 10.
    Pump(ads, 10);
    EXPECT_FALSE(ads.Rewarded().IsLoaded());
    EXPECT_FALSE(ads.Interstitial().IsLoaded());
    // The replacement started at the moment of expiry and takes 1 s to load. Had it waited for the
    // retry delay of 3 s as well, it would not be ready yet.
    Pump(ads, 1);
    EXPECT_TRUE(ads.Rewarded().IsLoaded());
    EXPECT_FALSE(ads.Interstitial().IsLoaded());
}

TEST_F(LocalAdServiceTest, AnAutomaticViewerClosesAdsTheWayItWasTold) {
    for (AdViewer viewer : {AdViewer::WatchToEnd, AdViewer::CloseEarly}) {
        LocalAdSettings s = Quick();
        s.viewer = viewer;
        LocalAdService ads(s);
        Listener l(ads);
        ads.Initialize();
        Pump(ads, 0.5);
        ads.Interstitial().Load();
        ads.Rewarded().Load();
        Pump(ads, 1.1);
        ads.Interstitial().Show();
        // Neither viewer can close the interstitial before its two seconds are up, so it is open
        // at 1.9 s and gone at 2.1 s for both.
        Pump(ads, 1.9);
        EXPECT_TRUE(ads.Active());
        Pump(ads, 0.2);
        EXPECT_FALSE(ads.Active());
        ads.Rewarded().Show();
        // Longer than the five seconds of a rewarded ad, so the patient viewer has finished as
        // well.
        Pump(ads, 7);
        EXPECT_FALSE(ads.Active());
        EXPECT_EQ(l.Count("earned"), viewer == AdViewer::WatchToEnd ? 1 : 0);
        EXPECT_EQ(l.Count("closed"), 2);
    }
}

TEST_F(LocalAdServiceTest, BannersAreDrawnOnlyWhileShownAndLoadedNativeViewsReportTheirLoad) {
    LocalAdService ads(Quick());
    ads.Initialize();
    Pump(ads, 0.5);
    auto banner = ads.CreateBanner(AdSize::Adaptive(), AdPosition{});
    // Showing before loading is remembered: the banner appears once its load completes, with no
    // second Show.
    banner->Show();
    EXPECT_TRUE(ads.VisibleViews().empty());  // not loaded yet
    banner->Load();
    Pump(ads, 1.1);
    ASSERT_EQ(ads.VisibleViews().size(), 1u);
    const PixelRect r = ads.VisibleViews()[0].rect;
    // The adaptive size takes the full width of the screen.
    EXPECT_EQ(r.width, 1080);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y + r.height, 1920);  // top
    banner->Hide();
    EXPECT_TRUE(ads.VisibleViews().empty());
    banner->Show();
    banner->Destroy();
    EXPECT_TRUE(ads.VisibleViews().empty());
    banner->Show();  // a destroyed view stays gone
    EXPECT_TRUE(ads.VisibleViews().empty());

    struct NativeListener {
        int loaded = 0;
        void Loaded() { ++loaded; }
    } nl;
    // Both native views report to the same counter, so it would reach 2 if the destroyed one still
    // announced its load.
    auto native = ads.CreateNativeAd(AdPosition{}, 1080, 200);
    native->OnLoaded.Subscribe<&NativeListener::Loaded>(&nl);
    native->Load();
    Pump(ads, 1.1);
    EXPECT_EQ(nl.loaded, 1);
    auto second = ads.CreateNativeAd(AdPosition{}, 1080, 200);
    second->OnLoaded.Subscribe<&NativeListener::Loaded>(&nl);
    second->Load();
    second->Destroy();  // destroyed while loading: it reports nothing
    Pump(ads, 1.1);
    EXPECT_EQ(nl.loaded, 1);
    native->Destroy();
    // Destroy takes a view out of the count even though the test still holds all three handles.
    EXPECT_EQ(ads.viewCount(), 0);
}

TEST_F(LocalAdServiceTest, ViewHandlesOutlivingTheServiceAreHarmless) {
    // Declared outside the inner block so that the handle is still held after the service is
    // destroyed. There is nothing to compare: the test passes when the three calls return.
    std::shared_ptr<BannerView> banner;
    {
        LocalAdService ads(Quick());
        banner = ads.CreateBanner(AdSize::Adaptive(), AdPosition{});
    }
    banner->Load();
    banner->Show();
    banner->Destroy();
}

TEST(LocalAdServiceSettingsTest, ParsesTheCompactTextAndRejectsMistakesWithoutChangingAnything) {
    LocalAdSettings s;
    std::string error;
    ASSERT_TRUE(LocalAdService::ParseSettings("init=ok,fill=1,latency=0.5,rewarded=watch", s, error)) << error;
    EXPECT_TRUE(s.initSucceeds);
    EXPECT_EQ(s.fillRate, 1);
    EXPECT_EQ(s.loadLatency, 0.5);
    // The single latency key sets the start-up and the load latency together.
    EXPECT_EQ(s.initLatency, 0.5);
    EXPECT_EQ(s.viewer, AdViewer::WatchToEnd);

    ASSERT_TRUE(LocalAdService::ParseSettings("init=fail,rewarded=close,retry=2,expiry=0", s, error)) << error;
    EXPECT_FALSE(s.initSucceeds);
    EXPECT_EQ(s.viewer, AdViewer::CloseEarly);
    EXPECT_EQ(s.retryDelay, 2);
    EXPECT_EQ(s.expirySeconds, 0);

    ASSERT_TRUE(LocalAdService::ParseSettings("rewarded=fail_open,viewer=person", s, error)) << error;
    // The rewarded key has two targets: watch and close choose the viewer, while fail_open sets
    // this flag.
    EXPECT_TRUE(s.failOpen[static_cast<size_t>(FullScreenAdKind::Rewarded)]);
    EXPECT_EQ(s.viewer, AdViewer::Person);
    EXPECT_TRUE(LocalAdService::ParseSettings("", s, error));

    const LocalAdSettings before = s;
    // The text nan deserves its own case because number parsers commonly accept it and comparisons
    // such as "below zero" are false for it. The last entry puts a mistake after a valid pair.
    for (const char* bad : {"fill=2", "fill=-0.1", "latency=abc", "init=maybe", "rewarded=skip", "colour=red",
                            "fill", "latency=nan", "viewer=robot", "retry=", "fill=1,init=nope"}) {
        // Cleared on each round, so the check below cannot pass on the message of the previous
        // text.
        error.clear();
        EXPECT_FALSE(LocalAdService::ParseSettings(bad, s, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
        EXPECT_EQ(s.fillRate, before.fillRate) << bad;
        EXPECT_EQ(s.initSucceeds, before.initSucceeds) << bad;
    }
}

// A stand-in overlay for the loop's hook.
struct FakeOverlay : FullScreenOverlay {
    bool active = false;
    int advances = 0;
    std::vector<Touch> seen;
    // Registers its own address, which is how the static calls in the test reach it without being
    // given it.
    FakeOverlay() { Register(this); }
    bool Active() const override { return active; }
    void HandleTouches(const std::vector<Touch>& t) override { seen.insert(seen.end(), t.begin(), t.end()); }
    void Advance(double) override { ++advances; }
};

struct OneTouch : TouchSource {
    // Adds a new touch on every poll, so the number of touches the overlay has seen tells how
    // often the source was polled.
    void Poll(double, std::vector<Touch>& out) override { out.push_back({1, {5, 5}, TouchPhase::Began}); }
};

TEST(FullScreenOverlayTest, APausedFrameRunsRealTimeAndTheOverlayButNotTheGame) {
    // The clock and the frame guard are shared by the whole process, so whatever earlier tests
    // left in them is cleared first.
    Time::Main().Reset();
    FullScreenOverlay::ResetFrameGuard();
    FakeOverlay overlay;
    OneTouch touches;
    // With no overlay active the call declines and leaves the clock alone, so the frame count
    // stays 0.
    EXPECT_FALSE(FullScreenOverlay::RunPausedFrame(kStep, &touches));
    EXPECT_EQ(Time::Main().frameCount(), 0u);

    overlay.active = true;
    // A scale other than 1 shows two things: real time advances by the full step and not by half
    // of it, and the pause is not made by overwriting the scale.
    Time::Main().timeScale = 0.5f;
    ASSERT_TRUE(FullScreenOverlay::RunPausedFrame(kStep, &touches));
    EXPECT_EQ(Time::Main().frameCount(), 1u);
    EXPECT_NEAR(Time::Main().realtimeSinceStartup(), kStep, 1e-9);
    EXPECT_EQ(Time::Main().time(), 0);
    EXPECT_EQ(Time::Main().timeScale, 0.5f);  // the game's own scale is left as it was
    EXPECT_EQ(overlay.advances, 1);
    EXPECT_EQ(overlay.seen.size(), 1u);
    EXPECT_EQ(Input::touchCount(), 0);  // the game sees none of it
    // The services advance once per frame, however many callers pump them.
    FullScreenOverlay::AdvanceAll(kStep);
    EXPECT_EQ(overlay.advances, 1);
    // Leaves the shared clock at zero for the tests that run after this one.
    Time::Main().Reset();
}

}  // namespace
