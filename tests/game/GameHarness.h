/*
 * Drives a game session frame by frame from a test and keeps what it raised and logged for later
 * checks. The harness is itself the session's touch source: input calls only queue fingers, and
 * Poll hands them over when it is next called. In the other direction, a log callback and a static
 * event hook append to the records while the session loads and steps. Time comes from a fixed-step
 * clock of 1/60 s, so tests count frames instead of waiting. Member order matters: what the
 * session is handed is built before it and outlives it.
 */
#pragma once
// Runs the real main scene on the headless backend, in process: taps in, components and a record
// of events and log lines out.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/session/GameSession.h"
#include "engine/base/Event.h"
#include "engine/base/FixedStepClock.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStorePersistence.h"
#include "game/player/PlayerManager.h"
#include "game/run/GameManager.h"

namespace hop::test {

struct Raised {
    std::string name;
    std::vector<double> args;
    uint64_t frame;
};

class GameHarness : public engine::TouchSource {
public:
    // Tests fill this with designated initialisers such as {.seed = 2, .prefs = ...}, which C++
    // accepts only in declaration order, so reordering the fields breaks them.
    struct Setup {
        uint64_t seed = 1;
        std::vector<std::pair<std::string, int>> prefs = {};
        std::vector<std::pair<std::string, std::string>> texts = {};
        int width = 1080, height = 1920;
    };

    GameHarness() : GameHarness(Setup{}) {}
    explicit GameHarness(const Setup& setup)
        : session_(Parts(this, persistence_, clock_), SessionSetup(setup)),
          scene(session_.scene()),
          store_(session_.store()) {}
    ~GameHarness() override { session_.Quit(); }

    // Touches that begin in the next frame.
    void Tap(bool right) { TouchAt({width() * (right ? 0.75f : 0.25f), height() * 0.5f}); }
    void TapLeft() { Tap(false); }
    void TapRight() { Tap(true); }
    // Taps and holds draw ids from one rising counter, so no two touches of a run share a finger
    // id.
    void TouchAt(engine::Vec2 pixel) { queued_.push_back({nextFinger_++, pixel, engine::TouchPhase::Began}); }
    // Holds a finger down: it stays in the touch list until Release().
    void Hold(engine::Vec2 pixel) { held_.push_back({nextFinger_++, pixel, engine::TouchPhase::Began}); }
    // Takes effect at the next Poll and lifts every held finger at once. Let a Poll pass after
    // Hold first, or the finger is reported Ended with no Began before it.
    void Release() { releaseHeld_ = true; }

    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) session_.Step();
    }
    // Rounds to whole frames: 0.3 s gives 18 and 2.5 s gives 150.
    void Seconds(double s) { Frame(static_cast<int>(std::lround(s * 60))); }
    uint64_t frame() const { return engine::Time::Main().frameCount(); }

    // Searched for on each call, so it finds the current object after a scene reload; don't keep
    // the reference across one. An active GameManager must exist, as the result is dereferenced
    // unchecked.
    GameManager& gm() { return *scene.FindFirstActive<GameManager>(); }
    PlayerManager& pm() { return *scene.FindFirstActive<PlayerManager>(); }
    engine::Vec3 player() { return pm().transform().position(); }

    // Raises of `name` so far, optionally only in frame `frame`.
    int Count(const std::string& name) const {
        int n = 0;
        for (auto& r : raised)
            if (r.name == name) ++n;
        return n;
    }
    // Points into `raised`, so the result is good only until the next raise, which may move the
    // vector's storage.
    const Raised* Last(const std::string& name) const {
        for (auto it = raised.rbegin(); it != raised.rend(); ++it)
            if (it->name == name) return &*it;
        return nullptr;
    }
    bool Logged(engine::LogLevel level, const std::string& text) const {
        for (auto& [l, t] : logs)
            if (l == level && t == text) return true;
        return false;
    }
    float width() const { return static_cast<float>(engine::Screen::width()); }
    float height() const { return static_cast<float>(engine::Screen::height()); }

    void Poll(double, std::vector<engine::Touch>& out) override {
        // Fingers that began in the previous Poll end in this one, so a tap spans two Polls:
        // Began, then Ended at the same position.
        for (auto& t : ending_) out.push_back({t.fingerId, t.position, engine::TouchPhase::Ended});
        ending_.clear();
        for (auto& h : held_) {
            if (releaseHeld_) {
                out.push_back({h.fingerId, h.position, engine::TouchPhase::Ended});
            } else {
                out.push_back(h);
                // Changed after the copy went out, so a held finger reports Began once and
                // Stationary from then on.
                h.phase = engine::TouchPhase::Stationary;
            }
        }
        if (releaseHeld_) held_.clear(), releaseHeld_ = false;
        for (auto& q : queued_) out.push_back(q);
        ending_ = std::move(queued_);
        queued_.clear();
    }

    engine::MemoryStorePersistence persistence_;
    std::vector<Raised> raised;
    std::vector<std::pair<engine::LogLevel, std::string>> logs;

private:
    // The hook is given no object, so the raise goes to the harness whose beforeLoad ran last,
    // through current_.
    static void OnRaise(const char* name, const engine::EventArg* args, int n) {
        Raised r{name, {}, engine::Time::Main().frameCount()};
        for (int i = 0; i < n; ++i) r.args.push_back(args[i].isFloat ? args[i].f : static_cast<double>(args[i].i));
        current_->raised.push_back(std::move(r));
    }
    static hop::app::SessionParts Parts(engine::TouchSource* touches, engine::StorePersistence& store,
                                        engine::FrameClock& clock) {
        hop::app::SessionParts parts;
        parts.clock = &clock;
        parts.touches = touches;
        parts.store = &store;
        return parts;
    }
    hop::app::SessionSetup SessionSetup(const Setup& setup) {
        hop::app::SessionSetup s;
        s.seed = setup.seed;
        s.width = setup.width;
        s.height = setup.height;
        s.prefs = setup.prefs;
        s.prefTexts = setup.texts;
        s.log = [this](engine::LogLevel level, std::string_view text) { logs.emplace_back(level, std::string(text)); };
        s.beforeLoad = [this](hop::app::GameSession&) {
            current_ = this;
            engine::SetEventRaiseHook(&GameHarness::OnRaise);
        };
        return s;
    }
    static inline GameHarness* current_ = nullptr;

    std::vector<engine::Touch> queued_, ending_, held_;
    bool releaseHeld_ = false;
    int nextFinger_ = 0;
    engine::FixedStepClock clock_{1.0 / 60.0};
    // Last: the scene loads (and raises, and logs) into the members above.
    hop::app::GameSession session_;

public:
    engine::Scene& scene;
    engine::KeyValueStore& store_;
};

}  // namespace hop::test
