#include "app/sim/SimRunner.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/common/RunTrace.h"
#include "app/common/ScriptedInput.h"
#include "app/sim/ServiceSettings.h"
#include "platform/EngineState.h"
#include "backends/headless/FixedStepClock.h"
#include "backends/headless/RecordingUrlOpener.h"
#include "platform/FileStorePersistence.h"
#include "platform/GameLoop.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "scene/MainScene.h"

namespace hop::sim {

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
    engine::ResetEngineState(o.seed, o.width, o.height);

    engine::FileStorePersistence persistence(dir);
    // Until the hooks are in, so that a warning about an unreadable store still reaches the trace.
    auto logSink = engine::Log::SetSink([&trace](engine::LogLevel level, std::string_view text) {
        trace.Write("log", {{"level", engine::LogLevelName(level)}, {"text", text}});
    });
    engine::KeyValueStore store(persistence);
    for (auto& [k, v] : o.prefs) store.SetInt(k, v);
    for (auto& [k, v] : o.prefTexts) store.SetString(k, v);
    engine::KeyValueStore* previousStore = engine::KeyValueStore::SetMain(&store);
    engine::headless::RecordingUrlOpener urls;
    {
        // The ad and games services outlive the scene.
        SimServices services(o.services, o.seed, trace, dir);
        engine::Scene scene;
        hop::app::TraceHooks hooks(trace, store, scene, [&urls](std::string_view url) { return urls.Open(url); }, false);
        engine::headless::FixedStepClock clock(o.dt);
        hop::app::ScriptedTouchSource touches(o.inputs, scene);
        scene.Load(BuildMainScene);
        engine::GameLoop loop(scene, clock, &touches);
        const auto frames = static_cast<long long>(std::llround(o.seconds / o.dt));
        bool running = true;
        for (long long i = 0; i < frames && running; ++i) running = loop.Frame();
        // The snapshot is taken before the quit steps and written after them: it is the last line.
        nlohmann::json final = hop::app::FinalSnapshot(scene);
        loop.Quit();
        trace.Write("final", std::move(final));
    }
    engine::KeyValueStore::SetMain(previousStore);
    engine::Log::SetSink(logSink);
    if (temporary) {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    return 0;
}

}  // namespace hop::sim
