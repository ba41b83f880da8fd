#pragma once
// The real main scene on the headless backend with the local ad and games services installed:
// a fixed wall clock that tests move by hand, scripted touches, and a record of event raises, log
// lines, links opened and every ad and games-service call and event.
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/session/GameSession.h"
#include "backends/headless/RecordingUrlOpener.h"
#include "engine/base/Event.h"
#include "engine/base/FixedStepClock.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/services/AdService.h"
#include "engine/services/GamesService.h"
#include "engine/services/LocalAdService.h"
#include "engine/services/LocalGamesService.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStorePersistence.h"
#include "game/run/GameManager.h"
#include "game/services/AdManager.h"

namespace hop::test {

class ServicesHarness : public engine::TouchSource,
                        public engine::AdServiceObserver,
                        public engine::GamesServiceObserver {
public:
    static constexpr double kStep = 1.0 / 60.0;

    struct Setup {
        uint64_t seed = 1;
        std::vector<std::pair<std::string, int>> prefs = {};
        engine::LocalAdSettings ads = {};
        engine::LocalGamesSettings games = {};
    };
    // One ad or games-service record: the op, the object (ad kind, leaderboard), the error text,
    // the value (an ad call's flag, or a score) and a games completion's success.
    struct Op {
        std::string op, what, error;
        int64_t value = 0;
        bool hasValue = false;
        std::optional<bool> success = {};
        uint64_t frame = 0;
    };
    struct Raised {
        std::string name;
        std::vector<int64_t> args;
        uint64_t frame = 0;
    };

    ServicesHarness() : ServicesHarness(Setup{}) {}
    explicit ServicesHarness(Setup setup)
        : session_(Parts(), SessionSetup(std::move(setup))),
          ads(*session_.ads()),
          games(*session_.games()),
          store_(session_.store()),
          scene(session_.scene()) {}
    ~ServicesHarness() override { session_.Quit(); }
    ServicesHarness(const ServicesHarness&) = delete;
    ServicesHarness& operator=(const ServicesHarness&) = delete;

    // Frames of the game loop, which pauses the game while an overlay is up.
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) session_.Step();
    }
    void Seconds(double s) { Frame(static_cast<int>(std::lround(s * 60))); }
    uint64_t frame() const { return engine::Time::Main().frameCount(); }

    // The wall clock stands still unless a test moves it.
    void MoveWallClock(int seconds) { wallSeconds_ += seconds; }

    // A touch that begins in the next frame and ends in the one after.
    void TouchAt(engine::Vec2 pixel) { queued_.push_back({nextFinger_++, pixel, engine::TouchPhase::Began}); }
    // Touches the close control of the shown ad and runs the two frames of the tap.
    void TapAdClose() {
        auto view = ads.overlay();
        if (!view) return;
        const engine::PixelRect r = view->closeButton;
        TouchAt({r.x + r.width / 2, r.y + r.height / 2});
        Frame(2);
    }

    AdManager* adManager() const { return AdManager::i; }
    GameManager* gm() const { return scene.FindFirstActive<GameManager>(); }

    int Count(const std::string& name) const {
        int n = 0;
        for (auto& r : raised)
            if (r.name == name) ++n;
        return n;
    }
    int CountOp(const std::string& op, const std::string& what = "") const {
        int n = 0;
        for (auto& o : ops)
            if (o.op == op && (what.empty() || o.what == what)) ++n;
        return n;
    }
    const Op* LastOp(const std::string& op, const std::string& what = "") const {
        for (auto it = ops.rbegin(); it != ops.rend(); ++it)
            if (it->op == op && (what.empty() || it->what == what)) return &*it;
        return nullptr;
    }
    bool Logged(const std::string& text) const {
        for (auto& l : logs)
            if (l == text) return true;
        return false;
    }

    void Poll(double, std::vector<engine::Touch>& out) override {
        for (auto& t : ending_) out.push_back({t.fingerId, t.position, engine::TouchPhase::Ended});
        ending_.clear();
        for (auto& q : queued_) out.push_back(q);
        ending_ = std::move(queued_);
        queued_.clear();
    }
    void OnAdActivity(const engine::AdActivity& a) override {
        Op o{std::string(a.op), std::string(a.ad), std::string(a.error)};
        if (a.value) o.value = *a.value, o.hasValue = true;
        o.frame = frame();
        ops.push_back(std::move(o));
    }
    void OnGamesActivity(const engine::GamesActivity& a) override {
        Op o{std::string(a.op), std::string(a.leaderboard), {}};
        if (a.score) o.value = *a.score, o.hasValue = true;
        o.success = a.success;
        o.frame = frame();
        ops.push_back(std::move(o));
    }

    engine::MemoryStorePersistence gamesFile;
    engine::headless::RecordingUrlOpener urls;
    std::vector<Raised> raised;
    std::vector<std::string> logs;
    std::vector<Op> ops;
    engine::MemoryStorePersistence persistence_;

private:
    engine::LocalDateTime WallClock() const {
        engine::LocalDateTime t{2024, 5, 1, 12, 0, 0};
        const int total = 12 * 3600 + wallSeconds_;
        t.day += total / 86400;
        t.hour = (total % 86400) / 3600;
        t.minute = (total % 3600) / 60;
        t.second = total % 60;
        return t;
    }
    static void OnRaise(const char* name, const engine::EventArg* args, int n) {
        Raised r{name, {}, engine::Time::Main().frameCount()};
        for (int i = 0; i < n; ++i) r.args.push_back(args[i].i);
        current_->raised.push_back(std::move(r));
    }
    hop::app::SessionParts Parts() {
        hop::app::SessionParts parts;
        parts.clock = &clock_;
        parts.touches = this;
        parts.store = &persistence_;
        parts.gamesFile = &gamesFile;
        parts.openUrl = [this](std::string_view url) { return urls.Open(url); };
        return parts;
    }
    hop::app::SessionSetup SessionSetup(Setup setup) {
        hop::app::SessionSetup s;
        s.seed = setup.seed;
        s.prefs = std::move(setup.prefs);
        s.ads = std::move(setup.ads);
        s.games = std::move(setup.games);
        s.log = [this](engine::LogLevel, std::string_view text) { logs.emplace_back(text); };
        s.beforeLoad = [this](hop::app::GameSession& session) {
            engine::Time::Main().SetWallClock([this] { return WallClock(); });
            session.ads()->SetObserver(this);
            session.games()->SetObserver(this);
            current_ = this;
            engine::SetEventRaiseHook(&ServicesHarness::OnRaise);
        };
        return s;
    }
    static inline ServicesHarness* current_ = nullptr;

    engine::FixedStepClock clock_{kStep};
    std::vector<engine::Touch> queued_, ending_;
    int nextFinger_ = 0;
    int wallSeconds_ = 0;
    // Last: the scene loads (and raises, and logs) into the members above.
    hop::app::GameSession session_;

public:
    engine::LocalAdService& ads;
    engine::LocalGamesService& games;
    engine::KeyValueStore& store_;
    engine::Scene& scene;
};

}  // namespace hop::test
