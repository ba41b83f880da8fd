// game-work: the game's own work per frame while a bot plays (one session step: touches, the
// components' updates, tweens, routines, physics, the UI and the draw list; no rasterising), the
// same program built natively and for the browser, so the two can be set side by side
// (web/tests/figures.mjs). Prints one JSON line.
//   game-work [FRAMES] [SEED]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/session/GameSession.h"
#include "engine/base/FixedStepClock.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderDevice.h"
#include "testing/PlayingBot.h"

namespace {

// Takes each frame's draw list and draws nothing: the list is built as on every backend.
class NoRaster final : public engine::RenderDevice {
public:
    void Draw(const engine::DrawList& frame) override { items += frame.size(); }
    size_t items = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 3000;
    const unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 3;
    if (frames <= 0) {
        std::fprintf(stderr, "game-work: FRAMES must be a positive number\n");
        return 2;
    }
    engine::FixedStepClock clock(1.0 / 60);
    NoRaster raster;
    hop::app::SessionParts parts;
    parts.clock = &clock;
    parts.renderer = &raster;
    hop::app::SessionSetup setup;
    setup.seed = seed;
    setup.width = 1170;
    setup.height = 2532;
    setup.log = [](engine::LogLevel, std::string_view) {};
    hop::app::GameSession session(parts, std::move(setup));
    hop::test::PlayingBot bot(session.scene());
    session.SetTouches(&bot);
    for (int i = 0; i < 120; ++i) session.Step();  // past the opening wipe, caches warm
    const auto t0 = std::chrono::steady_clock::now();
    for (long i = 0; i < frames; ++i) session.Step();
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    std::printf("{\"frames\":%ld,\"ns_per_frame\":%.0f,\"items_per_frame\":%.1f}\n", frames, ns / static_cast<double>(frames),
                static_cast<double>(raster.items) / static_cast<double>(frames + 120));
    return 0;
}
