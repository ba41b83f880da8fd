#pragma once
// Runs the real main scene headlessly for the interface and sound tests: taps and clicks on UI
// objects go in; components, texts, buttons and one ordered record of events, store writes,
// audio calls, opened links and scene loads come out.
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/session/GameSession.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Event.h"
#include "engine/base/FixedStepClock.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/services/LocalAdService.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStorePersistence.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIText.h"
#include "game/audio/SoundManager.h"
#include "game/player/PlayerManager.h"
#include "game/run/GameManager.h"
#include "game/services/AdManager.h"
#include "game/ui/CanvasManager.h"

namespace hop::uitest {

// One line of the record: what happened, at which frame and game time.
struct Happened {
    std::string kind;  // "event", "store", "audio", "url", "scene", "ad"
    std::string what;  // event name; "set_int KEY=V", "flush"; "play_fx CLIP"; the url; "load"
    uint64_t frame = 0;
    double time = 0;
    double realtime = 0;
};

class UiHarness : public engine::TouchSource, engine::StoreObserver, engine::AudioObserver, engine::AdServiceObserver {
public:
    struct Setup {
        uint64_t seed = 1;
        std::vector<std::pair<std::string, int>> prefs = {};
        // Whether the ad service fills the rewarded ad (loaded about 0.2 s after start).
        bool rewardedAd = false;
        // Who looks at a shown ad: by default it is watched to its reward, then closed.
        engine::AdViewer viewer = engine::AdViewer::WatchToEnd;
        // Seconds a loaded ad stays valid before it expires unseen.
        double adExpiry = 3600.0;
        int width = 1080, height = 1920;
    };

    static engine::LocalAdSettings AdSettings(const Setup& setup) {
        engine::LocalAdSettings a;
        a.initLatency = 0.1;
        a.loadLatency = 0.1;
        a.fillRate = setup.rewardedAd ? 1.0 : 0.0;
        a.retryDelay = 600;
        a.rewardedSeconds = 1.0;
        a.viewer = setup.viewer;
        a.viewerDelay = 0.2;
        a.expirySeconds = setup.adExpiry;
        return a;
    }

    UiHarness() : UiHarness(Setup{}) {}
    explicit UiHarness(const Setup& setup)
        : session_(Parts(), SessionSetup(setup)), ads(*session_.ads()), store(session_.store()), scene(&session_.scene()) {}
    UiHarness(const UiHarness&) = delete;
    UiHarness& operator=(const UiHarness&) = delete;

    // --- Time: frames as the game runs them with the ad service, which pauses them while an ad
    // covers the screen ---
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) session_.Step();
    }
    void Seconds(double s) { Frame(static_cast<int>(std::lround(s * 60))); }
    double time() const { return engine::Time::Main().time(); }
    // The host's call when the app is hidden, minimised or loses focus.
    bool LookAway() { return session_.LookAway(); }

    // --- Touches: each begins in the next frame and ends in the one after ---
    void TouchAt(engine::Vec2 pixel) { pending_.push_back({pixel, {}}); }
    void TapLeft() { TouchAt({width() * 0.25f, height() * 0.5f}); }
    void TapRight() { TouchAt({width() * 0.75f, height() * 0.5f}); }
    // A touch on the centre of the active UI object `name`, found when the finger comes down.
    void Click(std::string name) { pending_.push_back({{}, std::move(name)}); }
    // Click, then run the frames of the press and the release (the click lands in the second).
    void ClickNow(std::string name) {
        Click(std::move(name));
        Frame(2);
    }

    // --- The scene ---
    GameManager& gm() { return *scene->FindFirstActive<GameManager>(); }
    PlayerManager& pm() { return *scene->FindFirstActive<PlayerManager>(); }
    CanvasManager& cm() { return *scene->FindFirstActive<CanvasManager>(); }
    SoundManager& sm() { return *scene->FindFirstActive<SoundManager>(); }
    engine::GameObject* object(std::string_view name, bool includeInactive = false) {
        return scene->FindObject(name, includeInactive);
    }
    engine::GameObject& must(std::string_view name) {
        engine::GameObject* o = object(name, true);
        if (!o) throw std::runtime_error("no object named " + std::string(name));
        return *o;
    }
    template <class T>
    T& get(std::string_view name) {
        T* c = must(name).GetComponent<T>();
        if (!c) throw std::runtime_error("no such component on " + std::string(name));
        return *c;
    }
    // The text of the active UIText on `name` ("" when it is not shown).
    std::string text(std::string_view name) {
        engine::GameObject* o = object(name);
        auto* t = o ? o->GetComponent<engine::UIText>() : nullptr;
        return t && t->enabled() ? t->text : std::string();
    }
    bool active(std::string_view name) {
        engine::GameObject* o = object(name, true);
        return o && o->activeInHierarchy();
    }
    float scaleX(std::string_view name) { return must(name).transform().localScale().x; }
    float localX(std::string_view name) { return must(name).transform().localPosition().x; }

    // Starts the run with a left tap if it has not started, and ends it at once, as a spike hit
    // would; then lets the game-over screen fade in (`settle` seconds after the game over ended).
    void GameOver(double settle = 1.1) {
        if (!started_) {
            TapLeft();
            Frame(30);
        }
        pm().LaunchGameOver();
        Seconds(1.05 + settle);
    }

    // --- The record ---
    int Count(std::string_view kind, std::string_view what) const {
        int n = 0;
        for (auto& h : record)
            if (h.kind == kind && h.what == what) ++n;
        return n;
    }
    // Index in the record of the first entry matching at or after `from`; -1 when none.
    int Find(std::string_view kind, std::string_view what, int from = 0) const {
        for (size_t i = static_cast<size_t>(from); i < record.size(); ++i)
            if (record[i].kind == kind && record[i].what == what) return static_cast<int>(i);
        return -1;
    }
    const Happened* First(std::string_view kind, std::string_view what) const {
        int i = Find(kind, what);
        return i < 0 ? nullptr : &record[static_cast<size_t>(i)];
    }
    void Forget() { record.clear(); }

    float width() const { return static_cast<float>(engine::Screen::width()); }
    float height() const { return static_cast<float>(engine::Screen::height()); }

    void Poll(double, std::vector<engine::Touch>& out) override {
        for (auto& t : down_) out.push_back({t.fingerId, t.position, engine::TouchPhase::Ended});
        down_.clear();
        for (auto& p : pending_) {
            engine::Vec2 at = p.pixel;
            if (!p.name.empty()) {
                engine::GameObject* o = scene->FindObject(p.name);
                auto* rect = o ? o->GetComponent<engine::RectTransform>() : nullptr;
                if (!rect) {
                    missedClicks.push_back(p.name);
                    continue;
                }
                at = rect->ScreenCenter();
            }
            engine::Touch t{nextFinger_++, at, engine::TouchPhase::Began};
            out.push_back(t);
            down_.push_back(t);
        }
        pending_.clear();
    }

    static constexpr double kStep = 1.0 / 60.0;

    engine::MemoryStorePersistence persistence;
    std::vector<Happened> record;
    std::vector<std::string> logs;
    std::vector<std::string> missedClicks;
    // Whether the device has something that opens links.
    bool linksOpen = true;
    // The volume of the last audio call (a one-shot's: the source's volume times its scale).
    float lastVolume = 0;

private:
    struct Pending {
        engine::Vec2 pixel;
        std::string name;
    };

    void Add(std::string kind, std::string what) {
        const engine::Time& t = engine::Time::Main();
        record.push_back({std::move(kind), std::move(what), t.frameCount(), t.time(), t.realtimeSinceStartup()});
    }
    static void OnRaise(const char* name, const engine::EventArg* args, int n) {
        std::string what(name);
        for (int i = 0; i < n; ++i) what += " " + (args[i].isFloat ? std::to_string(args[i].f) : std::to_string(args[i].i));
        if (what == "GameManager.OnGameStart") current_->started_ = true;
        current_->Add("event", what);
    }
    void OnStoreWrite(std::string_view op, std::string_view key, const engine::StoreValue* value) override {
        std::string what(op);
        if (!key.empty()) what += " " + std::string(key);
        if (value)
            if (auto* i = std::get_if<int>(value)) what += "=" + std::to_string(*i);
        Add("store", what);
    }
    void OnAdActivity(const engine::AdActivity& a) override {
        Add("ad", std::string(a.op) + " " + std::string(a.ad));
    }
    void OnAudio(std::string_view op, const engine::AudioSource& source, const engine::AudioClip* clip,
                 float volume) override {
        std::string what = std::string(op) + " " + source.name();
        if (clip) what += " " + clip->name();
        Add("audio", what);
        lastVolume = volume;
    }

    hop::app::SessionParts Parts() {
        hop::app::SessionParts parts;
        parts.clock = &clock_;
        parts.touches = this;
        parts.store = &persistence;
        parts.openUrl = [](std::string_view url) {
            current_->Add("url", std::string(url));
            return current_->linksOpen;
        };
        return parts;
    }
    hop::app::SessionSetup SessionSetup(const Setup& setup) {
        hop::app::SessionSetup s;
        s.seed = setup.seed;
        s.width = setup.width;
        s.height = setup.height;
        s.prefs = setup.prefs;
        s.ads = AdSettings(setup);
        s.log = [this](engine::LogLevel, std::string_view text) { logs.emplace_back(text); };
        s.beforeLoad = [this](hop::app::GameSession& session) {
            // A still wall clock: no interstitial is ever due within a test.
            engine::Time::Main().SetWallClock([] { return engine::LocalDateTime{2024, 5, 1, 12, 0, 0}; });
            session.ads()->SetObserver(this);
            current_ = this;
            session.store().SetObserver(this);
            engine::AudioSource::SetObserver(this);
            engine::SetEventRaiseHook(&UiHarness::OnRaise);
            session.scene().onLoaded = [](engine::Scene&) {
                current_->Add("scene", "load");
                current_->started_ = false;
            };
        };
        return s;
    }

    static inline UiHarness* current_ = nullptr;
    engine::FixedStepClock clock_{kStep};
    std::vector<Pending> pending_;
    std::vector<engine::Touch> down_;
    int nextFinger_ = 0;
    bool started_ = false;
    // Last: the scene loads (and raises, and records) into the members above.
    hop::app::GameSession session_;

public:
    engine::LocalAdService& ads;
    engine::KeyValueStore& store;
    engine::Scene* const scene;
};

}  // namespace hop::uitest
