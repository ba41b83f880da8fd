#pragma once
// The advertising service as the game reaches it. A service screen that covers the whole display
// (a full-screen ad, the games service's leaderboard) takes over the game loop through
// engine/loop/FullScreenOverlay.h.
//
// Threading and timing: the game calls the service on the main thread, and the service reports
// every event on the main thread, from FullScreenOverlay::AdvanceAll in the game loop, never from
// inside the call that caused it (a Show() that cannot open still reports its failure later).
//
// The interface is exactly as wide as the game uses it: consent, start-up, one object of each
// full-screen kind (interstitial, rewarded, app-open, rewarded interstitial), banner views and
// native ad views. engine/services/LocalAdService.h is the implementation that runs here.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Math.h"
#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/loop/FullScreenOverlay.h"

namespace engine {

class DrawList;

// A per-object event of a service: (object, member function) subscribers like Event, but owned by
// one service object and not traced by the engine (the service's own observer reports it).
// Raising holds the list as it stood when the raise began, and skips a subscriber that was removed
// meanwhile, so a handler may unsubscribe anyone, itself included.
template <class... Args>
class ServiceEvent {
public:
    using Thunk = void (*)(void*, Args...);

    ServiceEvent() = default;
    ServiceEvent(const ServiceEvent&) = delete;
    ServiceEvent& operator=(const ServiceEvent&) = delete;

    template <auto Method, class T>
    void Subscribe(T* object) {
        subs_.push_back({static_cast<void*>(object), &Call<Method, T>});
    }
    // Removes the most recent equal entry; nothing when there is none.
    template <auto Method, class T>
    void Unsubscribe(T* object) {
        const Sub s{static_cast<void*>(object), &Call<Method, T>};
        for (size_t i = subs_.size(); i-- > 0;) {
            if (subs_[i] == s) {
                subs_.erase(subs_.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
    }
    // Removes every entry of `object`, whatever its method.
    void UnsubscribeAll(const void* object) {
        subs_.erase(std::remove_if(subs_.begin(), subs_.end(), [&](const Sub& s) { return s.object == object; }),
                    subs_.end());
    }
    int SubscriberCount() const { return static_cast<int>(subs_.size()); }

    // Only the service that owns the event raises it.
    void Raise(Args... args) const {
        const std::vector<Sub> snapshot = subs_;
        for (const Sub& s : snapshot)
            if (std::find(subs_.begin(), subs_.end(), s) != subs_.end()) s.thunk(s.object, args...);
    }

private:
    struct Sub {
        void* object;
        Thunk thunk;
        bool operator==(const Sub&) const = default;
    };
    template <auto Method, class T>
    static void Call(void* o, Args... args) {
        (static_cast<T*>(o)->*Method)(args...);
    }
    std::vector<Sub> subs_;
};

// What went wrong with a load, a show or the start-up. An empty error (code 0, no message) is
// "no error".
struct AdError {
    int code = 0;
    std::string message;

    bool empty() const { return code == 0 && message.empty(); }
    // The text form used in log lines: "" for no error, otherwise "message (code N)".
    std::string ToString() const {
        if (empty()) return {};
        return message + " (code " + std::to_string(code) + ")";
    }
};

// Where a banner or native view sits: one horizontal placement combined with one vertical one.
// The default is the top centre ("top").
struct AdPosition {
    enum class Horizontal { Left, Center, Right };
    enum class Vertical { Top, Center, Bottom };
    Horizontal horizontal = Horizontal::Center;
    Vertical vertical = Vertical::Top;
    bool operator==(const AdPosition&) const = default;
};

// A banner size in pixels; the adaptive size is as wide as the screen, with a height the service
// chooses for that width.
struct AdSize {
    int width = 0, height = 0;
    bool adaptive = false;
    static AdSize Adaptive() { return {0, 0, true}; }
};

// A rectangle in screen pixels, origin at the bottom-left (as touches are).
struct PixelRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

enum class FullScreenAdKind { Interstitial = 0, Rewarded = 1, AppOpen = 2, RewardedInterstitial = 3 };
inline const char* FullScreenAdKindName(FullScreenAdKind kind) {
    switch (kind) {
        case FullScreenAdKind::Interstitial: return "interstitial";
        case FullScreenAdKind::Rewarded: return "rewarded";
        case FullScreenAdKind::AppOpen: return "app_open";
        case FullScreenAdKind::RewardedInterstitial: return "rewarded_interstitial";
    }
    return "?";
}

// One full-screen ad object of the service (there is one of each kind, owned by the service).
// Its cycle: Load() -> OnLoaded or OnLoadFailed; Show() of a loaded ad -> OnOpened, then OnClosed
// when the player closes it, or OnOpenFailed. Showing uses the loaded ad up: IsLoaded() is false
// until the next load has completed. The rewarded kinds report OnEarned when the ad was watched to
// the end, before OnClosed.
class FullScreenAd {
public:
    virtual ~FullScreenAd() = default;
    virtual FullScreenAdKind kind() const = 0;
    virtual void Load() = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    // On: a failed load loads again by itself after a delay of the service's choosing.
    virtual void SetAutoRetry(bool on) = 0;

    ServiceEvent<> OnLoaded;
    ServiceEvent<const AdError&> OnLoadFailed;
    ServiceEvent<> OnOpened;
    ServiceEvent<const AdError&> OnOpenFailed;
    ServiceEvent<> OnClosed;
    ServiceEvent<> OnEarned;
};

// A banner view: drawn only while shown and loaded. After Destroy() the view does nothing more.
class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void Load() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;
};

// A native ad view. After Destroy() it reports nothing more.
class NativeAdView {
public:
    virtual ~NativeAdView() = default;
    virtual void Load() = 0;
    virtual void Destroy() = 0;

    ServiceEvent<> OnLoaded;
    ServiceEvent<const AdError&> OnLoadFailed;
};

// Build-time options of the service.
struct AdBuildConfiguration {
    // The service asks the player for consent with its own privacy dialog.
    bool userPrivacyDialog = false;
};

class AdService {
public:
    AdService() { Living().push_back(this); }
    AdService(const AdService&) = delete;
    AdService& operator=(const AdService&) = delete;
    virtual ~AdService() {
        if (Main() == this) SetMain(nullptr);
        auto& living = Living();
        living.erase(std::remove(living.begin(), living.end(), this), living.end());
    }

    // Consent: either the service's own dialog, or fixed values.
    virtual void SetBuildConfiguration(const AdBuildConfiguration& configuration) = 0;
    virtual void SetGdprConsent(bool consent) = 0;
    virtual void SetUnderAgeOfConsent(bool underAge) = 0;
    virtual void SetDoNotSell(bool doNotSell) = 0;

    // Starts the service; OnInitialized(success, error) follows once it is ready or has failed
    // (error empty on success). Loads made before a successful start fail.
    virtual void Initialize() = 0;
    ServiceEvent<bool, const AdError&> OnInitialized;

    virtual FullScreenAd& Interstitial() = 0;
    virtual FullScreenAd& Rewarded() = 0;
    virtual FullScreenAd& AppOpen() = 0;
    virtual FullScreenAd& RewardedInterstitial() = 0;

    // A view stays with the service (and on screen when shown) until its Destroy(), whether or
    // not its handle is kept.
    virtual std::shared_ptr<BannerView> CreateBanner(AdSize size, AdPosition position) = 0;
    virtual std::shared_ptr<NativeAdView> CreateNativeAd(AdPosition position, int widthPixels, int heightPixels) = 0;

    // Process-wide access point: the application installs its service at start-up; null until
    // then (the game then shows no ads). Not owned. Returns the previous one.
    static AdService* Main() { return Slot(); }
    static AdService* SetMain(AdService* service) {
        AdService* previous = Slot();
        Slot() = service;
        return previous;
    }

    // Whether `service` still exists (a subscriber that outlives its service must not call it).
    static bool IsAlive(const AdService* service) {
        const auto& living = Living();
        return service && std::find(living.begin(), living.end(), service) != living.end();
    }

private:
    static std::vector<AdService*>& Living() {
        static std::vector<AdService*> living;
        return living;
    }
    static AdService*& Slot() {
        static AdService* main = nullptr;
        return main;
    }
};

}  // namespace engine
