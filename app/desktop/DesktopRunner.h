#pragma once
// The desktop game: the real main scene in an SDL window with sound, touches from the mouse,
// touch screen and keyboard, progress in the user's data folder. A library, so the screenshot
// test drives exactly what the player runs.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/desktop/DesktopOptions.h"

namespace engine {
class Scene;
}

namespace hop::app {
class WatchRequests;
class WatchRun;
}  // namespace hop::app

namespace hop::desktop {

struct RunHooks {
    // A screenshot's frame has been drawn (not yet shown): its pixels, 0xAARRGGBB from the top row.
    std::function<void(engine::Scene& scene, const Screenshot& shot, const std::vector<uint32_t>& argb, int width, int height)>
        onScreenshot;
    // The game's slot for runs to watch, once at start: a board (or a test) hands runs in there
    // and the game watches each between two of the player's sessions.
    std::function<void(app::WatchRequests& requests)> onWatchRequests;
    // After each frame of a watched run (its session's steps of that frame played).
    std::function<void(app::WatchRun& watch)> onWatchFrame;
    // Process start, for the time to the first frame (default: when RunGame is called).
    std::chrono::steady_clock::time_point started{};
};

struct RunReport {
    double firstFrameMs = -1;  // from `started` to the first frame shown
    uint64_t steps = 0;
    std::string videoDriver, renderer, dataDir;
    bool audio = false;
    uint64_t seed = 0;
};

// The data folder: `option` when given, else $XDG_DATA_HOME/hopscale (an absolute
// $XDG_DATA_HOME), else $HOME/.local/share/hopscale. Missing folders are created with owner-only
// permissions. False with `error` when it cannot be found or made.
bool PrepareDataDir(const std::optional<std::string>& option, std::string& dir, std::string& error);

// Runs until the window is closed (or --quit-at). Returns the exit status: 0 after a normal quit,
// 1 when there is no display or no data folder (`error` says why, ready to print).
int RunGame(const DesktopOptions& options, const RunHooks& hooks, RunReport& report, std::string& error);

}  // namespace hop::desktop
