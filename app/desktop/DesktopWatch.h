#pragma once
// Watching a recorded run in the desktop game's window (app/tools/WatchRun.h): its own loop of
// window events, paced frames and presents, until Back (the on-screen button, Escape or
// Backspace) or the window closes. Keys 1, 2 and 4 choose the speed too.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/desktop/DesktopOptions.h"
#include "app/desktop/DesktopRunner.h"
#include "app/tools/Replay.h"

namespace engine {
class Scene;
namespace sdl {
class SdlAudioDevice;
class SdlRenderDevice;
class SdlTouchSource;
class SdlVideo;
}  // namespace sdl
}  // namespace engine

namespace hop::desktop {

struct WatchWindow {
    engine::sdl::SdlVideo& video;
    engine::sdl::SdlRenderDevice& device;
    engine::sdl::SdlAudioDevice& audio;
    engine::sdl::SdlTouchSource& live;
    // Lays the portrait column out in a window of that many pixels; returns its size.
    std::function<void(int width, int height, int& areaWidth, int& areaHeight)> placePlayArea;
    // Paints what the scene shows before its first frame.
    std::function<void(engine::Scene&)> warm;
    // --quit-at, in seconds of the watched run's own time: the game then quits as if the window
    // closed.
    std::optional<double> quitAt;
};

// Plays the run; false when the window was closed meanwhile (or the quit time came). Screenshots due by the run's own
// time are taken (and removed from `shots`).
bool WatchInWindow(const WatchWindow& window, std::shared_ptr<const app::Replay> run, std::vector<Screenshot>& shots,
                   const RunHooks& hooks);

}  // namespace hop::desktop
