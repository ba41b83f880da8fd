#pragma once
// The ad orchestrator: sets the player's consent on the ad service, starts it, pre-loads every
// kind of ad that is switched on once the service is ready, and shows them: the app-open ad as
// soon as it has loaded, an interstitial on request within its throttle, a rewarded ad on request
// with its reward announced through AdRewarded.
//
// It lives for the whole run of the application: the first instance survives scene reloads and
// a duplicate that a reloaded scene brings along removes itself at once. Its class-level events
// therefore outlive every scene subscriber, which must unsubscribe when it goes away.
//
// Rewarded flow and how a caller gets its screen back: after a ShowRewarded() that returned true
// exactly one of RewardedAdOpenFailed or RewardedAdClosed follows (RewardedAdOpened and, when the
// ad was watched to the end, AdRewarded come before RewardedAdClosed). ShowRewarded() returning
// false means nothing was loaded: no ad and no event will come.
#include <memory>

#include "engine/base/Event.h"
#include "engine/base/Time.h"
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "engine/services/AdService.h"
#include "game/services/RewardType.h"

namespace hop {

class AdManager : public engine::Component {
    HS_COMPONENT(AdManager)
public:
    using RewardEvent = engine::Event<RewardType>;
    using NoticeEvent = engine::Event<>;

    // The living instance; null before the first one is created and after it is destroyed.
    static AdManager* i;

    // Scene settings.
    bool PrivacyDialog = false;
    bool ShowNativeAd = false;
    bool ShowAdOpenAd = false;
    bool ShowBannerAd = false;
    bool ShowInterstitialAd = false;
    bool ShowRewardedAd = false;
    bool ShowRewardedInterstitialAd = false;
    engine::AdPosition BannerAdPosition{};  // top
    engine::AdPosition NativeAdPosition{};  // top
    std::shared_ptr<engine::BannerView> bannerAdView;
    std::shared_ptr<engine::NativeAdView> nativeAdView;

    // Each holds a handler that does nothing from the start, so a raise never finds it empty.
    static RewardEvent AdRewarded;
    static NoticeEvent RewardedAdLoaded;
    static NoticeEvent RewardedAdClosed;
    static NoticeEvent RewardedAdOpened;
    static NoticeEvent RewardedAdFailedToLoad;
    static NoticeEvent RewardedAdOpenFailed;

    // Seconds between two interstitials, and from the start to the first one.
    int MaxDeltaTimeSec = 0;
    // When the last interstitial was shown; the start time until then.
    engine::LocalDateTime LastTimeShow;

    // Set by an earned reward, consumed (and the interstitial dropped) by the next interstitial
    // attempt.
    bool RewardedAdShowed() const { return rewardedAdShowed_; }
    void SetRewardedAdShowed(bool value) { rewardedAdShowed_ = value; }
    // The reward asked for with the rewarded ad now being shown.
    RewardType CurrRewardType() const { return currRewardType_; }
    void SetCurrRewardType(RewardType value) { currRewardType_ = value; }

    // Starts the throttle routine on the orchestrator (nothing when interstitials are off).
    void ShowInterstitial(float delay);
    // With a rewarded ad loaded: remembers `rewardType`, asks for the ad and returns true.
    // Otherwise does nothing and returns false.
    bool ShowRewarded(RewardType rewardType);
    bool IsRewardReady() const;
    void ShowBanner();
    void HideBanner();
    void ShowRIV();
    void ShowAppOpen();

    // Load one kind of ad and attach its handlers (once, however often they are called).
    void RequestBanner();
    void RequestNative();
    void RequestAppOpen();
    void InitializeInterstitial();
    void InitializeRewardedAds();
    void RequestRewardedInterstitial();

    AdManager() = default;
    // Scene settings only: a copy holds no views and is attached to no service.
    AdManager(const AdManager& o);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::Routine ShowInterstitialRoutine(float delay);
    void OnSdkInitialized(bool success, const engine::AdError& error);
    void DetachFromService();

    void OnAppOpenLoaded();
    void OnAppOpenLoadFailed(const engine::AdError& error);
    void OnAppOpenOpened();
    void OnAppOpenOpenFailed(const engine::AdError& error);
    void OnAppOpenClosed();
    void OnInterstitialLoaded();
    void OnInterstitialLoadFailed(const engine::AdError& error);
    void OnInterstitialOpened();
    void OnInterstitialOpenFailed(const engine::AdError& error);
    void OnInterstitialClosed();
    void OnRewardedLoaded();
    void OnRewardedLoadFailed(const engine::AdError& error);
    void OnRewardedOpened();
    void OnRewardedOpenFailed(const engine::AdError& error);
    void OnRewardedClosed();
    void OnRewardedEarned();
    void OnRewardedInterstitialLoaded();
    void OnRewardedInterstitialLoadFailed(const engine::AdError& error);
    void OnRewardedInterstitialOpened();
    void OnRewardedInterstitialOpenFailed(const engine::AdError& error);
    void OnRewardedInterstitialClosed();
    void OnRewardedInterstitialEarned();
    void OnNativeLoaded();
    void OnNativeFailedToLoad(const engine::AdError& error);

    bool duplicate_ = false;
    bool started_ = false;
    // The service this instance subscribed to, so that it can let go of it again.
    engine::AdService* attached_ = nullptr;
    bool rewardedAdShowed_ = false;
    RewardType currRewardType_ = RewardType::GetLife;
};

}  // namespace hop
