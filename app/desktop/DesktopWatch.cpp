/*
 * Plays a recorded run in the game's window through a loop of its own, while the game's normal
 * session waits. Each pass takes window events, asks the pacer how many fixed steps are due, runs
 * them and draws only the last, then serves the hook and due screenshots before presenting. Video,
 * render device, audio and touches are borrowed from the caller, so touches are cancelled on entry
 * and when the run ends. Two clocks are in play: the performance counter paces the steps, while
 * quit time and screenshots follow the run's own time.
 */
#include "app/desktop/DesktopWatch.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "app/tools/WatchRun.h"
#include "backends/sdl/FramePacer.h"
#include "app/desktop/Png.h"
#include "backends/sdl/SdlAudioDevice.h"
#include "backends/sdl/SdlRenderDevice.h"
#include "backends/sdl/SdlTouchSource.h"
#include "backends/sdl/SdlVideo.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"

namespace hop::desktop {

namespace {
constexpr double kStep = 1.0 / 60.0;
constexpr int kSampleRate = 44100;
}  // namespace

bool WatchInWindow(const WatchWindow& w, std::shared_ptr<const app::Replay> run, std::vector<Screenshot>& shots,
                   const RunHooks& hooks) {
    int pw = 1, ph = 1, qw = 1, qh = 1, aw = 1, ah = 1;
    w.video.PixelSize(pw, ph);
    w.video.PointSize(qw, qh);
    w.live.SetWindowSize(qw, qh, pw, ph);
    w.placePlayArea(pw, ph, aw, ah);
    w.live.CancelAll();
    app::SessionParts host;
    host.renderer = &w.device;
    host.audio = &w.audio;
    // The run is moved into the watch, so `run` is empty from here on. The watch is local and ends
    // before the borrowed renderer and audio do.
    app::WatchRun watch(host, aw, ah, w.live, std::move(run));
    w.warm(watch.session().scene());
    watch.session().StartAudio(kSampleRate, 2);

    engine::sdl::FramePacer pacer(kStep, 5);
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    // Read after the warm-up, so the time spent painting is not counted as elapsed and does not
    // cause a burst of steps.
    uint64_t last = SDL_GetPerformanceCounter();
    std::vector<uint32_t> pixels;
    bool watching = true, paused = false;
    while (watching) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) return false;
            if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)) {
                w.video.PixelSize(pw, ph);
                w.video.PointSize(qw, qh);
                w.live.SetWindowSize(qw, qh, pw, ph);
                w.placePlayArea(pw, ph, aw, ah);
                watch.SetHostSize(aw, ah);  // the run keeps its recorded screen
            } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                w.live.CancelAll();
            } else if (e.type == SDL_KEYDOWN && !e.key.repeat) {
                switch (e.key.keysym.sym) {
                    case SDLK_ESCAPE:
                    case SDLK_BACKSPACE: watch.Back(); break;
                    case SDLK_1: watch.SetSpeed(1); break;
                    case SDLK_2: watch.SetSpeed(2); break;
                    case SDLK_4: watch.SetSpeed(4); break;
                    case SDLK_F11: w.video.ToggleFullscreen(); break;
                    default: break;  // no hop keys: the run plays its own touches
                }
            } else {
                w.live.HandleEvent(e);
            }
        }
        // An unseen window does not count as hidden, else such a run would pause and never reach
        // its end.
        const bool hidden = (SDL_GetWindowFlags(w.video.window()) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0 &&
                            !w.video.unseen();
        if (hidden != paused) {
            paused = hidden;
            w.audio.Pause(paused);
            pacer.Reset();
        }
        if (paused) {
            // The null event leaves whatever arrives in the queue for the poll loop above.
            // Renewing `last` keeps hidden time out of the next elapsed value.
            SDL_WaitEventTimeout(nullptr, 100);
            last = SDL_GetPerformanceCounter();
            continue;
        }
        const uint64_t now = SDL_GetPerformanceCounter();
        const double elapsed = static_cast<double>(now - last) / frequency;
        last = now;
        // Unseen runs take one step per pass whatever the wall clock says.
        const int steps = w.video.unseen() ? 1 : pacer.Advance(elapsed);
        for (int i = 0; i < steps && watching; ++i) {
            w.device.SetDrawing(i == steps - 1);
            watching = watch.Step();
        }
        if (!watching) break;
        if (steps > 0 && hooks.onWatchFrame) hooks.onWatchFrame(watch);
        // The run's own clock, as the screenshots': under load the paced steps fall behind the
        // wall clock, and a quit by wall time would come before shots that are due.
        const double t = engine::Time::Main().realtimeSinceStartup();
        if (w.quitAt && t + 1e-9 >= *w.quitAt) return false;
        for (auto it = shots.begin(); it != shots.end();) {
            // The margin absorbs rounding: at t = 0.9999995 a shot set for 1.0 is already due.
            if (it->t > t + 1e-6) {
                ++it;
                continue;
            }
            w.device.textures().FinishPainting();
            w.device.SetDrawing(true);
            watch.session().loop().Draw();
            if (w.device.ReadPixels(pixels, pw, ph)) {
                if (hooks.onScreenshot) hooks.onScreenshot(watch.session().scene(), *it, pixels, pw, ph);
                std::string why;
                if (!it->file.empty() && !hop::app::WritePng(it->file, pw, ph, pixels.data(), why))
                    engine::Log::Warning("--screenshot: " + why);
            }
            // Removed even when reading or writing failed, so each shot is tried once.
            it = shots.erase(it);
        }
        if (steps == 0) {
            // At least 1 ms, so that the loop never spins: 0.0004 s left rounds down to 0 and
            // becomes 1, 0.0075 s gives 7.
            SDL_Delay(static_cast<Uint32>(std::max(1.0, std::floor(pacer.UntilNext() * 1000.0))));
            continue;
        }
        SDL_RenderPresent(w.video.renderer());
        if (!w.video.vsync() && !w.video.unseen()) {
            // Stepping, drawing and presenting since `last` already used part of the gap: 12 ms to
            // the next step less 5 ms of work leaves a 7 ms sleep.
            const double wait = pacer.UntilNext() - static_cast<double>(SDL_GetPerformanceCounter() - last) / frequency;
            if (wait > 0.001) SDL_Delay(static_cast<Uint32>(wait * 1000.0));
        }
    }
    w.live.CancelAll();
    return true;
}

}  // namespace hop::desktop
