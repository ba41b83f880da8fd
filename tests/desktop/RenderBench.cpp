// Render benchmark: frames of the real scene drawn at 1080 x 1920 with SDL's software renderer
// into a plain surface, so the figure is the drawing alone (no display; the draw list's building
// included):
//   BusyFrame     one busy frame of a run in progress (backdrop, hills, parallax lights,
//                 platforms, diamonds, markers, spikes, the character, the HUD), drawn again and again
//   Zooming       the same frame while the camera's size changes every frame
//   GameOver      the game-over screen, still, over the run it ended
//   Unchanged     the same still screen, drawn as the desktop game draws it: a frame whose list did
//                 not change is not drawn again (SdlRenderDevice::SetSkipUnchanged)
//   Continue      the continue transition: the continue (paid with diamonds) pressed on the
//                 game-over screen, and every frame of the 2.5 s after it drawn (the screen
//                 fading out, the run coming back); its worst frame is the figure. Under callgrind
//                 each of its frames is a dump of its own (bench/callgrind_frames.py sums them up)
//   Play          a minute of play by the playing bot (seeded, so the same minute every run), with
//                 a fall every 20 s, answered through the game-over screen as a player does (a
//                 life, else diamonds, else the restart): every frame drawn; HS_BENCH_MINUTES=10
//                 plays ten
// Each reports the median and p99 of its frames and the heap allocations per drawn frame.
//
// The *Accelerated cases draw the busy, zooming and game-over frames with SDL's accelerated
// renderer (OpenGL) into a 1080 x 1920 target texture, each frame waited for (glFinish). They
// need a display; with no graphics card, Xvfb gives OpenGL on Mesa's llvmpipe (drawn on
// the processor's cores): xvfb-run -a render_bench --benchmark_filter=Accelerated
//
// For looking into a figure: HS_BENCH_FRAME=file.png writes the measured frame,
// HS_BENCH_PER_MINUTE=1 prints, for each minute of Play, its frames and what the scene and the
// renderer's caches hold (a count that climbs with play time is a leak; a "made" that climbs
// fast is a cache remaking copies), HS_BENCH_SHOTS=folder writes each minute's last frame there,
// HS_BENCH_SDL_BLITS=1 draws through SDL's copies only (no blending into the surface by our code),
// HS_BENCH_SKIP=name,name turns off the sprites whose picture names contain those words, and
// HS_BENCH_NOUI=1 hides the HUD.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <valgrind/callgrind.h>

#include "app/tools/ScriptedInput.h"
#include "backends/sdl/FramePacer.h"
#include "app/desktop/Png.h"
#include "backends/sdl/SdlRenderDevice.h"
#include "backends/sdl/TextRenderer.h"
#include "engine/anim/Tween.h"
#include "engine/base/Application.h"
#include "engine/base/FixedStepClock.h"
#include "engine/base/Random.h"
#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/loop/DrawListBuilder.h"
#include "engine/loop/GameLoop.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderers.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SmallObjectPool.h"
#include "engine/services/AdService.h"
#include "engine/state/EngineState.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStorePersistence.h"
#include "engine/ui/UIEventSystem.h"
#include "game/run/GameManager.h"
#include "game/scene/ArtPaint.h"
#include "game/scene/MainScene.h"
#include "testing/PlayingBot.h"

// Heap allocations while a frame is drawn, SDL's own included: every malloc of the process is
// counted (glibc lets a program put its own malloc in front of the library's).
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
static std::atomic<long> g_allocations{0};
extern "C" void* malloc(size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t k) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, k);
}
extern "C" void* realloc(void* p, size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}

namespace {

struct BusyFrame {
    static constexpr int kWidth = 1080, kHeight = 1920;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    engine::MemoryStorePersistence persistence;
    std::unique_ptr<engine::KeyValueStore> store;
    std::unique_ptr<engine::Scene> scene;
    hop::art::ArtPainter painter;
    std::unique_ptr<engine::sdl::SdlRenderDevice> device;
    engine::DrawListBuilder builder;
    engine::DrawList list;
    std::unique_ptr<hop::app::ScriptedTouchSource> touches;
    std::unique_ptr<engine::FixedStepClock> clock;
    std::unique_ptr<engine::GameLoop> loop;

    enum class Start { Busy, GameOver, Play, Continue };
    std::unique_ptr<hop::test::PlayingBot> bot;

    bool accelerated = false;  // drawing with `renderer`, which is not ours
    void (*finish)() = nullptr;  // OpenGL's glFinish, with the accelerated renderer

    // `shared`: an accelerated renderer to draw with (its target 1080 x 1920); none: SDL's
    // software renderer into a surface of our own.
    explicit BusyFrame(Start start = Start::Busy, SDL_Renderer* shared = nullptr) : accelerated(shared != nullptr) {
        if (shared) {
            renderer = shared;
            finish = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
        } else {
            surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
            renderer = SDL_CreateSoftwareRenderer(surface);
        }
        engine::ResetEngineState(7, kWidth, kHeight);
        store = std::make_unique<engine::KeyValueStore>(persistence);
        // A returning player: last and best markers on the path, diamonds to collect.
        store->SetInt("SCORE_BEST", 9);
        store->SetInt("SCORE_LAST", 5);
        // Enough for a continue paid with diamonds.
        if (start == Start::Continue) store->SetInt("DIAMOND", 250);
        engine::KeyValueStore::SetMain(store.get());
        scene = std::make_unique<engine::Scene>();
        device = std::make_unique<engine::sdl::SdlRenderDevice>(renderer, !accelerated, engine::sdl::TextRenderer::FindFont(), painter);
        // As a window's software renderer does: blending straight into the surface drawn on.
        if (surface && !std::getenv("HS_BENCH_SDL_BLITS")) device->SetTargetSurface(surface);
        // The first tap starts the run; then a hop every 0.4 s keeps it going, short and long.
        std::vector<hop::app::ScriptedInput> taps;
        for (int i = 0; i < 12; ++i) {
            hop::app::ScriptedInput in;
            in.t = 1.5 + 0.4 * i;
            in.right = i % 3 == 2;
            taps.push_back(in);
        }
        touches = std::make_unique<hop::app::ScriptedTouchSource>(taps, *scene);
        bot = std::make_unique<hop::test::PlayingBot>(*scene);
        scene->Load(hop::BuildMainScene);
        clock = std::make_unique<engine::FixedStepClock>(1.0 / 60.0);
        engine::TouchSource* input = start == Start::Busy ? static_cast<engine::TouchSource*>(touches.get()) : bot.get();
        loop = std::make_unique<engine::GameLoop>(*scene, *clock, input, device.get());
        device->SetDrawing(false);
        if (start == Start::Busy) {
            for (int i = 0; i < 60 * 5 + 40; ++i) loop->Frame();
        } else if (start == Start::GameOver || start == Start::Continue) {
            // Eight seconds of play, a fall, then the game-over screen fully in.
            bot->continueAfterGameOver = false;
            for (int i = 0; i < 60 * 8; ++i) loop->Frame();
            bot->missNextHop = true;
            for (int i = 0; i < 60 * 6; ++i) loop->Frame();
        }
        device->SetDrawing(true);
        if (std::getenv("HS_BENCH_NOUI"))
            if (engine::GameObject* hud = scene->FindObject("HUD")) hud->SetActive(false);
        if (const char* skip = std::getenv("HS_BENCH_SKIP")) {
            std::string list = std::string(skip) + ",";
            for (size_t a = 0, b; (b = list.find(',', a)) != std::string::npos; a = b + 1) {
                const std::string word = list.substr(a, b - a);
                if (word.empty()) continue;
                for (auto& o : scene->objects())
                    for (auto& c : o->components())
                        if (auto* r = dynamic_cast<engine::SpriteRenderer*>(c.get()); r && r->sprite && r->sprite->name.find(word) != std::string::npos)
                            r->SetEnabled(false);
            }
        }
    }
    ~BusyFrame() {
        loop.reset();
        scene.reset();
        device.reset();
        engine::KeyValueStore::SetMain(nullptr);
        if (accelerated) return;
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    // The list is built as the game loop builds it, so the figure covers what the old scene walk did.
    void Draw() {
        builder.Build(*scene, kWidth, kHeight, list);
        device->Draw(list);
        SDL_RenderFlush(renderer);
        if (finish) finish();  // the accelerated renderer: wait until the frame is drawn

    }
    // One step of the game, not drawn.
    void Step() {
        device->SetDrawing(false);
        loop->Frame();
        device->SetDrawing(true);
    }
};

// A measured frame, kept out of line so callgrind can count the measured frames alone:
//   valgrind --tool=callgrind --toggle-collect='*DrawMeasured*' render_bench --benchmark_filter=Zooming
// (instructions per frame: the total over the calls of DrawMeasured).
[[gnu::noinline]] void DrawMeasured(BusyFrame& frame) { frame.Draw(); }

// HS_BENCH_LIST=1: the items of the measured frame, one a line (what is drawn where, and how large).
void PrintItems(const engine::DrawList& list) {
    if (!std::getenv("HS_BENCH_LIST")) return;
    for (const engine::DrawItem& d : list.items()) {
        const char* kind = d.kind == engine::DrawKind::Quad ? "quad" : d.kind == engine::DrawKind::Image ? "image" : "text";
        std::printf("%-5s %5d %-28.*s %7.1f %7.1f %7.1f x %6.1f  angle %5.1f  colour %.2f %.2f %.2f %.2f\n", kind, d.order,
                    static_cast<int>(d.picture.name.size()), d.picture.name.data(), d.rect.x, d.rect.y, d.rect.width, d.rect.height, d.angle,
                    d.color.r, d.color.g, d.color.b, d.color.a);
    }
}

// Per-frame figures of a benchmark: each frame's time and the allocations over all of them.
struct FrameTimes {
    std::vector<double> ms;
    long allocationsAtStart = 0;
    FrameTimes() {
        ms.reserve(1 << 16);
        allocationsAtStart = g_allocations.load();
    }
    template <class F>
    void Time(F&& draw) {
        const auto t0 = std::chrono::steady_clock::now();
        draw();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    static double Quantile(std::vector<double> v, double q) {
        if (v.empty()) return 0;
        const size_t k = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
        std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
        return v[k];
    }
    void Report(benchmark::State& state) const {
        const long allocations = g_allocations.load() - allocationsAtStart;
        state.counters["median_ms"] = Quantile(ms, 0.5);
        state.counters["p99_ms"] = Quantile(ms, 0.99);
        state.counters["max_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
        state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(std::max<size_t>(1, ms.size()));
    }
};

void WriteFrame(BusyFrame& frame, const char* variable) {
    // Look at what was measured.
    const char* path = std::getenv(variable);
    if (!path) return;
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    std::string error;
    if (frame.device->ReadPixels(pixels, w, h)) hop::app::WritePng(path, w, h, pixels.data(), error);
}

void RunBusyFrame(benchmark::State& state, BusyFrame& frame) {
    // The exact-size copies are made over the first frames; the figure is the steady frame.
    for (int k = 0; k < 30; ++k) frame.Draw();
    FrameTimes times;
    for (auto _ : state) times.Time([&] { DrawMeasured(frame); });
    times.Report(state);
    PrintItems(frame.list);
    const auto& s = frame.device->stats();
    state.counters["sprites"] = s.sprites;
    state.counters["culled"] = s.culled;
    state.counters["ui_images"] = s.images;
    state.counters["ui_texts"] = s.texts;
    state.counters["backdrop_bands"] = s.backdrop ? 1 : 0;
    state.counters["exact"] = s.exact;
    state.counters["scaled"] = s.scaled;
    state.counters["rotated"] = s.rotated;
    WriteFrame(frame, "HS_BENCH_FRAME");
}

// The same frame while the camera zooms: every world picture changes size each frame, so none is
// copied from an exact-size copy.
void RunZooming(benchmark::State& state, BusyFrame& frame) {
    engine::Camera* camera = engine::Camera::main(*frame.scene);
    const float size = camera->orthographicSize;
    int i = 0;
    auto zoom = [&] { camera->orthographicSize = size * (1.0f + 0.004f * static_cast<float>(i++ % 50)); };
    // A first pass over the sizes: what is painted once for a zoom is not its steady cost.
    for (int k = 0; k < 50; ++k) zoom(), frame.Draw();
    FrameTimes times;
    for (auto _ : state) {
        zoom();
        times.Time([&] { DrawMeasured(frame); });
    }
    times.Report(state);
    state.counters["resampled"] = frame.device->stats().resampled;
    PrintItems(frame.list);
    WriteFrame(frame, "HS_BENCH_ZOOM");
    camera->orthographicSize = size;
}

void RunGameOver(benchmark::State& state, BusyFrame& frame) {
    for (int k = 0; k < 30; ++k) frame.Draw();
    FrameTimes times;
    for (auto _ : state) times.Time([&] { DrawMeasured(frame); });
    times.Report(state);
    PrintItems(frame.list);
    WriteFrame(frame, "HS_BENCH_GAMEOVER");
}

// The still game-over screen as the desktop game draws it: once its caches have settled, a frame
// whose list is the last one's is not drawn again.
void RunUnchanged(benchmark::State& state, BusyFrame& frame) {
    frame.device->SetSkipUnchanged(true);
    for (int k = 0; k < 30; ++k) frame.Draw();
    const uint64_t drawnBefore = frame.device->framesDrawn();
    FrameTimes times;
    for (auto _ : state) times.Time([&] { DrawMeasured(frame); });
    times.Report(state);
    state.counters["drawn"] = static_cast<double>(frame.device->framesDrawn() - drawnBefore);
    state.counters["skipped"] = static_cast<double>(frame.device->framesSkipped());
    WriteFrame(frame, "HS_BENCH_UNCHANGED");
}

// The continue pressed on the still game-over screen, then every frame of the transition drawn.
void RunContinue(benchmark::State& state, BusyFrame& frame) {
    for (int k = 0; k < 30; ++k) frame.Draw();
    frame.bot->payForContinues = true;
    frame.bot->continueAfterGameOver = true;
    FrameTimes times;
    for (auto _ : state) {
        for (int i = 0; i < 150; ++i) {
            frame.Step();
            times.Time([&] { DrawMeasured(frame); });
            CALLGRIND_DUMP_STATS_AT("frame 0 continue");
            if (i == 75) WriteFrame(frame, "HS_BENCH_CONTINUE");
        }
    }
    times.Report(state);
    state.counters["continues"] = frame.bot->continues;
    state.counters["restarts"] = frame.bot->restarts;
}

void BM_UnchangedFrameSoftware1080x1920(benchmark::State& state) {
    BusyFrame frame(BusyFrame::Start::GameOver);
    RunUnchanged(state, frame);
}
BENCHMARK(BM_UnchangedFrameSoftware1080x1920)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ContinueTransitionSoftware1080x1920(benchmark::State& state) {
    BusyFrame frame(BusyFrame::Start::Continue);
    RunContinue(state, frame);
}
BENCHMARK(BM_ContinueTransitionSoftware1080x1920)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BusyFrameSoftware1080x1920(benchmark::State& state) {
    BusyFrame frame;
    RunBusyFrame(state, frame);
}
BENCHMARK(BM_BusyFrameSoftware1080x1920)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BusyFrameSoftwareZooming1080x1920(benchmark::State& state) {
    BusyFrame frame;
    RunZooming(state, frame);
}
BENCHMARK(BM_BusyFrameSoftwareZooming1080x1920)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_GameOverScreenSoftware1080x1920(benchmark::State& state) {
    BusyFrame frame(BusyFrame::Start::GameOver);
    RunGameOver(state, frame);
}
BENCHMARK(BM_GameOverScreenSoftware1080x1920)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One line about the minute that just ended (HS_BENCH_PER_MINUTE).
void ReportMinute(BusyFrame& frame, const FrameTimes& times, int minute, long& allocationsBefore) {
    const std::vector<double> last(times.ms.end() - 3600, times.ms.end());
    const long allocations = g_allocations.load();
    std::vector<engine::ParticleSystem*> systems;
    frame.scene->FindAll(systems, true);
    int particles = 0;
    for (auto* p : systems) particles += p->aliveCount();
    int active = 0;
    for (auto& o : frame.scene->objects()) active += o->activeInHierarchy() ? 1 : 0;
    const auto& s = frame.device->stats();
    const auto c = frame.device->textures().counts();
    auto& texts = frame.device->texts();
    const engine::Camera* camera = engine::Camera::main(*frame.scene);
    const auto* gm = frame.scene->FindFirstActive<hop::GameManager>();
    std::fprintf(stderr,
                 "minute %2d: median %.2f ms p99 %.2f ms allocs/frame %.1f | score %d continues %d restarts %d view %.1f | items %zu sprites %d culled %d texts %d | objects %zu "
                 "active %d tweens %d/%d particles %d pool chunks %zu | pictures %d levels %d exact %d tinted %d pieces %d; "
                 "painted %ld exact made %ld tints made %ld | MB levels %.1f exact %.1f tints %.1f pieces %.1f | atlases %d (%.1f MB) made %ld glyphs %ld fonts %d\n",
                 minute, FrameTimes::Quantile(last, 0.5), FrameTimes::Quantile(last, 0.99),
                 static_cast<double>(allocations - allocationsBefore) / 3600.0, gm ? gm->GetPoint() : -1, frame.bot->continues,
                 frame.bot->restarts, camera ? 2 * camera->orthographicSize : 0.0f, frame.list.size(), s.sprites, s.culled, s.texts,
                 frame.scene->objectCount(), active, engine::TweenManager::Main().ActiveCount(), engine::TweenManager::Main().Capacity(),
                 particles, engine::SmallObjectPool::chunks(), c.pictures, c.levels, c.exact, c.tinted, c.pieces, c.painted, c.exactMade,
                 c.tintsMade, c.levelBytes / 1048576.0, c.exactBytes / 1048576.0, c.tintBytes / 1048576.0, c.pieceBytes / 1048576.0, texts.atlasCount(), static_cast<double>(texts.atlasBytes()) / 1048576.0, texts.atlasesMade(), texts.glyphsMade(), texts.fontCount());
    if (const char* dir = std::getenv("HS_BENCH_SHOTS")) {
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        std::string error;
        if (frame.device->ReadPixels(pixels, w, h))
            hop::app::WritePng(std::string(dir) + "/minute" + std::to_string(minute) + ".png", w, h, pixels.data(), error);
    }
    allocationsBefore = g_allocations.load();
}

// The accelerated renderer, made once (a hidden window, drawing into a 1080 x 1920 target
// texture), or nullptr with the reason.
SDL_Renderer* Accelerated(std::string& label) {
    static SDL_Renderer* renderer = nullptr;
    static std::string why, name;
    static bool tried = false;
    if (!tried) {
        tried = true;
        SDL_Window* window = nullptr;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
            window = SDL_CreateWindow("render_bench", 0, 0, 64, 64, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        SDL_Texture* target = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, BusyFrame::kWidth,
                                                           BusyFrame::kHeight)
                                       : nullptr;
        if (!target || SDL_SetRenderTarget(renderer, target) != 0) {
            why = std::string("no accelerated renderer (a display is needed: xvfb-run): ") + SDL_GetError();
            renderer = nullptr;
        } else {
            SDL_RendererInfo info{};
            SDL_GetRendererInfo(renderer, &info);
            name = info.name ? info.name : "?";
            // Which OpenGL: on a machine without a graphics card, Mesa's llvmpipe.
            using GetString = const unsigned char* (*)(unsigned);
            if (auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString")))
                if (const unsigned char* gl = get(0x1F01 /* GL_RENDERER */)) name += std::string(" on ") + reinterpret_cast<const char*>(gl);
        }
    }
    label = renderer ? name : why;
    return renderer;
}

template <void (*Run)(benchmark::State&, BusyFrame&), BusyFrame::Start kStart>
void BM_Accelerated(benchmark::State& state) {
    std::string label;
    SDL_Renderer* renderer = Accelerated(label);
    if (!renderer) {
        state.SkipWithError(label.c_str());
        return;
    }
    BusyFrame frame(kStart, renderer);
    Run(state, frame);
    state.SetLabel(label);
}
BENCHMARK(BM_Accelerated<RunBusyFrame, BusyFrame::Start::Busy>)->Name("BM_BusyFrameAccelerated1080x1920")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Accelerated<RunZooming, BusyFrame::Start::Busy>)->Name("BM_ZoomingAccelerated1080x1920")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Accelerated<RunGameOver, BusyFrame::Start::GameOver>)->Name("BM_GameOverScreenAccelerated1080x1920")->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Play drawn every frame: the zoom, hops, pickups, falls with their game-over screens and the
// continues after them. The first and last tenth's medians show any growth with play time.
void BM_PlaySoftware1080x1920(benchmark::State& state) {
    double minutes = 1;
    if (const char* m = std::getenv("HS_BENCH_MINUTES")) minutes = std::max(0.1, std::atof(m));
    const int frames = static_cast<int>(minutes * 60 * 60);
    for (auto _ : state) {
        BusyFrame frame(BusyFrame::Start::Play);
        // A player's continues: a life, else diamonds, else the restart.
        frame.bot->payForContinues = true;
        frame.Step();
        frame.Draw();
        FrameTimes times;
        const bool perMinute = std::getenv("HS_BENCH_PER_MINUTE") != nullptr;
        long minuteAllocations = g_allocations.load();
        for (int i = 0; i < frames; ++i) {
            if (i % (60 * 20) == 60 * 20 - 1) frame.bot->missNextHop = true;
            frame.Step();
            times.Time([&] { DrawMeasured(frame); });
            if (perMinute && (i + 1) % 3600 == 0) ReportMinute(frame, times, (i + 1) / 3600, minuteAllocations);
        }
        times.Report(state);
        const size_t tenth = times.ms.size() / 10;
        state.counters["first_tenth_median_ms"] = FrameTimes::Quantile({times.ms.begin(), times.ms.begin() + static_cast<long>(tenth)}, 0.5);
        state.counters["last_tenth_median_ms"] = FrameTimes::Quantile({times.ms.end() - static_cast<long>(tenth), times.ms.end()}, 0.5);
        state.counters["continues"] = frame.bot->continues;
        state.counters["restarts"] = frame.bot->restarts;
    }
}
BENCHMARK(BM_PlaySoftware1080x1920)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
