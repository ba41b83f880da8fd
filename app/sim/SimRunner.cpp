#include "app/sim/SimRunner.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "app/common/GameSession.h"
#include "app/common/RunTrace.h"
#include "app/common/ScriptedInput.h"
#include "backends/headless/FixedStepClock.h"
#include "backends/headless/RecordingUrlOpener.h"
#include "platform/FileStorePersistence.h"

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
    {
        engine::FileStorePersistence persistence(dir), gamesFile(dir, "games.json");
        engine::headless::FixedStepClock clock(o.dt);
        engine::headless::RecordingUrlOpener urls;
        app::SessionParts parts;
        parts.clock = &clock;
        parts.store = &persistence;
        parts.gamesFile = &gamesFile;
        parts.openUrl = [&urls](std::string_view url) { return urls.Open(url); };
        app::SessionSetup setup;
        setup.seed = o.seed;
        setup.width = o.width;
        setup.height = o.height;
        setup.prefs = o.prefs;
        setup.prefTexts = o.prefTexts;
        setup.ads = app::GameAdSettings(o.services.ads, o.seed);
        setup.games = o.services.games;
        setup.trace = &trace;
        app::GameSession session(parts, std::move(setup));
        app::ScriptedTouchSource touches(o.inputs, session.scene());
        session.SetTouches(&touches);
        const auto frames = static_cast<long long>(std::llround(o.seconds / o.dt));
        bool running = true;
        for (long long i = 0; i < frames && running; ++i) running = session.Step();
        // The snapshot is taken before the quit steps and written after them: it is the last line.
        nlohmann::json final = app::FinalSnapshot(session.scene());
        session.Quit();
        trace.Write("final", std::move(final));
    }
    if (temporary) {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    return 0;
}

}  // namespace hop::sim
