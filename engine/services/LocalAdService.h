#pragma once
// The ad service that runs on this machine: no network, the same calls and events as a network
// one. Settings (or a test) decide how it behaves:
//
// - Start-up completes after `initLatency` seconds, with success or with `initError`. A failed
//   start is final; calling Initialize() again reports the same result again.
// - Each full-screen ad object loads one ad at a time: after `loadLatency` seconds it fills with
//   probability `fillRate` (drawn from its own generator, seeded by `seed`, so the game's random
//   numbers are untouched) or fails with "no fill". A failed load with automatic retry on loads
//   again after `retryDelay` seconds. A loaded ad that is not shown within `expirySeconds`
//   expires (it is no longer loaded; with automatic retry on, a fresh one is loaded).
// - A shown ad is a house ad drawn over the whole screen: the game's own art (`art`), a title and
//   a line of text, a countdown and a close control in the top-right corner. An interstitial or
//   app-open ad can be closed after `interstitialCloseDelay` seconds; a rewarded kind counts down
//   `rewardedSeconds`, earns its reward only when the countdown has run out, and can be closed
//   early without it. `failOpen` makes the show of a kind fail instead (the ad is used up).
// - Banners are drawn only while shown and loaded; native views are never shown (the game has no
//   call for it), only loaded and destroyed.
// - Every event is reported from Advance() (see FullScreenOverlay), never inside the call.
//
// Times are real seconds, counted by Advance(). The service registers itself as a full-screen
// overlay for as long as it exists.
//
// Drawing: AppendDrawItems puts the banners and the shown ad into a frame's draw list. The same,
// as data (tests):
//   overlay()      the shown full-screen ad, or nothing: draw `screen` filled, `art` centred in
//                  the upper half, `title` and `line` below it, `status` near the bottom (the
//                  countdown), and the close control `closeButton` with `closeLabel`, dimmed
//                  while `closeEnabled` is false.
//   VisibleViews() the banners to draw now: a strip `rect` with its `text`.
// All rectangles are screen pixels with the origin at the bottom-left, like touches.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Sprite.h"
#include "engine/services/AdService.h"
#include "engine/services/DelayedTasks.h"

namespace engine {

// Who looks at a shown full-screen ad.
enum class AdViewer {
    Person,      // nobody but the touches: only a touch on the close control closes an ad
    WatchToEnd,  // closes an interstitial or app-open ad as soon as it can, a rewarded kind
                 // `viewerDelay` seconds after its reward
    CloseEarly,  // like WatchToEnd, but closes a rewarded kind after `viewerDelay` seconds,
                 // before its reward
};

struct LocalAdSettings {
    bool initSucceeds = true;
    std::string initError = "the ad network cannot be reached";
    double initLatency = 0.5;
    double loadLatency = 0.5;
    double fillRate = 1.0;  // 0 to 1
    double retryDelay = 5.0;
    double expirySeconds = 3600.0;  // 0: loaded ads never expire
    double interstitialCloseDelay = 2.0;
    double rewardedSeconds = 5.0;
    std::array<bool, 4> failOpen{};  // indexed by FullScreenAdKind
    AdViewer viewer = AdViewer::Person;
    double viewerDelay = 1.0;
    uint64_t seed = 1;
    // The house ad.
    SpriteRef art;
    std::string title;
    std::string line;
};

// The shown full-screen ad, as the renderer draws it.
struct AdOverlayView {
    FullScreenAdKind kind = FullScreenAdKind::Interstitial;
    SpriteRef art;
    std::string title;
    std::string line;
    std::string status;       // "Reward in 3", "Reward earned", "Close in 2", "" when closable
    int secondsLeft = 0;      // the countdown still to run, whole seconds rounded up
    bool closeEnabled = false;
    PixelRect screen;
    PixelRect closeButton;
    std::string closeLabel = "X";
};

// A banner on screen.
struct AdViewDrawing {
    PixelRect rect;
    std::string text;
};

// One call to the service or one event it reports, for the trace.
//   calls:  set_build_configuration (value: privacy dialog), set_gdpr_consent,
//           set_under_age_of_consent, set_do_not_sell (value), initialize, set_auto_retry (ad,
//           value), load, is_loaded (value: the answer), show, close (value: reward earned; the
//           close control was used), create_banner / create_native (detail: position and size),
//           banner_load, banner_show, banner_hide, banner_destroy, native_load, native_destroy
//   events: initialized (value, error), loaded, load_failed (error), retry, expired, opened,
//           open_failed (error), earned, closed, banner_loaded, banner_load_failed (error),
//           native_loaded, native_load_failed (error)
// `ad` names the object: a FullScreenAdKindName, "banner" or "native"; empty for the service.
struct AdActivity {
    std::string_view op{};
    std::string_view ad{};
    std::optional<bool> value{};
    std::string_view error{};
    std::string_view detail{};
};

class AdServiceObserver {
public:
    virtual ~AdServiceObserver() = default;
    virtual void OnAdActivity(const AdActivity& activity) = 0;
};

class LocalAdService final : public AdService, public FullScreenOverlay {
public:
    enum class InitState { NotStarted, Starting, Ready, Failed };
    struct Consent {
        std::optional<bool> privacyDialog, gdprConsent, underAgeOfConsent, doNotSell;
    };

    explicit LocalAdService(LocalAdSettings settings = {});
    ~LocalAdService() override;

    // AdService
    void SetBuildConfiguration(const AdBuildConfiguration& configuration) override;
    void SetGdprConsent(bool consent) override;
    void SetUnderAgeOfConsent(bool underAge) override;
    void SetDoNotSell(bool doNotSell) override;
    void Initialize() override;
    FullScreenAd& Interstitial() override;
    FullScreenAd& Rewarded() override;
    FullScreenAd& AppOpen() override;
    FullScreenAd& RewardedInterstitial() override;
    std::shared_ptr<BannerView> CreateBanner(AdSize size, AdPosition position) override;
    std::shared_ptr<NativeAdView> CreateNativeAd(AdPosition position, int widthPixels, int heightPixels) override;

    // FullScreenOverlay: a touch that begins and ends on the close control closes the shown ad
    // (when it can be closed); every other touch is swallowed.
    bool Active() const override { return showing_.has_value(); }
    void HandleTouches(const std::vector<Touch>& touches) override;
    void Advance(double realDelta) override;
    // The banners shown, then the shown ad (service_screens lays them out).
    void AppendDrawItems(DrawList& out) const override;

    // Changes take effect from the next load, show or start-up.
    LocalAdSettings& settings() { return settings_; }
    void SetObserver(AdServiceObserver* observer) { observer_ = observer; }  // not owned; null: none

    InitState initState() const { return initState_; }
    const Consent& consent() const { return consent_; }
    std::optional<AdOverlayView> overlay() const;
    std::vector<AdViewDrawing> VisibleViews() const;
    int viewCount() const { return static_cast<int>(banners_.size() + natives_.size()); }
    // Uses the close control of the shown ad, as a touch on it does. False when no ad is shown
    // or it cannot be closed yet.
    bool PressClose();
    double now() const { return now_; }

    // Settings from a compact text, e.g. "init=ok,fill=0.8,latency=0.5,rewarded=watch":
    //   init=ok|fail  fill=0..1  latency=S (start-up and loads)  retry=S  expiry=S (0: never)
    //   rewarded=watch|close|fail_open  viewer=auto|person
    // rewarded=watch or close (and viewer=auto) make an automatic viewer look at every shown ad;
    // viewer=person leaves closing to touches. Changes only what the text names; false with
    // `error` on an unknown key or a bad value (then `out` is unchanged).
    static bool ParseSettings(std::string_view text, LocalAdSettings& out, std::string& error);

private:
    class Ad;
    class Banner;
    class Native;
    struct Showing {
        Ad* ad;
        double elapsed = 0;
        bool earned = false;
        int pressedFinger = -1;
    };

    void Report(const AdActivity& activity) const;
    void Schedule(double delay, std::function<void()> run);
    void RunDueTasks();
    bool Fills();
    void BeginShow(Ad& ad);
    bool CanClose() const;
    bool CloseShown();
    void AdvanceShowing(double delta);
    PixelRect CloseButtonRect() const;
    int SecondsLeft() const;
    std::string_view Status(char (&buffer)[32]) const;
    void Forget(const Banner* banner);
    void Forget(const Native* native);

    LocalAdSettings settings_;
    AdServiceObserver* observer_ = nullptr;
    InitState initState_ = InitState::NotStarted;
    Consent consent_;
    std::array<std::unique_ptr<Ad>, 4> ads_;
    std::vector<std::shared_ptr<Banner>> banners_;
    std::vector<std::shared_ptr<Native>> natives_;
    std::optional<Showing> showing_;
    DelayedTasks tasks_;
    double now_ = 0;
    std::mt19937_64 fillRandom_;
};

}  // namespace engine
