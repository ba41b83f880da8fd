// Render benchmark: one busy frame of a run in progress (backdrop, hills, parallax lights,
// platforms, diamonds, markers, spikes, the character, the HUD) drawn at 1080 x 1920 with SDL's
// software renderer into a plain surface, so the figure is the drawing alone (no display).
//
// For looking into a figure: HS_BENCH_FRAME=file.png writes the measured frame,
// HS_BENCH_SKIP=name,name turns off the sprites whose picture names contain those words, and
// HS_BENCH_NOUI=1 hides the HUD.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/common/ScriptedInput.h"
#include "platform/EngineState.h"
#include "backends/sdl/FramePacer.h"
#include "backends/sdl/Png.h"
#include "backends/sdl/SdlRenderDevice.h"
#include "backends/sdl/TextRenderer.h"
#include "platform/AdService.h"
#include "platform/DrawList.h"
#include "platform/Application.h"
#include "platform/GameLoop.h"
#include "platform/Input.h"
#include "platform/KeyValueStore.h"
#include "platform/MemoryStorePersistence.h"
#include "platform/Physics2D.h"
#include "platform/Random.h"
#include "platform/Renderers.h"
#include "platform/GameObject.h"
#include "platform/Time.h"
#include "platform/Tween.h"
#include "platform/UIEventSystem.h"
#include "scene/ArtPaint.h"
#include "scene/MainScene.h"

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
    std::unique_ptr<engine::sdl::FixedStepClock> clock;
    std::unique_ptr<engine::GameLoop> loop;

    BusyFrame() {
        surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
        renderer = SDL_CreateSoftwareRenderer(surface);
        engine::ResetEngineState(7, kWidth, kHeight);
        store = std::make_unique<engine::KeyValueStore>(persistence);
        // A returning player: last and best markers on the path, diamonds to collect.
        store->SetInt("SCORE_BEST", 9);
        store->SetInt("SCORE_LAST", 5);
        engine::KeyValueStore::SetMain(store.get());
        scene = std::make_unique<engine::Scene>();
        device = std::make_unique<engine::sdl::SdlRenderDevice>(renderer, true, engine::sdl::TextRenderer::FindFont(), painter);
        // The first tap starts the run; then a hop every 0.4 s keeps it going, short and long.
        std::vector<hop::app::ScriptedInput> taps;
        for (int i = 0; i < 12; ++i) {
            hop::app::ScriptedInput in;
            in.t = 1.5 + 0.4 * i;
            in.right = i % 3 == 2;
            taps.push_back(in);
        }
        touches = std::make_unique<hop::app::ScriptedTouchSource>(taps, *scene);
        scene->Load(hop::BuildMainScene);
        clock = std::make_unique<engine::sdl::FixedStepClock>(1.0 / 60.0);
        loop = std::make_unique<engine::GameLoop>(*scene, *clock, touches.get(), device.get());
        device->SetDrawing(false);
        for (int i = 0; i < 60 * 5 + 40; ++i) loop->Frame();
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
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    // The list is built as the game loop builds it, so the figure covers what the old scene walk did.
    void Draw() {
        builder.Build(*scene, kWidth, kHeight, list);
        device->Draw(list);
        SDL_RenderFlush(renderer);
    }
};

void BM_BusyFrameSoftware1080x1920(benchmark::State& state) {
    BusyFrame frame;
    frame.Draw();
    frame.Draw();
    const long before = g_allocations.load();
    long frames = 0;
    for (auto _ : state) {
        frame.Draw();
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(g_allocations.load() - before) / static_cast<double>(std::max(1L, frames));
    const auto& s = frame.device->stats();
    state.counters["sprites"] = s.sprites;
    state.counters["culled"] = s.culled;
    state.counters["ui_images"] = s.images;
    state.counters["ui_texts"] = s.texts;
    state.counters["backdrop_bands"] = s.backdrop ? 1 : 0;
    state.counters["exact"] = s.exact;
    state.counters["scaled"] = s.scaled;
    state.counters["rotated"] = s.rotated;
    if (const char* path = std::getenv("HS_BENCH_FRAME")) {
        // Look at what was measured.
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        std::string error;
        if (frame.device->ReadPixels(pixels, w, h)) engine::sdl::WritePng(path, w, h, pixels.data(), error);
    }
}
BENCHMARK(BM_BusyFrameSoftware1080x1920)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same frame while the camera zooms: every world picture changes size each frame, so they are
// drawn scaled (SDL's slower blits) instead of from exact-size copies.
void BM_BusyFrameSoftwareZooming1080x1920(benchmark::State& state) {
    BusyFrame frame;
    engine::Camera* camera = engine::Camera::main(*frame.scene);
    const float size = camera->orthographicSize;
    int i = 0;
    for (auto _ : state) {
        camera->orthographicSize = size * (1.0f + 0.004f * static_cast<float>(i++ % 50));
        frame.Draw();
    }
    camera->orthographicSize = size;
}
BENCHMARK(BM_BusyFrameSoftwareZooming1080x1920)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
