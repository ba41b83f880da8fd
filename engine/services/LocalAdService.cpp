/*
 * Simulates an ad service in process: loads finish after a set latency and succeed by start-up
 * state and a seeded random fill, and a full-screen ad stays up until a touch, a direct call or a
 * scripted viewer closes it. One clock drives it all and moves only in Advance(); outcomes are
 * queued against it as tasks, so no request raises its event before returning. Ads and views keep
 * their own load state and use the service for settings, time, queue and activity reports. Input,
 * viewer and drawing share the service's single showing slot.
 */
#include "engine/services/LocalAdService.h"

#include "engine/services/ServiceScreens.h"
#include "engine/services/SettingsText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace engine {
namespace {

// Tolerance in seconds for comparing summed frame times: ten steps of 0.1 add up to slightly less
// than 1.0, and without it a limit of 1 s would be met one frame late.
constexpr double kEpsilon = 1e-9;

// Each failure has its own code from 1 to 6, which AdError::ToString() puts in the activity
// reports, such as "no ad is loaded (code 4)".
AdError NotInitialised() { return {1, "the ad service is not initialised"}; }
AdError InitFailed(const std::string& text) { return {2, text}; }
AdError NoFill() { return {3, "no ad was available (no fill)"}; }
AdError NothingLoaded() { return {4, "no ad is loaded"}; }
AdError AnotherShowing() { return {5, "another full-screen ad is showing"}; }
AdError DisplayFailed() { return {6, "the ad could not be displayed"}; }

bool IsRewardedKind(FullScreenAdKind k) {
    return k == FullScreenAdKind::Rewarded || k == FullScreenAdKind::RewardedInterstitial;
}

std::string PositionName(AdPosition p) {
    const char* v = p.vertical == AdPosition::Vertical::Top      ? "top"
                    : p.vertical == AdPosition::Vertical::Bottom ? "bottom"
                                                                 : "center";
    const char* h = p.horizontal == AdPosition::Horizontal::Left    ? "left"
                    : p.horizontal == AdPosition::Horizontal::Right ? "right"
                                                                    : "center";
    return std::string(v) + "-" + h;
}

// The origin is at the bottom-left, so Top is the large y. On a 1080 by 1920 screen a 320 by 50
// view at top centre gets x = (1080 - 320) / 2 = 380 and y = 1920 - 50 = 1870.
PixelRect Place(AdPosition p, float w, float h) {
    const float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
    PixelRect r{0, 0, w, h};
    r.x = p.horizontal == AdPosition::Horizontal::Left ? 0 : p.horizontal == AdPosition::Horizontal::Right ? sw - w : (sw - w) / 2;
    r.y = p.vertical == AdPosition::Vertical::Bottom ? 0 : p.vertical == AdPosition::Vertical::Top ? sh - h : (sh - h) / 2;
    return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Full-screen ad objects.

class LocalAdService::Ad final : public FullScreenAd {
public:
    Ad(LocalAdService& service, FullScreenAdKind kind) : service_(service), kind_(kind) {}

    FullScreenAdKind kind() const override { return kind_; }
    const char* name() const { return FullScreenAdKindName(kind_); }

    // The request is reported here and not in StartLoad(), so reloads after a failure or an expiry
    // do not show up as "load" requests from the game.
    void Load() override {
        service_.Report({"load", name()});
        StartLoad();
    }
    // Each query reaches the observer too, so a caller that polls this every frame fills the
    // activity record.
    bool IsLoaded() const override {
        service_.Report({"is_loaded", name(), loaded_});
        return loaded_;
    }
    // The checks run in order: while another ad is showing, this one fails but stays loaded and
    // can be shown later. Only the forced failure to open and a real show use the ad up.
    void Show() override {
        service_.Report({"show", name()});
        AdError error;
        if (service_.showing_) {
            error = AnotherShowing();
        } else if (!loaded_) {
            error = NothingLoaded();
        } else if (service_.settings_.failOpen[static_cast<size_t>(kind_)]) {
            loaded_ = false;  // a show that fails still uses the ad up
            error = DisplayFailed();
        }
        if (!error.empty()) {
            // A delay of 0 still goes through the queue, so the handler runs after Show() has
            // returned. The error is captured by value because the local is gone by then.
            service_.Schedule(0, [this, error] {
                service_.Report({"open_failed", name(), {}, error.ToString()});
                OnOpenFailed.Raise(error);
            });
            return;
        }
        // The slot is taken at once although OnOpened comes later, so a second Show() in the same
        // frame fails instead of replacing this ad.
        loaded_ = false;
        service_.BeginShow(*this);
        service_.Schedule(0, [this] {
            service_.Report({"opened", name()});
            OnOpened.Raise();
        });
    }
    void SetAutoRetry(bool on) override {
        service_.Report({"set_auto_retry", name(), on});
        autoRetry_ = on;
    }

    // One load at a time: a load asked for while one runs or an ad is ready changes nothing.
    void StartLoad() {
        if (loading_ || loaded_) return;
        loading_ = true;
        // The task carries the number of its own load, and FinishLoad() ignores a completion whose
        // number is no longer the current one.
        const uint64_t generation = ++generation_;
        service_.Schedule(service_.settings_.loadLatency, [this, generation] { FinishLoad(generation); });
    }
    // Start-up state and fill are judged when the latency has passed, not when the load was asked
    // for. Fills() is asked only once the service is ready, so loads failing for lack of start-up
    // use up no random number.
    void FinishLoad(uint64_t generation) {
        if (generation != generation_) return;
        loading_ = false;
        AdError error;
        if (service_.initState_ != InitState::Ready) error = NotInitialised();
        else if (!service_.Fills()) error = NoFill();
        if (error.empty()) {
            // Set before the event is raised, so a handler of OnLoaded may call Show() straight
            // away.
            loaded_ = true;
            loadedAt_ = service_.now_;
            service_.Report({"loaded", name()});
            OnLoaded.Raise();
            return;
        }
        service_.Report({"load_failed", name(), {}, error.ToString()});
        OnLoadFailed.Raise(error);
        // Read after the OnLoadFailed handlers have run, so a handler can still switch the retry
        // on or off for this failure.
        if (autoRetry_) {
            service_.Schedule(service_.settings_.retryDelay, [this] {
                // A handler or the game may have started a load during the delay; this retry then
                // has nothing to do.
                if (loading_ || loaded_) return;
                service_.Report({"retry", name()});
                StartLoad();
            });
        }
    }
    // Run on every Advance(). With an expiry of 3600, an ad loaded at second 10 is dropped once
    // the clock reaches 3610; zero or less means it never expires. An ad being shown is
    // unaffected, because Show() has already cleared loaded_.
    void CheckExpiry() {
        const double expiry = service_.settings_.expirySeconds;
        if (!loaded_ || expiry <= 0 || service_.now_ + kEpsilon < loadedAt_ + expiry) return;
        loaded_ = false;
        service_.Report({"expired", name()});
        if (autoRetry_) StartLoad();
    }
    // Called from the task queue with a plain pointer to this ad; that holds because the service
    // owns both its ads and the queue.
    void ReportEarned() {
        service_.Report({"earned", name()});
        OnEarned.Raise();
    }
    void ReportClosed() {
        service_.Report({"closed", name()});
        OnClosed.Raise();
    }

private:
    LocalAdService& service_;
    FullScreenAdKind kind_;
    bool autoRetry_ = false;
    bool loading_ = false;
    bool loaded_ = false;
    double loadedAt_ = 0;
    uint64_t generation_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Banner and native views. The service keeps them until their Destroy(); a view whose service is
// gone does nothing.

class LocalAdService::Banner final : public BannerView, public std::enable_shared_from_this<Banner> {
public:
    Banner(LocalAdService& service, AdPosition position, int width, int height)
        : service_(&service), position_(position), width_(width), height_(height) {}

    // Does nothing while a load runs or after one has succeeded. After a failure the banner can be
    // loaded again, but only by another call: views have no automatic retry.
    void Load() override {
        if (!service_) return;
        service_->Report({"banner_load", "banner"});
        if (destroyed_ || loading_ || loaded_) return;
        loading_ = true;
        // The task holds only a weak reference, so a pending load neither keeps a destroyed view
        // alive nor touches a deleted one.
        std::weak_ptr<Banner> self = weak_from_this();
        service_->Schedule(service_->settings_.loadLatency, [self] {
            if (auto b = self.lock()) b->FinishLoad();
        });
    }
    // Independent of loading: a banner shown before its load has finished appears as soon as it
    // does, since visible() asks for both flags.
    void Show() override {
        if (!service_) return;
        service_->Report({"banner_show", "banner"});
        if (!destroyed_) shown_ = true;
    }
    void Hide() override {
        if (!service_) return;
        service_->Report({"banner_hide", "banner"});
        shown_ = false;
    }
    void Destroy() override {
        if (!service_ || destroyed_) return;
        service_->Report({"banner_destroy", "banner"});
        destroyed_ = true;
        shown_ = false;
        // The pointer is copied and cleared first because Forget() may delete this object. If the
        // game still holds a handle, the null service_ makes its later calls return at their first
        // check.
        LocalAdService* s = service_;
        service_ = nullptr;
        s->Forget(this);  // may release the last reference to this view: nothing after it
    }

    // Called by the service's destructor for views whose handles may outlive it.
    void Detach() { service_ = nullptr; }
    bool visible() const { return shown_ && loaded_ && !destroyed_; }
    // Worked out from the current screen size on each call, so the banner keeps to its edge after
    // a resize; its width and height stay as they were at creation.
    PixelRect rect() const { return Place(position_, static_cast<float>(width_), static_cast<float>(height_)); }

private:
    void FinishLoad() {
        if (!service_ || destroyed_) return;
        loading_ = false;
        AdError error;
        if (service_->initState_ != InitState::Ready) error = NotInitialised();
        else if (!service_->Fills()) error = NoFill();
        if (error.empty()) {
            loaded_ = true;
            service_->Report({"banner_loaded", "banner"});
        } else {
            // BannerView has no events, so the outcome of a load reaches the observer only.
            service_->Report({"banner_load_failed", "banner", {}, error.ToString()});
        }
    }

    LocalAdService* service_;
    AdPosition position_;
    int width_, height_;
    bool loading_ = false, loaded_ = false, shown_ = false, destroyed_ = false;
};

// Follows the same life cycle as Banner but raises events for its load and is never drawn by this
// service; it has no shown state.
class LocalAdService::Native final : public NativeAdView, public std::enable_shared_from_this<Native> {
public:
    explicit Native(LocalAdService& service) : service_(&service) {}

    void Load() override {
        if (!service_) return;
        service_->Report({"native_load", "native"});
        if (destroyed_ || loading_ || loaded_) return;
        loading_ = true;
        std::weak_ptr<Native> self = weak_from_this();
        service_->Schedule(service_->settings_.loadLatency, [self] {
            // The locked pointer keeps the view alive until FinishLoad() returns, even if a
            // handler calls Destroy() and drops the last handle.
            if (auto n = self.lock()) n->FinishLoad();
        });
    }
    void Destroy() override {
        if (!service_ || destroyed_) return;
        service_->Report({"native_destroy", "native"});
        destroyed_ = true;
        LocalAdService* s = service_;
        service_ = nullptr;
        s->Forget(this);
    }
    void Detach() { service_ = nullptr; }

private:
    void FinishLoad() {
        if (!service_ || destroyed_) return;
        loading_ = false;
        AdError error;
        if (service_->initState_ != InitState::Ready) error = NotInitialised();
        else if (!service_->Fills()) error = NoFill();
        if (error.empty()) {
            loaded_ = true;
            service_->Report({"native_loaded", "native"});
            OnLoaded.Raise();
        } else {
            service_->Report({"native_load_failed", "native", {}, error.ToString()});
            OnLoadFailed.Raise(error);
        }
    }

    LocalAdService* service_;
    bool loading_ = false, loaded_ = false, destroyed_ = false;
};

// ---------------------------------------------------------------------------------------------

LocalAdService::LocalAdService(LocalAdSettings settings) : settings_(std::move(settings)), fillRandom_(settings_.seed) {
    // The array index is the numeric value of FullScreenAdKind, which the four accessors and
    // failOpen rely on as well. The random generator takes its seed from settings_, since the
    // parameter has been moved from, so settings_ must be declared before fillRandom_. Equal seeds
    // and equal calls give the same run of fills.
    for (int k = 0; k < 4; ++k) ads_[static_cast<size_t>(k)] = std::make_unique<Ad>(*this, static_cast<FullScreenAdKind>(k));
    FullScreenOverlay::Register(this);
}

// Leaves the overlay registry first, then cuts the views loose: the game may still hold handles to
// them, and their pointer back here would dangle.
LocalAdService::~LocalAdService() {
    FullScreenOverlay::Unregister(this);
    for (auto& b : banners_) b->Detach();
    for (auto& n : natives_) n->Detach();
}

void LocalAdService::Report(const AdActivity& activity) const {
    if (observer_) observer_->OnAdActivity(activity);
}

// The delay counts from now_, which stands still between Advance() calls. A task queued by another
// task waits for the next run, even with a delay of 0.
void LocalAdService::Schedule(double delay, std::function<void()> run) {
    tasks_.Schedule(now_, delay, std::move(run));
}

// The negated test also turns NaN into "no fill". Rates of 0 and 1 are decided without drawing a
// number; at 0.25 about one load in four succeeds.
bool LocalAdService::Fills() {
    const double rate = settings_.fillRate;
    if (!(rate > 0)) return false;
    if (rate >= 1) return true;
    return std::uniform_real_distribution<double>(0.0, 1.0)(fillRandom_) < rate;
}

// The four consent setters record their value and report it; neither loading nor showing consults
// it.
void LocalAdService::SetBuildConfiguration(const AdBuildConfiguration& configuration) {
    Report({"set_build_configuration", "", configuration.userPrivacyDialog});
    consent_.privacyDialog = configuration.userPrivacyDialog;
}
void LocalAdService::SetGdprConsent(bool consent) {
    Report({"set_gdpr_consent", "", consent});
    consent_.gdprConsent = consent;
}
void LocalAdService::SetUnderAgeOfConsent(bool underAge) {
    Report({"set_under_age_of_consent", "", underAge});
    consent_.underAgeOfConsent = underAge;
}
void LocalAdService::SetDoNotSell(bool doNotSell) {
    Report({"set_do_not_sell", "", doNotSell});
    consent_.doNotSell = doNotSell;
}

void LocalAdService::Initialize() {
    Report({"initialize"});
    // Reads initState_ when it runs, so the state must be settled before it is called. It is
    // captured by value in the tasks below because this local ends with the call.
    auto finish = [this] {
        const bool ok = initState_ == InitState::Ready;
        const AdError error = ok ? AdError{} : InitFailed(settings_.initError);
        Report({"initialized", "", ok, error.ToString()});
        OnInitialized.Raise(ok, error);
    };
    // A call during start-up gets no answer of its own, as the pending one serves both. Once
    // start-up has ended, a further call repeats the same outcome; a failed start is not tried
    // again.
    switch (initState_) {
        case InitState::Starting: return;
        case InitState::Ready:
        case InitState::Failed: Schedule(0, finish); return;
        case InitState::NotStarted: break;
    }
    initState_ = InitState::Starting;
    Schedule(settings_.initLatency, [this, finish] {
        initState_ = settings_.initSucceeds ? InitState::Ready : InitState::Failed;
        finish();
    });
}

// The indices follow the order of FullScreenAdKind, as filled in by the constructor.
FullScreenAd& LocalAdService::Interstitial() { return *ads_[0]; }
FullScreenAd& LocalAdService::Rewarded() { return *ads_[1]; }
FullScreenAd& LocalAdService::AppOpen() { return *ads_[2]; }
FullScreenAd& LocalAdService::RewardedInterstitial() { return *ads_[3]; }

std::shared_ptr<BannerView> LocalAdService::CreateBanner(AdSize size, AdPosition position) {
    int w = size.width, h = size.height;
    if (size.adaptive || w <= 0 || h <= 0) {
        // As wide as the screen, in the usual 320 by 50 proportion.
        w = Screen::width();
        // A width of 1080 gives 168.75, rounded to 169. The lower bound keeps at least one pixel
        // of height where a very narrow screen would round to 0.
        h = std::max(1, static_cast<int>(std::lround(w * 50.0 / 320.0)));
    }
    const std::string detail = PositionName(position) + " " + std::to_string(w) + "x" + std::to_string(h);
    Report({"create_banner", "banner", {}, {}, detail});
    auto banner = std::make_shared<Banner>(*this, position, w, h);
    // This shared reference keeps the banner on screen when the caller drops its handle; Forget()
    // releases it.
    banners_.push_back(banner);
    return banner;
}

// Position and size go into the report only; the view itself does not keep them.
std::shared_ptr<NativeAdView> LocalAdService::CreateNativeAd(AdPosition position, int widthPixels, int heightPixels) {
    const std::string detail =
        PositionName(position) + " " + std::to_string(widthPixels) + "x" + std::to_string(heightPixels);
    Report({"create_native", "native", {}, {}, detail});
    auto native = std::make_shared<Native>(*this);
    natives_.push_back(native);
    return native;
}

void LocalAdService::Forget(const Banner* banner) {
    for (size_t i = 0; i < banners_.size(); ++i) {
        if (banners_[i].get() == banner) {
            std::shared_ptr<Banner> keep = std::move(banners_[i]);
            banners_.erase(banners_.begin() + static_cast<std::ptrdiff_t>(i));
            return;  // `keep` may destroy the banner here, after the list is consistent
        }
    }
}

// Works as for banners: the reference is moved out before the erase, so the view is destroyed only
// once the list is whole again.
void LocalAdService::Forget(const Native* native) {
    for (size_t i = 0; i < natives_.size(); ++i) {
        if (natives_[i].get() == native) {
            std::shared_ptr<Native> keep = std::move(natives_[i]);
            natives_.erase(natives_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

// Show() has checked that the slot is free. The plain pointer stays valid because the service
// keeps its four ads for its whole life.
void LocalAdService::BeginShow(Ad& ad) { showing_ = Showing{&ad}; }

// Whether the shown ad may be closed now. App-open ads wait for interstitialCloseDelay just as
// interstitials do.
bool LocalAdService::CanClose() const {
    if (!showing_) return false;
    if (IsRewardedKind(showing_->ad->kind())) return true;  // early, at the price of the reward
    return showing_->elapsed + kEpsilon >= settings_.interstitialCloseDelay;
}

// The one way an ad ends, shared by touches, PressClose() and the scripted viewer. Returns false
// and changes nothing while closing is not allowed.
bool LocalAdService::CloseShown() {
    if (!CanClose()) return false;
    // Copied out because the reset destroys the Showing record. The slot is free at once, while
    // OnClosed follows from the queue, behind an OnEarned queued earlier for the same moment.
    Ad* ad = showing_->ad;
    Report({"close", ad->name(), showing_->earned});
    showing_.reset();
    Schedule(0, [ad] { ad->ReportClosed(); });
    return true;
}

bool LocalAdService::PressClose() { return CloseShown(); }

// A square in the top-right corner, sized by the shorter screen side. On 1080 by 1920 the side is
// 129.6 and the margin 32.4, which puts its corner at x = 918, y = 1758.
PixelRect LocalAdService::CloseButtonRect() const {
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    const float side = 0.12f * std::min(w, h), margin = 0.25f * side;
    return {w - margin - side, h - margin - side, side, side};
}

// A close needs the same finger to go down and come up on the button; it may slide off in between.
// Whether closing is allowed is checked on release, so a press begun during the countdown counts
// if it ends after it.
void LocalAdService::HandleTouches(const std::vector<Touch>& touches) {
    if (!showing_) return;
    const PixelRect close = CloseButtonRect();
    for (const Touch& t : touches) {
        // An earlier touch in this list may have closed the ad, which leaves showing_ empty.
        if (!showing_) return;
        switch (t.phase) {
            case TouchPhase::Began:
                if (close.Contains(t.position)) showing_->pressedFinger = t.fingerId;
                break;
            case TouchPhase::Ended:
                if (t.fingerId == showing_->pressedFinger) {
                    // Must come before CloseShown(), which can destroy the record this field lives
                    // in.
                    showing_->pressedFinger = -1;
                    if (close.Contains(t.position)) CloseShown();
                }
                break;
            case TouchPhase::Canceled:
                if (t.fingerId == showing_->pressedFinger) showing_->pressedFinger = -1;
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary: break;
        }
    }
}

// The reward is settled before the viewer acts, so even one long step that passes both limits
// queues OnEarned ahead of OnClosed. The earned flag makes the reward come once per show.
void LocalAdService::AdvanceShowing(double delta) {
    if (!showing_) return;
    showing_->elapsed += delta;
    Ad* ad = showing_->ad;
    const bool rewarded = IsRewardedKind(ad->kind());
    if (rewarded && !showing_->earned && showing_->elapsed + kEpsilon >= settings_.rewardedSeconds) {
        showing_->earned = true;
        Schedule(0, [ad] { ad->ReportEarned(); });
    }
    switch (settings_.viewer) {
        case AdViewer::Person: break;
        // With rewardedSeconds 5 and viewerDelay 1, the reward comes at second 5 and the close at
        // second 6. For ads without reward the close is tried on every step and refused until
        // CanClose() allows it.
        case AdViewer::WatchToEnd:
            if (!rewarded || (showing_->earned && showing_->elapsed + kEpsilon >= settings_.rewardedSeconds + settings_.viewerDelay))
                CloseShown();
            break;
        // Closes a rewarded ad after viewerDelay, which forfeits the reward only if that is
        // shorter than rewardedSeconds.
        case AdViewer::CloseEarly:
            if (!rewarded || showing_->elapsed + kEpsilon >= settings_.viewerDelay) CloseShown();
            break;
    }
}

void LocalAdService::RunDueTasks() { tasks_.RunDue(now_); }

// The order matters: the clock moves first, then the shown ad and the expiries queue their events,
// and the tasks run last, so those events go out in this same step. A negative, infinite or NaN
// delta counts as 0, but tasks already due still run.
void LocalAdService::Advance(double realDelta) {
    const double delta = std::isfinite(realDelta) && realDelta > 0 ? realDelta : 0;
    now_ += delta;
    AdvanceShowing(delta);
    for (auto& ad : ads_) ad->CheckExpiry();
    RunDueTasks();
}

// Needs an ad on screen, as showing_ is read unchecked. Rounds up: 2.5 s left reads 3. Subtracting
// the tolerance makes the count reach 0 at the same moment as the limit checks pass.
int LocalAdService::SecondsLeft() const {
    const double target = IsRewardedKind(showing_->ad->kind()) ? settings_.rewardedSeconds : settings_.interstitialCloseDelay;
    return std::max(0, static_cast<int>(std::ceil(target - showing_->elapsed - kEpsilon)));
}

// "Reward in 3", "Reward earned", "Close in 2", or "" once an ad without reward can be closed.
std::string_view LocalAdService::Status(char (&buffer)[32]) const {
    // Also needs an ad on screen. The result may point into the caller's buffer, which must then
    // outlive its use.
    const int left = SecondsLeft();
    buffer[0] = 0;
    if (IsRewardedKind(showing_->ad->kind())) {
        if (showing_->earned) return "Reward earned";
        std::snprintf(buffer, sizeof buffer, "Reward in %d", left);
    } else if (left > 0) {
        std::snprintf(buffer, sizeof buffer, "Close in %d", left);
    }
    return buffer;
}

std::optional<AdOverlayView> LocalAdService::overlay() const {
    // Also guards SecondsLeft() and Status() below, which read showing_ without a check.
    if (!showing_) return std::nullopt;
    AdOverlayView v;
    v.kind = showing_->ad->kind();
    v.art = settings_.art;
    v.title = settings_.title;
    v.line = settings_.line;
    v.screen = {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    v.closeButton = CloseButtonRect();
    v.closeEnabled = CanClose();
    v.secondsLeft = SecondsLeft();
    char status[32];
    v.status = Status(status);
    return v;
}

void LocalAdService::AppendDrawItems(DrawList& out) const {
    // Banners are added first and whether or not a full-screen ad is up; their text falls back to
    // the title when there is no line.
    for (const auto& b : banners_)
        if (b->visible()) service_screens::AppendBanner(out, b->rect(), settings_.line.empty() ? settings_.title : settings_.line);
    if (!showing_) return;
    service_screens::AdScreen ad;
    ad.screen = {0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    ad.art = settings_.art.get();
    ad.title = settings_.title;
    ad.line = settings_.line;
    char status[32];
    ad.status = Status(status);
    ad.closeButton = CloseButtonRect();
    ad.closeEnabled = CanClose();
    service_screens::AppendAdScreen(out, ad);
}

// Lists the same banners, with the same places and text, as AppendDrawItems(), for a caller that
// wants them as data.
std::vector<AdViewDrawing> LocalAdService::VisibleViews() const {
    std::vector<AdViewDrawing> out;
    for (const auto& b : banners_)
        if (b->visible()) out.push_back({b->rect(), settings_.line.empty() ? settings_.title : settings_.line});
    return out;
}

// ---------------------------------------------------------------------------------------------

bool LocalAdService::ParseSettings(std::string_view text, LocalAdSettings& out, std::string& error) {
    // Parsing works on a copy, so a bad setting leaves `out` untouched, and settings the text does
    // not name keep the values `out` came with.
    LocalAdSettings s = out;
    // Held back until the whole text is read, because the two together decide the viewer and may
    // come in either order.
    std::optional<std::string> rewarded, viewer;
    const bool ok = ForEachSetting(text, error, [&](std::string_view key, std::string_view value) {
        // Stays null for a good value; otherwise it completes the message, as in "bad value '2'
        // for fill (a number from 0 to 1)".
        const char* expected = nullptr;
        if (key == "init") {
            if (value == "ok" || value == "fail") s.initSucceeds = value == "ok";
            else expected = "ok or fail";
        } else if (key == "fill") {
            if (!ParseNumberUpTo(value, 1.0, s.fillRate)) expected = "a number from 0 to 1";
        } else if (key == "latency") {
            double v = 0;
            // One setting feeds both start-up and load latency; the temporary leaves both alone
            // when the value is rejected.
            if (ParseNumberUpTo(value, 3600.0, v)) s.initLatency = s.loadLatency = v;
            else expected = "seconds from 0 to 3600";
        } else if (key == "retry") {
            if (!ParseNumberUpTo(value, 3600.0, s.retryDelay)) expected = "seconds from 0 to 3600";
        } else if (key == "expiry") {
            if (!ParseNumberUpTo(value, 86400.0, s.expirySeconds)) expected = "seconds, 0 for never";
        } else if (key == "rewarded") {
            if (value == "watch" || value == "close" || value == "fail_open") rewarded = std::string(value);
            else expected = "watch, close or fail_open";
        } else if (key == "viewer") {
            if (value == "auto" || value == "person") viewer = std::string(value);
            else expected = "auto or person";
        } else {
            error = "unknown setting '" + std::string(key) + "'";
            return false;
        }
        if (expected) {
            error = "bad value '" + std::string(value) + "' for " + std::string(key) + " (" + expected + ")";
            return false;
        }
        return true;
    });
    if (!ok) return false;
    // "watch" and "close" also clear a forced failure already set in `out`. Only the rewarded kind
    // is touched, not the rewarded interstitial.
    if (rewarded) s.failOpen[static_cast<size_t>(FullScreenAdKind::Rewarded)] = *rewarded == "fail_open";
    // "person" wins over whatever `rewarded` asks of the viewer. Otherwise "close" gives
    // CloseEarly, and "watch" or a plain "auto" gives WatchToEnd. "fail_open" without a viewer
    // setting leaves the viewer as it was.
    if (viewer && *viewer == "person") {
        s.viewer = AdViewer::Person;
    } else if (viewer || (rewarded && *rewarded != "fail_open")) {
        s.viewer = rewarded && *rewarded == "close" ? AdViewer::CloseEarly : AdViewer::WatchToEnd;
    }
    out = std::move(s);
    return true;
}

}  // namespace engine
