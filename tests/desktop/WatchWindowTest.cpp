// The desktop game's ghost and watching in the window (SDL's offscreen driver): the ghost of a
// recorded run is drawn beside the player; a run handed to the game is watched between two of
// the player's sessions, and the player's progress stays as it was.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/desktop/DesktopOptions.h"
#include "app/desktop/DesktopRunner.h"
#include "app/tools/DailyGhost.h"
#include "app/tools/WatchRun.h"
#include "engine/render/Renderers.h"
#include "engine/scene/Scene.h"
#include "engine/store/FileStorePersistence.h"
#include "engine/store/KeyValueStore.h"
#include "game/player/GhostCharacter.h"

namespace {

namespace fs = std::filesystem;

class WatchWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        fs::create_directories(HS_SCREENSHOT_DIR);
    }
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "hopscale-watch-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // A bot's 20 seconds, recorded by the simulator.
        run_ = dir_ + "/run.jsonl";
        const std::string cmd = std::string("'") + HS_SIM_EXECUTABLE + "'" + " --bot --seed 5 --seconds 20 --record " + run_;
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string Bytes() {
        std::ifstream f(run_, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    std::string dir_, run_;
};

TEST_F(WatchWindowTest, TheGhostIsInViewBesideThePlayerAsItPlays) {
    hop::desktop::DesktopOptions o;
    o.width = 540;
    o.height = 960;
    o.dataDir = dir_ + "/data";
    o.ghost = std::make_shared<hop::app::DailyGhost>();
    std::string error;
    ASSERT_TRUE(o.ghost->SetReplay(Bytes(), error)) << error;
    // The player climbs a little slower than the recorded bot, so the ghost stays in view ahead.
    o.bot.emplace();
    o.bot->rate = 2.6;
    o.screenshots.push_back({3.0, std::string(HS_SCREENSHOT_DIR) + "/ghost.png"});
    o.quitAt = 3.2;
    bool seen = false, visible = false;
    hop::desktop::RunHooks hooks;
    hooks.onScreenshot = [&](engine::Scene& scene, const hop::desktop::Screenshot&, const std::vector<uint32_t>&, int, int) {
        seen = true;
        auto* ghost = scene.FindFirstActive<hop::GhostCharacter>();
        const engine::Camera* camera = engine::Camera::main(scene);
        visible = ghost && ghost->visible() && camera && ghost->body && camera->Sees(ghost->body->bounds());
    };
    hop::desktop::RunReport report;
    ASSERT_EQ(hop::desktop::RunGame(o, hooks, report, error), 0) << error;
    EXPECT_TRUE(seen);
    EXPECT_TRUE(visible);
    EXPECT_EQ(report.seed, o.ghost->replay()->header.seed) << "the ghost's run is met on its own seed";
}

TEST_F(WatchWindowTest, ARunHandedInIsWatchedAndTheProgressStaysAsItWas) {
    hop::desktop::DesktopOptions o;
    o.width = 540;
    o.height = 960;
    o.dataDir = dir_ + "/data";
    o.prefs = {{"DIAMOND", 5}};
    o.screenshots.push_back({1.0, ""});  // the player's: asks for the run
    o.screenshots.push_back({1.5, std::string(HS_SCREENSHOT_DIR) + "/watching.png"});  // the run's
    o.quitAt = 3;  // in the watching: 3 s of it
    hop::app::WatchRequests* requests = nullptr;
    bool watched = false, askedFromPlay = false;
    hop::desktop::RunHooks hooks;
    hooks.onWatchRequests = [&](hop::app::WatchRequests& r) { requests = &r; };
    const std::string bytes = Bytes();
    hooks.onScreenshot = [&](engine::Scene& scene, const hop::desktop::Screenshot& shot, const std::vector<uint32_t>&, int,
                             int) {
        if (shot.t == 1.0) {
            askedFromPlay = scene.FindObject("WatchBar") == nullptr;
            std::string why;
            EXPECT_TRUE(requests && requests->Request(bytes, why)) << why;
        } else {
            watched = scene.FindObject("WatchBar") != nullptr;
        }
    };
    hop::desktop::RunReport report;
    std::string error;
    ASSERT_EQ(hop::desktop::RunGame(o, hooks, report, error), 0) << error;
    EXPECT_TRUE(askedFromPlay);
    EXPECT_TRUE(watched) << "the run was not watched";
    // Saved when the player's session was left, and not written by the watched run (whose own
    // store gained diamonds in memory).
    engine::FileStorePersistence files(*o.dataDir);
    engine::KeyValueStore kept(files);
    EXPECT_EQ(kept.GetInt("DIAMOND"), 5);
}

}  // namespace
