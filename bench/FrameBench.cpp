// Cost of one frame of the game loop, and the heap allocations it makes, for a synthetic scene
// and for the real game scene being played.
//
// One benchmark iteration is one frame (GameLoop::Frame(), or GameSession::Step() for the game).
// allocs_per_frame counts the operator new calls made inside the frame only (the benchmark's own
// bookkeeping between frames is left out).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/session/GameSession.h"
#include "engine/anim/Tween.h"
#include "engine/anim/TweenShortcuts.h"
#include "engine/base/Event.h"
#include "engine/base/FixedStepClock.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Renderers.h"
#include "engine/scene/Scene.h"
#include "engine/state/EngineState.h"
#include "engine/store/FileStorePersistence.h"
#include "engine/store/MemoryStorePersistence.h"
#include "engine/store/StoreWriter.h"
#include "game/run/GameManager.h"
#include "testing/CountingAllocator.h"
#include "testing/PlayingBot.h"

namespace {
// The counting operator new of the allocation tests, linked into this program too.
long long Allocations() { return engine::test::AllocationCount(); }
}  // namespace

// ---- Shared -------------------------------------------------------------------------------------

namespace {

using namespace engine;

constexpr int kWarmUpFrames = 120;

// Warms up, then runs the timed frames, counting only what a frame itself allocates.
template <class Frame>
void RunFrames(benchmark::State& state, Frame frame, int warmUpFrames = kWarmUpFrames) {
    for (int i = 0; i < warmUpFrames; ++i) frame();
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = Allocations();
        const bool running = frame();
        allocations += Allocations() - before;
        benchmark::DoNotOptimize(running);
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

// ---- Synthetic scene ----------------------------------------------------------------------------

struct Signals {
    static Event<int> Hit, Miss, Spawn, Score, Tick;
};
Event<int> Signals::Hit{"Bench.Hit"};
Event<int> Signals::Miss{"Bench.Miss"};
Event<int> Signals::Spawn{"Bench.Spawn"};
Event<int> Signals::Score{"Bench.Score"};
Event<int> Signals::Tick{"Bench.Tick"};
Event<int>* const kSignals[] = {&Signals::Hit, &Signals::Miss, &Signals::Spawn, &Signals::Score, &Signals::Tick};

// Hears all five signals while enabled.
class Listener : public Component {
    HS_COMPONENT(Listener)
public:
    long long heard = 0;
    void OnEnable() override {
        for (Event<int>* e : kSignals) e->Subscribe<&Listener::Hear>(this);
    }
    void OnDisable() override {
        for (Event<int>* e : kSignals) e->Unsubscribe<&Listener::Hear>(this);
    }
    void Hear(int v) { heard += v; }
};

// Raises every signal once a frame and casts a few rays across the field.
class Director : public Component {
    HS_COMPONENT(Director)
public:
    int frame = 0;
    int hits = 0;
    void Update() override {
        ++frame;
        for (Event<int>* e : kSignals) e->Raise(frame);
        for (int i = 0; i < 4; ++i) {
            const float y = static_cast<float>(i) * 3.0f;
            if (Physics2D::Raycast({-5, y}, {1, 0.1f * static_cast<float>(i)}, 60.0f)) ++hits;
        }
    }
};

// An endless routine: even ones wait a frame at a time, odd ones a fraction of a second.
class Pulser : public Component {
    HS_COMPONENT(Pulser)
public:
    int kind = 0;
    int pulses = 0;
    void Start() override { StartRoutine(kind % 2 == 0 ? EveryFrame() : Every(0.1f * static_cast<float>(kind % 5 + 1))); }

private:
    Routine EveryFrame() {
        for (;;) {
            co_await WaitForFrame{};
            ++pulses;
        }
    }
    Routine Every(float seconds) {
        for (;;) {
            co_await WaitForSeconds{seconds};
            ++pulses;
        }
    }
};

// One-shot hops, each started from the previous one's completion: keeps the pool recycling.
class Hopper : public Component {
    HS_COMPONENT(Hopper)
public:
    float height = 1;
    void Start() override { Hop(); }
    void Hop() {
        height = -height;
        DOLocalMoveY(transform(), height, 0.4f).SetEase(Ease::OutQuad).OnComplete([this] { Hop(); });
    }
};

// 200 sprites on a 20 x 10 grid; 50 of them carry box colliders (every tenth of those a trigger
// wide enough to overlap its neighbours), 100 are tweened, 20 run routines; 3 listeners hear 5
// signals raised every frame.
void BuildSynthetic(Scene& s) {
    auto sprite = MakeSprite("cell", {1, 1});
    s.CreateObject("director").AddComponent<Director>();
    for (int i = 0; i < 3; ++i) s.CreateObject("listener").AddComponent<Listener>();
    for (int i = 0; i < 200; ++i) {
        GameObject& o = s.CreateObject("cell");
        o.transform().SetPosition({static_cast<float>(i % 20) * 2.0f, static_cast<float>(i / 20) * 2.0f, 0});
        o.AddComponent<SpriteRenderer>().sprite = sprite;
        if (i % 4 == 0) {
            auto& box = o.AddComponent<BoxCollider2D>();
            if (i % 40 == 0) {
                box.isTrigger = true;
                box.size = {5, 1};
            }
        }
        if (i >= 70 && i < 100) o.AddComponent<Hopper>();
        if (i >= 100 && i < 120) o.AddComponent<Pulser>().kind = i;
    }
}

// The 70 looping tweens (the 30 hoppers make the rest of the 100).
void StartLoops(Scene& s) {
    for (int i = 0; i < 70; ++i) {
        Transform& t = s.objects()[4 + static_cast<size_t>(i)]->transform();
        if (i < 40) {
            DOLocalMove(t, t.localPosition() + Vec3{1, 0.5f, 0}, 0.5f + 0.01f * static_cast<float>(i))
                .SetLoops(-1, LoopType::Yoyo);
        } else if (i < 60) {
            DOScale(t, 1.5f, 0.75f).SetEase(Ease::InOutQuad).SetLoops(-1, LoopType::Yoyo);
        } else {
            DOMoveX(t, t.position().x + 3.0f, 1.0f).SetLoops(-1, LoopType::Restart);
        }
    }
}

// The engine alone: no store, no services, so only the engine's state scope.
void BM_SyntheticSceneFrame(benchmark::State& state) {
    EngineStateScope engineState(1);
    Log::SetSink([](LogLevel, std::string_view) {});
    Scene scene;
    engine::FixedStepClock clock;
    scene.Load(BuildSynthetic);
    StartLoops(scene);
    GameLoop loop(scene, clock);
    RunFrames(state, [&loop] { return loop.Frame(); });
    state.counters["tweens"] = TweenManager::Main().ActiveCount();
    state.counters["routines"] = scene.routines().RunningCount();
}
BENCHMARK(BM_SyntheticSceneFrame);

// ---- The game scene ------------------------------------------------------------------------------

using Bot = hop::test::PlayingBot;

// Counts colours stored and flushes, keeping no text.
struct StoreWrites : StoreObserver {
    int colours = 0;
    int flushes = 0;
    void OnStoreWrite(std::string_view op, std::string_view key, const StoreValue*) override {
        if (op == "set_text" && key == "BACKGROUND_COLOR") ++colours;
        if (op == "flush") ++flushes;
    }
};

// Past the first colour blend (10 s after the first tap, plus its 3 s), so the timed frames are
// steady play with every pool and stored key already in use.
constexpr int kGameWarmUpFrames = 15 * 60;

// A fresh directory for the file store, removed with its contents.
struct ScratchDir {
    std::string path;
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "hs-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

// The game as every host runs it: one session, without the ad and games services. Argument 0:
// the store in memory; 1: the real file store behind the store's writer thread, as the desktop
// game runs it (each diamond pickup flushes it: a copy handed to the writer).
void BM_GameSceneFrame(benchmark::State& state) {
    engine::FixedStepClock clock;
    MemoryStorePersistence memory;
    ScratchDir dir;
    std::unique_ptr<FileStorePersistence> files;
    std::unique_ptr<StoreWriter> writer;
    if (state.range(0) == 1) {
        if (dir.path.empty()) {
            state.SkipWithError("no temporary directory");
            return;
        }
        files = std::make_unique<FileStorePersistence>(dir.path);
        writer = std::make_unique<StoreWriter>(*files);
    }
    hop::app::SessionParts parts;
    parts.clock = &clock;
    parts.store = writer ? static_cast<StorePersistence*>(writer.get()) : &memory;
    hop::app::SessionSetup setup;
    setup.seed = 42;
    setup.log = [](LogLevel, std::string_view) {};
    StoreWrites writes;
    setup.beforeLoad = [&writes](hop::app::GameSession& session) { session.store().SetObserver(&writes); };
    hop::app::GameSession session(parts, std::move(setup));
    Bot bot(session.scene());
    session.SetTouches(&bot);
    auto* gm = session.scene().FindFirstActive<hop::GameManager>();
    for (int i = 0; i < kGameWarmUpFrames; ++i) session.Step();
    const int tapsBefore = bot.taps;
    const int continuesBefore = bot.continues;
    const int pointsBefore = gm ? gm->GetPoint() : 0;
    const int diamondsBefore = gm ? gm->diamond() : 0;
    const int coloursBefore = writes.colours;
    const int flushesBefore = writes.flushes;
    RunFrames(state, [&session] { return session.Step(); }, 0);
    // Per timed frame: what the play did while timed.
    const auto perFrame = [](double n) { return benchmark::Counter(n, benchmark::Counter::kAvgIterations); };
    state.counters["taps_per_frame"] = perFrame(bot.taps - tapsBefore);
    state.counters["points_per_frame"] = perFrame((gm ? gm->GetPoint() : 0) - pointsBefore);
    state.counters["diamonds_per_frame"] = perFrame((gm ? gm->diamond() : 0) - diamondsBefore);
    state.counters["colours_per_frame"] = perFrame(writes.colours - coloursBefore);
    state.counters["flushes_per_frame"] = perFrame(writes.flushes - flushesBefore);
    state.counters["continues"] = bot.continues - continuesBefore;
    session.Quit();
    if (writer && !writer->Wait()) state.SkipWithError("the file store's last save failed");
}
BENCHMARK(BM_GameSceneFrame)->ArgName("file_store")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
