#pragma once
// The real main scene on the headless backend, for the tests of the spikes, the camera, the
// background and the colour theme: fixed 1/60 s frames, taps on either half of the screen, a store
// in memory, and a record of the events raised.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/session/GameSession.h"
#include "engine/base/Event.h"
#include "engine/base/FixedStepClock.h"
#include "engine/base/Time.h"
#include "engine/render/Renderers.h"
#include "engine/scene/Scene.h"
#include "engine/store/MemoryStorePersistence.h"
#include "game/player/PlayerManager.h"
#include "game/run/GameManager.h"
#include "game/scene/SceneParts.h"
#include "game/ui/AnimationTransitionManager.h"
#include "game/ui/CanvasManager.h"
#include "game/world/ContinuousMove.h"
#include "game/world/MainCameraManager.h"

namespace hop::worldtest {

constexpr double kFrame = 1.0 / 60.0;

// Taps asked for between frames begin in the next frame and end in the one after.
class TapSource : public engine::TouchSource {
public:
    void Queue(bool right) { queued_.push_back(right); }
    void Poll(double, std::vector<engine::Touch>& out) override {
        for (int f : down_) out.push_back({f, {}, engine::TouchPhase::Ended});
        down_.clear();
        const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
        for (bool right : queued_) {
            out.push_back({next_, {w * (right ? 0.75f : 0.25f), h * 0.5f}, engine::TouchPhase::Began});
            down_.push_back(next_++);
        }
        queued_.clear();
    }

private:
    std::vector<bool> queued_;
    std::vector<int> down_;
    int next_ = 0;
};

class World {
public:
    struct Setup {
        uint64_t seed = 1;
        // Runs on the store before the scene loads (stored colours, scores).
        std::function<void(engine::KeyValueStore&)> prefill;
    };

    World() : World(Setup{}) {}
    explicit World(const Setup& setup) : session_(Parts(), SessionSetup(setup)) {
        // The opening wipe would start the camera's opening zoom at the first frame; these tests
        // raise the opening themselves (RaiseOpening) where it matters.
        if (auto* wipe = scene().FindFirstActive<AnimationTransitionManager>()) wipe->SetEnabled(false);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    engine::Scene& scene() { return session_.scene(); }
    engine::GameLoop& loop() { return session_.loop(); }
    engine::KeyValueStore& store() { return session_.store(); }
    engine::MemoryStorePersistence& persistence() { return persistence_; }

    template <class T>
    T& Get() {
        T* t = scene().FindFirstActive<T>();
        if (!t) throw std::runtime_error("no active component of the asked type");
        return *t;
    }
    GameManager& gm() { return Get<GameManager>(); }
    PlayerManager& player() { return Get<PlayerManager>(); }
    ContinuousMove& spikes() { return Get<ContinuousMove>(); }
    MainCameraManager& cameraManager() { return Get<MainCameraManager>(); }
    engine::Camera& camera() { return *engine::Camera::main(scene()); }

    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) session_.Step();
    }
    // Runs frames until `seconds` more of real time have passed.
    void Seconds(double seconds) {
        const double until = engine::Time::Main().realtimeSinceStartup() + seconds - 1e-9;
        while (engine::Time::Main().realtimeSinceStartup() < until) session_.Step();
    }
    double Now() const { return engine::Time::Main().realtimeSinceStartup(); }

    // A tap that begins in the next frame (which this runs).
    void TapLeft() {
        taps_.Queue(false);
        Frame();
    }
    void TapRight() {
        taps_.Queue(true);
        Frame();
    }
    // Lets a hop finish and be checked (0.12 s and a frame of margin).
    void Land() { Frame(9); }

    // The opening transition, as the interface raises it when the scene opens.
    void RaiseOpening() { Get<CanvasManager>()._AnimationTransitionOutStart(); }

    // Every event raised since the scene loaded, by name, with the frame it was raised in.
    struct Raised {
        std::string name;
        uint64_t frame;
    };
    std::vector<Raised> events;
    int Count(const std::string& name) const {
        int n = 0;
        for (auto& e : events) n += e.name == name;
        return n;
    }

private:
    static void OnRaise(const char* name, const engine::EventArg*, int) {
        if (current_) current_->events.push_back({name, engine::Time::Main().frameCount()});
    }

    hop::app::SessionParts Parts() {
        hop::app::SessionParts parts;
        parts.clock = &clock_;
        parts.touches = &taps_;
        parts.store = &persistence_;
        return parts;
    }
    hop::app::SessionSetup SessionSetup(const Setup& setup) {
        hop::app::SessionSetup s;
        s.seed = setup.seed;
        s.beforeLoad = [this, prefill = setup.prefill](hop::app::GameSession& session) {
            if (prefill) prefill(session.store());
            current_ = this;
            engine::SetEventRaiseHook(&World::OnRaise);
        };
        return s;
    }

    engine::MemoryStorePersistence persistence_;
    engine::FixedStepClock clock_{kFrame};
    TapSource taps_;
    static inline World* current_ = nullptr;
    // Last: the scene loads (and raises) into the members above.
    hop::app::GameSession session_;
};

}  // namespace hop::worldtest
