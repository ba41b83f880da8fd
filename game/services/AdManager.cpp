/*
 * Runs the game's ads through one component that survives scene changes. Start configures the ad
 * service and initializes it; a successful answer in OnSdkInitialized requests the ad kinds whose
 * settings are on, and the service then reports back through the handlers at the end. The show
 * methods use only what those requests have loaded, so they depend on that start-up having
 * finished. Two pieces of state link the ad kinds: an earned reward cancels one later
 * interstitial, and LastTimeShow spaces interstitials apart. Game code learns about rewarded ads
 * through static events, which belong to no particular instance.
 */
#include "game/services/AdManager.h"

#include <cstdint>
#include <string>

#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace hop {

// Set in Awake and cleared in OnDestroy, so it is null before the first instance wakes and after
// the living one is destroyed.
AdManager* AdManager::i = nullptr;

// These events are static, so subscribers can attach before an instance exists and stay attached
// after it is gone. They must be defined above kQuietHandlers, because objects in one source file
// are initialized from top to bottom.
AdManager::RewardEvent AdManager::AdRewarded{"AdManager.AdRewarded"};
AdManager::NoticeEvent AdManager::RewardedAdLoaded{"AdManager.RewardedAdLoaded"};
AdManager::NoticeEvent AdManager::RewardedAdClosed{"AdManager.RewardedAdClosed"};
AdManager::NoticeEvent AdManager::RewardedAdOpened{"AdManager.RewardedAdOpened"};
AdManager::NoticeEvent AdManager::RewardedAdFailedToLoad{"AdManager.RewardedAdFailedToLoad"};
AdManager::NoticeEvent AdManager::RewardedAdOpenFailed{"AdManager.RewardedAdOpenFailed"};

namespace {

// The unnamed pointer takes the null context given to Add, and the pack lets one template fit both
// the event with a RewardType and the events without arguments.
template <class... A>
void Nothing(void*, A...) {}

// Every event starts with a handler that does nothing; subscribers come after it.
[[maybe_unused]] const bool kQuietHandlers = [] {
    AdManager::AdRewarded.Add({nullptr, &Nothing<RewardType>});
    for (AdManager::NoticeEvent* e : {&AdManager::RewardedAdLoaded, &AdManager::RewardedAdClosed, &AdManager::RewardedAdOpened,
                                      &AdManager::RewardedAdFailedToLoad, &AdManager::RewardedAdOpenFailed})
        e->Add({nullptr, &Nothing<>});
    return true;
}();

void Say(const char* line) { engine::Log::Info(line); }
void Say(const char* line, const engine::AdError& error) { engine::Log::Info(line + error.ToString()); }

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    // Integer division truncates toward zero, so negative years are shifted by 399 to round down
    // instead. Year -1 gives -400 / 400 = -1, which keeps yoe within 0 to 399 (here 399).
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Years are counted from March, so the leap day falls at the very end and earlier months need
    // no correction. March 1 gives 0 and January 1 gives (153 * 10 + 2) / 5 = 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 moves day zero to 1970-01-01. For 2000-03-01
    // the era is 5 and doe is 0, so the result is 730485 - 719468 = 11017.
    return era * 146097 + doe - 719468;
}

// Turns a local date and time into one number so that two of them can be subtracted across
// midnight or a month's end: 23:59:30 to 00:00:40 the next day gives 70. No time zone offset is
// applied, so use the result only for differences between local times.
double WallSeconds(const engine::LocalDateTime& t) {
    return static_cast<double>(DaysFromCivil(t.year, t.month, t.day)) * 86400.0 + t.hour * 3600.0 + t.minute * 60.0 +
           t.second;
}

// Subscribes `Method` of `self` to `event`, replacing an earlier subscription of the same handler,
// so that a handler attached again still runs once per event.
template <auto Method, class E>
void AttachOnce(E& event, AdManager* self) {
    event.template Unsubscribe<Method>(self);
    event.template Subscribe<Method>(self);
}

}  // namespace

// Copies the settings only. The banner and native views, the attached service, the duplicate mark
// and the reward state are left out, so a copy does not start out sharing another instance's views
// or subscriptions.
AdManager::AdManager(const AdManager& o)
    : engine::Component(o),
      PrivacyDialog(o.PrivacyDialog),
      ShowNativeAd(o.ShowNativeAd),
      ShowAdOpenAd(o.ShowAdOpenAd),
      ShowBannerAd(o.ShowBannerAd),
      ShowInterstitialAd(o.ShowInterstitialAd),
      ShowRewardedAd(o.ShowRewardedAd),
      ShowRewardedInterstitialAd(o.ShowRewardedInterstitialAd),
      BannerAdPosition(o.BannerAdPosition),
      NativeAdPosition(o.NativeAdPosition),
      MaxDeltaTimeSec(o.MaxDeltaTimeSec) {}

// --- Life cycle ------------------------------------------------------------------------------

void AdManager::Awake() {
    if (i && i != this) {
        // A reloaded scene brought its own orchestrator along: the living one stays.
        duplicate_ = true;
        // Since duplicate_ is already set, Start returns early if it still runs for this object,
        // and the service is neither configured nor initialized a second time.
        gameObject().SetActive(false);
        scene().Destroy(gameObject());
        return;
    }
    i = this;
    scene().DontDestroyOnLoad(gameObject());
}

void AdManager::Start() {
    if (duplicate_) return;
    if (engine::AdService* ads = engine::AdService::Main()) {
        // Consent takes one of two routes: the service's own privacy dialog is requested, or fixed
        // consent values are passed in. Both happen before Initialize.
        if (PrivacyDialog) {
            engine::AdBuildConfiguration configuration;
            configuration.userPrivacyDialog = true;
            ads->SetBuildConfiguration(configuration);
        } else {
            ads->SetUnderAgeOfConsent(false);
            ads->SetGdprConsent(true);
            ads->SetDoNotSell(false);
        }
        ads->Interstitial().SetAutoRetry(true);
        ads->Rewarded().SetAutoRetry(true);
        // Remembered so that DetachFromService later unsubscribes from this very service, whatever
        // Main() returns by then.
        attached_ = ads;
        // Subscribed before Initialize, so a result reported during that call is not missed.
        AttachOnce<&AdManager::OnSdkInitialized>(ads->OnInitialized, this);
        ads->Initialize();
    }
    // The interval starts counting here, so the first interstitial also has to wait until more
    // than MaxDeltaTimeSec has passed since Start.
    LastTimeShow = engine::Time::Main().Now();
}

void AdManager::OnDestroy() {
    // A destroyed duplicate must not clear the pointer to the living instance.
    if (i == this) i = nullptr;
    DetachFromService();
}

void AdManager::DetachFromService() {
    // The native view carries its own events, so it is handled before the service check below,
    // which may return early.
    if (nativeAdView) {
        nativeAdView->OnLoaded.UnsubscribeAll(this);
        nativeAdView->OnLoadFailed.UnsubscribeAll(this);
    }
    engine::AdService* ads = attached_;
    attached_ = nullptr;
    // The service may be destroyed before this component, so the stored pointer is checked before
    // anything is reached through it.
    if (!engine::AdService::IsAlive(ads)) return;
    ads->OnInitialized.UnsubscribeAll(this);
    // All four kinds are covered whatever the settings say, so no handler keeps a pointer to this
    // object after it is destroyed.
    for (engine::FullScreenAd* ad : {&ads->Interstitial(), &ads->Rewarded(), &ads->AppOpen(), &ads->RewardedInterstitial()}) {
        ad->OnLoaded.UnsubscribeAll(this);
        ad->OnLoadFailed.UnsubscribeAll(this);
        ad->OnOpened.UnsubscribeAll(this);
        ad->OnOpenFailed.UnsubscribeAll(this);
        ad->OnClosed.UnsubscribeAll(this);
        ad->OnEarned.UnsubscribeAll(this);
    }
}

// --- Start-up --------------------------------------------------------------------------------

void AdManager::OnSdkInitialized(bool success, const engine::AdError& error) {
    engine::Log::Info(std::string("[Pelorad] OnSdkInitializedEvent, success:") + (success ? "True" : "False") +
                      ", error: " + error.ToString());
    // After a failure nothing is requested, and the handlers for the individual ad kinds stay
    // unattached.
    if (!success) {
        Say("[Pelorad] The initialization has failed");
        return;
    }
    Say("[Pelorad] In if of init callback");
    if (ShowAdOpenAd) RequestAppOpen();
    if (ShowInterstitialAd) InitializeInterstitial();
    if (ShowRewardedAd) InitializeRewardedAds();
    if (ShowBannerAd) RequestBanner();
    if (ShowRewardedInterstitialAd) RequestRewardedInterstitial();
    if (ShowNativeAd) RequestNative();
}

// --- Operations ------------------------------------------------------------------------------

void AdManager::ShowInterstitial(float delay) {
    if (!ShowInterstitialAd) return;
    // Returns at once; whether an ad appears is decided in the routine after the delay.
    StartRoutine(ShowInterstitialRoutine(delay));
}

engine::Routine AdManager::ShowInterstitialRoutine(float delay) {
    // Every check follows the wait, so a reward earned during the delay still cancels this
    // interstitial.
    co_await engine::WaitForSecondsRealtime{delay};
    if (rewardedAdShowed_) {
        // The player has just watched an ad for a reward: spare them this one.
        rewardedAdShowed_ = false;
        co_return;
    }
    engine::AdService* ads = engine::AdService::Main();
    // Checked before the interval, so a call with no ad ready does not restart the waiting time.
    if (!ads || !ads->Interstitial().IsLoaded()) co_return;
    const engine::LocalDateTime now = engine::Time::Main().Now();
    // The comparison is strict. With MaxDeltaTimeSec at 60 and the last show at 12:00:00, a call
    // at 12:01:00 is refused and one at 12:01:01 passes. If the clock is set back, the difference
    // is negative and nothing shows until the clock catches up.
    if (WallSeconds(now) - WallSeconds(LastTimeShow) > static_cast<double>(MaxDeltaTimeSec)) {
        // Counts the attempt rather than the opening: OnInterstitialOpenFailed does not restore
        // the earlier time.
        LastTimeShow = now;
        ads->Interstitial().Show();
    }
}

// True means the ad was asked to show, not that the reward was earned. The reward arrives later
// through AdRewarded, so grant it there.
bool AdManager::ShowRewarded(RewardType rewardType) {
    engine::AdService* ads = engine::AdService::Main();
    if (!ads || !ads->Rewarded().IsLoaded()) return false;
    // Stored before Show because OnRewardedEarned reads it to tell subscribers which reward was
    // earned. There is a single slot, so a later successful call replaces the type.
    currRewardType_ = rewardType;
    ads->Rewarded().Show();
    return true;
}

bool AdManager::IsRewardReady() const {
    if (!ShowRewardedAd) return false;
    engine::AdService* ads = engine::AdService::Main();
    return ads && ads->Rewarded().IsLoaded();
}

void AdManager::ShowBanner() {
    if (!ShowBannerAd) return;
    if (!bannerAdView) RequestBanner();
    // Tested again because RequestBanner leaves the view empty when there is no service or no
    // banner could be created.
    if (bannerAdView) bannerAdView->Show();
}

void AdManager::HideBanner() {
    if (!bannerAdView) return;
    bannerAdView->Hide();
    // The view is destroyed, not just hidden, so the next ShowBanner creates and loads a new one.
    bannerAdView->Destroy();
    bannerAdView.reset();
}

void AdManager::ShowRIV() {
    engine::AdService* ads = engine::AdService::Main();
    if (ShowRewardedInterstitialAd && ads && ads->RewardedInterstitial().IsLoaded()) ads->RewardedInterstitial().Show();
}

void AdManager::ShowAppOpen() {
    engine::AdService* ads = engine::AdService::Main();
    // OnAppOpenLoaded calls this as soon as an ad arrives, so the app-open ad appears without a
    // request from game code.
    if (ShowAdOpenAd && ads) ads->AppOpen().Show();
}

// --- Loading ---------------------------------------------------------------------------------

void AdManager::RequestAppOpen() {
    engine::AdService* ads = engine::AdService::Main();
    if (!ads) return;
    engine::FullScreenAd& ad = ads->AppOpen();
    // Retry for this kind is switched on here, while Start does it for interstitial and rewarded
    // ads.
    ad.SetAutoRetry(true);
    ad.Load();
    AttachOnce<&AdManager::OnAppOpenLoaded>(ad.OnLoaded, this);
    AttachOnce<&AdManager::OnAppOpenLoadFailed>(ad.OnLoadFailed, this);
    AttachOnce<&AdManager::OnAppOpenOpened>(ad.OnOpened, this);
    AttachOnce<&AdManager::OnAppOpenOpenFailed>(ad.OnOpenFailed, this);
    AttachOnce<&AdManager::OnAppOpenClosed>(ad.OnClosed, this);
}

void AdManager::InitializeInterstitial() {
    engine::AdService* ads = engine::AdService::Main();
    if (!ads) return;
    engine::FullScreenAd& ad = ads->Interstitial();
    ad.Load();
    AttachOnce<&AdManager::OnInterstitialLoaded>(ad.OnLoaded, this);
    AttachOnce<&AdManager::OnInterstitialLoadFailed>(ad.OnLoadFailed, this);
    AttachOnce<&AdManager::OnInterstitialOpened>(ad.OnOpened, this);
    AttachOnce<&AdManager::OnInterstitialOpenFailed>(ad.OnOpenFailed, this);
    AttachOnce<&AdManager::OnInterstitialClosed>(ad.OnClosed, this);
}

void AdManager::InitializeRewardedAds() {
    engine::AdService* ads = engine::AdService::Main();
    if (!ads) return;
    engine::FullScreenAd& ad = ads->Rewarded();
    ad.Load();
    AttachOnce<&AdManager::OnRewardedLoaded>(ad.OnLoaded, this);
    AttachOnce<&AdManager::OnRewardedLoadFailed>(ad.OnLoadFailed, this);
    AttachOnce<&AdManager::OnRewardedOpened>(ad.OnOpened, this);
    AttachOnce<&AdManager::OnRewardedOpenFailed>(ad.OnOpenFailed, this);
    AttachOnce<&AdManager::OnRewardedClosed>(ad.OnClosed, this);
    // The reward is reported separately from closing, so this kind needs one more handler than an
    // interstitial.
    AttachOnce<&AdManager::OnRewardedEarned>(ad.OnEarned, this);
}

void AdManager::RequestRewardedInterstitial() {
    engine::AdService* ads = engine::AdService::Main();
    if (!ads) return;
    engine::FullScreenAd& ad = ads->RewardedInterstitial();
    ad.Load();
    AttachOnce<&AdManager::OnRewardedInterstitialLoaded>(ad.OnLoaded, this);
    AttachOnce<&AdManager::OnRewardedInterstitialLoadFailed>(ad.OnLoadFailed, this);
    AttachOnce<&AdManager::OnRewardedInterstitialOpened>(ad.OnOpened, this);
    AttachOnce<&AdManager::OnRewardedInterstitialOpenFailed>(ad.OnOpenFailed, this);
    AttachOnce<&AdManager::OnRewardedInterstitialClosed>(ad.OnClosed, this);
    AttachOnce<&AdManager::OnRewardedInterstitialEarned>(ad.OnEarned, this);
}

void AdManager::RequestBanner() {
    engine::AdService* ads = engine::AdService::Main();
    if (!ads) return;
    // An earlier banner is destroyed first, so that this class never holds two at once.
    if (bannerAdView) {
        bannerAdView->Destroy();
        bannerAdView.reset();
    }
    bannerAdView = ads->CreateBanner(engine::AdSize::Adaptive(), BannerAdPosition);
    if (bannerAdView) bannerAdView->Load();
}

void AdManager::RequestNative() {
    engine::AdService* ads = engine::AdService::Main();
    if (!ads) return;
    if (nativeAdView) {
        // Handlers come off before the old view is destroyed, so its late events cannot be taken
        // for those of the new view.
        nativeAdView->OnLoaded.UnsubscribeAll(this);
        nativeAdView->OnLoadFailed.UnsubscribeAll(this);
        nativeAdView->Destroy();
        nativeAdView.reset();
    }
    nativeAdView = ads->CreateNativeAd(NativeAdPosition, engine::Screen::width(), 200);
    if (!nativeAdView) return;
    AttachOnce<&AdManager::OnNativeLoaded>(nativeAdView->OnLoaded, this);
    AttachOnce<&AdManager::OnNativeFailedToLoad>(nativeAdView->OnLoadFailed, this);
    nativeAdView->Load();
}

// --- Handlers --------------------------------------------------------------------------------

void AdManager::OnAppOpenLoaded() {
    ShowAppOpen();
    Say("[Pelorad] OnAppOpenAdLoadedEvent event received");
}
void AdManager::OnAppOpenLoadFailed(const engine::AdError& error) {
    Say("[Pelorad] OnAppOpenAdLoadFailedEvent event received with error: ", error);
}
void AdManager::OnAppOpenOpened() { Say("[Pelorad] OnAppOpenAdOpenedEvent event received"); }
void AdManager::OnAppOpenOpenFailed(const engine::AdError& error) {
    Say("[Pelorad] OnAppOpenAdOpenFailedEvent event received with error: ", error);
}
void AdManager::OnAppOpenClosed() { Say("[Pelorad] OnAppOpenAdClosedEvent event received"); }

void AdManager::OnInterstitialLoaded() { Say("[Pelorad] OnInterstitialAdLoadedEvent event received"); }
void AdManager::OnInterstitialLoadFailed(const engine::AdError& error) {
    // The service's delayed retry, switched on at start, loads again.
    Say("[Pelorad] OnInterstitialAdLoadFailedEvent event received with error: ", error);
}
void AdManager::OnInterstitialOpened() { Say("[Pelorad] OnInterstitialAdOpenedEvent event received"); }
void AdManager::OnInterstitialOpenFailed(const engine::AdError& error) {
    Say("[Pelorad] OnInterstitialAdOpenFailedEvent event received with error: ", error);
    // Asks for a replacement so that a later ShowInterstitial can find a loaded ad; closing does
    // the same.
    if (engine::AdService* ads = engine::AdService::Main()) ads->Interstitial().Load();
}
void AdManager::OnInterstitialClosed() {
    Say("[Pelorad] OnInterstitialAdClosedEvent event received");
    if (engine::AdService* ads = engine::AdService::Main()) ads->Interstitial().Load();
}

void AdManager::OnRewardedLoaded() {
    Say("[Pelorad] OnRewardAdLoadedEvent event received");
    RewardedAdLoaded.Raise();
}
void AdManager::OnRewardedLoadFailed(const engine::AdError& error) {
    Say("[Pelorad] OnRewardAdLoadFailedEvent event received with error: ", error);
    RewardedAdFailedToLoad.Raise();
}
void AdManager::OnRewardedOpened() {
    Say("[Pelorad] OnRewardAdOpenedEvent event received");
    RewardedAdOpened.Raise();
}
void AdManager::OnRewardedOpenFailed(const engine::AdError& error) {
    Say("[Pelorad] OnRewardAdOpenFailedEvent event received with error: ", error);
    // The next load is requested before subscribers are told, so it is already under way when
    // their code runs. OnRewardedClosed keeps the same order.
    if (engine::AdService* ads = engine::AdService::Main()) ads->Rewarded().Load();
    RewardedAdOpenFailed.Raise();
}
void AdManager::OnRewardedClosed() {
    Say("[Pelorad] OnRewardAdClosedEvent event received");
    if (engine::AdService* ads = engine::AdService::Main()) ads->Rewarded().Load();
    RewardedAdClosed.Raise();
}
void AdManager::OnRewardedEarned() {
    Say("[Pelorad] OnRewardAdEarnedEvent event received");
    // Set on earning, not on closing, so an ad closed without a reward does not cancel the next
    // interstitial. It is set before the event, so subscribers run with the flag already in place.
    rewardedAdShowed_ = true;
    AdRewarded.Raise(currRewardType_);
}

void AdManager::OnRewardedInterstitialLoaded() { Say("[Pelorad] OnRewardedInterstitialAdLoadedEvent event received"); }
void AdManager::OnRewardedInterstitialLoadFailed(const engine::AdError& error) {
    Say("[Pelorad] OnRewardedInterstitialAdLoadFailedEvent event received with error: ", error);
    if (engine::AdService* ads = engine::AdService::Main()) ads->RewardedInterstitial().Load();
}
void AdManager::OnRewardedInterstitialOpened() { Say("[Pelorad] OnRewardedInterstitialAdOpenedEvent event received"); }
void AdManager::OnRewardedInterstitialOpenFailed(const engine::AdError& error) {
    Say("[Pelorad] OnRewardedInterstitialAdOpenFailedEvent event received with error: ", error);
}
void AdManager::OnRewardedInterstitialClosed() {
    Say("[Pelorad] OnRewardedInterstitialAdClosedEvent event received");
    // Loads the next ad, because ShowRIV does nothing unless one is ready.
    if (engine::AdService* ads = engine::AdService::Main()) ads->RewardedInterstitial().Load();
}
void AdManager::OnRewardedInterstitialEarned() {
    // No reward is granted for this kind.
    Say("[Pelorad] OnRewardedInterstitialAdEarnedEvent event received");
}

// Attached to the view rather than the service, so RequestNative has to attach both native
// handlers again for each view it creates.
void AdManager::OnNativeLoaded() { Say("[Pelorad] OnNativeAdLoadedEvent event received"); }
void AdManager::OnNativeFailedToLoad(const engine::AdError& error) {
    Say("[Pelorad] OnNativeAdFailedToLoadEvent event received with error: ", error);
}

}  // namespace hop
