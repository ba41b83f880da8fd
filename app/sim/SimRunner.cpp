#include "app/sim/SimRunner.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/sim/ServiceSpecs.h"
#include "audio/SoundManager.h"
#include "backends/headless/EngineState.h"
#include "backends/headless/FixedStepClock.h"
#include "backends/headless/RecordingUrlOpener.h"
#include "core/GameManager.h"
#include "core/PlatformLogic.h"
#include "platform/Application.h"
#include "platform/Button.h"
#include "platform/CanvasGroup.h"
#include "platform/Event.h"
#include "platform/FileStorePersistence.h"
#include "platform/GameLoop.h"
#include "platform/Input.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "platform/Physics2D.h"
#include "platform/Random.h"
#include "platform/RectTransform.h"
#include "platform/Renderers.h"
#include "platform/Time.h"
#include "platform/Tween.h"
#include "platform/UIText.h"
#include "player/PlayerManager.h"
#include "scene/MainScene.h"
#include "world/ContinuousMove.h"

namespace hop::sim {

namespace {

using nlohmann::json;

Trace* g_trace = nullptr;

// Taps, touches and clicks of the run. A click is resolved when its time comes: it lands on the
// centre of the active UI object of that name at that moment.
class SimTouchSource : public engine::TouchSource {
public:
    SimTouchSource(const std::vector<SimInput>& inputs, engine::Scene& scene) : scene_(scene) {
        for (const SimInput& in : inputs) pending_.push_back({in, false, false});
    }
    void Poll(double now, std::vector<engine::Touch>& out) override {
        for (Entry& e : pending_) {
            if (e.down && !e.done) {
                out.push_back({e.finger, e.pixel, engine::TouchPhase::Ended});
                e.done = true;
            }
        }
        for (Entry& e : pending_) {
            if (e.down || now + 1e-9 < e.input.t) continue;
            e.down = true;
            e.finger = nextFinger_++;
            if (!Resolve(e)) {
                e.done = true;
                continue;
            }
            out.push_back({e.finger, e.pixel, engine::TouchPhase::Began});
        }
    }

private:
    struct Entry {
        SimInput input;
        bool down, done;
        engine::Vec2 pixel{};
        int finger = 0;
    };
    bool Resolve(Entry& e) {
        const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
        switch (e.input.kind) {
            case SimInput::Kind::Tap: e.pixel = {w * (e.input.right ? 0.75f : 0.25f), h * 0.5f}; return true;
            case SimInput::Kind::Touch: e.pixel = e.input.pixel; return true;
            case SimInput::Kind::Click: {
                engine::GameObject* o = scene_.FindObject(e.input.name);
                auto* rect = o ? o->GetComponent<engine::RectTransform>() : nullptr;
                if (!rect) {
                    engine::Log::Warning("click: no active UI object named " + e.input.name);
                    return false;
                }
                e.pixel = rect->ScreenCenter();
                return true;
            }
        }
        return false;
    }
    engine::Scene& scene_;
    std::vector<Entry> pending_;
    int nextFinger_ = 0;
};

struct StoreTrace : engine::StoreObserver {
    void OnStoreWrite(std::string_view op, std::string_view key, const engine::StoreValue* value) override {
        json v = nullptr;
        if (value) {
            if (auto* i = std::get_if<int>(value)) v = *i;
            else v = std::get<std::string>(*value);
        }
        g_trace->Write("store", {{"op", op}, {"key", key}, {"value", v}});
    }
};

struct AudioTrace : engine::AudioObserver {
    void OnAudio(std::string_view op, const engine::AudioSource& source, const engine::AudioClip* clip,
                 float volume) override {
        std::string name(op);
        if (op == "play_oneshot") name = "play_fx";
        // The music source starting from its beginning is a new piece of music.
        else if (op == "play" && source.name() == "music" && source.time() == 0) name = "play_music";
        g_trace->Write("audio", {{"op", name}, {"source", source.name()}, {"clip", clip ? json(clip->name()) : json(nullptr)},
                                 {"volume", volume}});
    }
};

void TraceEvent(const char* name, const engine::EventArg* args, int count) {
    json a = json::array();
    for (int i = 0; i < count; ++i) a.push_back(args[i].isFloat ? json(args[i].f) : json(args[i].i));
    g_trace->Write("event", {{"name", name}, {"args", a}});
}

void TraceSlot(const SlotLaid& s) {
    g_trace->Write("slot", {{"index", s.index}, {"platform", s.platform}, {"diamond", s.diamond}, {"best", s.best},
                            {"last", s.last}, {"x", s.position.x}, {"y", s.position.y}});
}

json FinalSnapshot(engine::Scene& scene) {
    json f = json::object();
    if (auto* gm = scene.FindFirstActive<GameManager>()) {
        f["points"] = gm->GetPoint();
        f["best"] = gm->GestBestScore();
        f["last"] = gm->GestLastScore();
        f["lives"] = gm->GetLife();
        auto* store = engine::KeyValueStore::Main();
        f["diamonds"] = store ? store->GetInt("DIAMOND", 0) : 0;
        f["active_platforms"] = gm->GetCount();
        f["countSpawn"] = gm->countSpawn;
    }
    if (auto* pm = scene.FindFirstActive<PlayerManager>()) {
        engine::Vec3 p = pm->transform().position();
        f["player"] = {p.x, p.y};
        f["isGameOver"] = pm->isGameOver;
        f["face"] = static_cast<int>(pm->state());
    }
    if (auto* cam = engine::Camera::main(scene)) {
        engine::Vec3 p = cam->transform().position();
        f["camera"] = {p.x, p.y, cam->orthographicSize};
        engine::Color c = cam->backgroundColor;
        f["background"] = {c.r, c.g, c.b, c.a};
    }
    if (auto* spikes = scene.FindFirstActive<ContinuousMove>()) {
        engine::Vec3 p = spikes->transform().position();
        f["spikes"] = {p.x, p.y};
    }
    json texts = json::object(), buttons = json::object();
    std::vector<engine::UIText*> ts;
    scene.FindAll(ts);
    for (auto* t : ts)
        if (t->enabled()) texts[t->gameObject().name] = t->text;
    std::vector<engine::Button*> bs;
    scene.FindAll(bs);
    for (auto* b : bs)
        buttons[b->gameObject().name] = {{"interactable", b->IsInteractable()},
                                         {"alpha", engine::CanvasGroup::EffectiveAlpha(b->gameObject())}};
    f["texts"] = texts;
    f["buttons"] = buttons;
    return f;
}

}  // namespace

int RunSimulation(const SimOptions& o, Trace& trace, std::string& error) {
    namespace fs = std::filesystem;
    std::string dir;
    bool temporary = false;
    if (o.dataDir) {
        dir = *o.dataDir;
    } else {
        std::string pattern = (fs::temp_directory_path() / "hopscale-sim-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            error = "cannot make a temporary data folder";
            return 1;
        }
        dir = pattern;
        temporary = true;
    }
    engine::headless::ResetEngineState(o.seed, o.width, o.height);
    g_trace = &trace;

    engine::FileStorePersistence persistence(dir);
    auto logSink = engine::Log::SetSink([](engine::LogLevel level, std::string_view text) {
        g_trace->Write("log", {{"level", engine::LogLevelName(level)}, {"text", text}});
    });
    engine::KeyValueStore store(persistence);
    for (auto& [k, v] : o.prefs) store.SetInt(k, v);
    for (auto& [k, v] : o.prefTexts) store.SetString(k, v);
    engine::KeyValueStore* previousStore = engine::KeyValueStore::SetMain(&store);
    StoreTrace storeTrace;
    store.SetObserver(&storeTrace);
    AudioTrace audioTrace;
    engine::AudioObserver* previousAudio = engine::AudioSource::SetObserver(&audioTrace);
    engine::headless::RecordingUrlOpener urls;
    auto previousOpener = engine::Application::SetUrlOpener([&](std::string_view url) {
        g_trace->Write("url", {{"url", url}});
        return urls.Open(url);
    });
    engine::SetEventRaiseHook(TraceEvent);
    GameManager::slotObserver = TraceSlot;

    {
        // The ad and games services outlive the scene.
        SimServices services(o.services, o.seed, trace, dir);
        engine::Scene scene;
        scene.onLoaded = [](engine::Scene&) { g_trace->Write("scene", {{"op", "load"}}); };
        engine::headless::FixedStepClock clock(o.dt);
        SimTouchSource touches(o.inputs, scene);
        scene.Load(BuildMainScene);
        engine::GameLoop loop(scene, clock, &touches);
        const auto frames = static_cast<long long>(std::llround(o.seconds / o.dt));
        bool running = true;
        for (long long i = 0; i < frames && running; ++i) running = loop.Frame();
        // The snapshot is taken before the quit steps and written after them: it is the last line.
        json final = FinalSnapshot(scene);
        loop.Quit();
        trace.Write("final", std::move(final));
    }

    GameManager::slotObserver = nullptr;
    engine::SetEventRaiseHook(nullptr);
    engine::Application::SetUrlOpener(previousOpener);
    engine::AudioSource::SetObserver(previousAudio);
    store.SetObserver(nullptr);
    engine::KeyValueStore::SetMain(previousStore);
    engine::Log::SetSink(logSink);
    g_trace = nullptr;
    if (temporary) {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    return 0;
}

}  // namespace hop::sim
