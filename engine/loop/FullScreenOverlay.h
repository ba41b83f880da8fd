#pragma once
// The hook through which a screen of an outside service that covers the whole display (a
// full-screen ad, the games service's leaderboard) takes over the game loop while it is up. The
// frame knows only this interface; the services implement it (engine/services/).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/base/Time.h"
#include "engine/input/Input.h"

namespace engine {

class DrawList;

// A service screen that can cover the whole display: while Active(), it is drawn above the game,
// every touch goes to it and the game's frames pause (real time runs on, game time stands still,
// no component, tween or routine runs), as when a phone puts another screen in front of the game.
// Services register themselves for as long as they exist.
//
// The game loop drives them once per frame:
//
//   const double delta = clock_.NextDelta();
//   if (FullScreenOverlay::RunPausedFrame(delta, touches_)) {  // only the overlay runs
//       draw the frame (the game as it stands, the overlay above it); return true;
//   }
//   time.Advance(delta); Input::Read(...); UIEventSystem::Process(...);
//   FullScreenOverlay::AdvanceAll(delta);  // the services' timers and callbacks
//   starts, updates, tweens, routines, triggers, draw, end of frame
class FullScreenOverlay {
public:
    FullScreenOverlay() = default;
    FullScreenOverlay(const FullScreenOverlay&) = delete;
    FullScreenOverlay& operator=(const FullScreenOverlay&) = delete;
    virtual ~FullScreenOverlay() { Unregister(this); }

    // Covers the game now.
    virtual bool Active() const = 0;
    // The touches of a frame in which it is active (pixels, bottom-left origin).
    virtual void HandleTouches(const std::vector<Touch>& touches) = 0;
    // Called once per frame, active or not, with the real seconds since the previous frame: the
    // service's timers run and its events are reported from here.
    virtual void Advance(double realDelta) = 0;
    // Appends what the service shows now (a banner, its screen), active or not, as Overlay items
    // laid out for the list's target. Called for every drawn frame, after the game's items.
    virtual void AppendDrawItems(DrawList& out) const { (void)out; }

    static void Register(FullScreenOverlay* overlay) {
        auto& list = Registry().overlays;
        if (overlay && std::find(list.begin(), list.end(), overlay) == list.end()) list.push_back(overlay);
    }
    static void Unregister(FullScreenOverlay* overlay) {
        auto& list = Registry().overlays;
        list.erase(std::remove(list.begin(), list.end(), overlay), list.end());
    }
    static bool AnyActive() {
        for (FullScreenOverlay* o : Registry().overlays)
            if (o->Active()) return true;
        return false;
    }
    // Advances every registered service. Only the first call of an engine frame (Time's frame
    // count) does anything, so a caller that pumps the services itself and a game loop that does
    // it too never run them twice in one frame.
    static void AdvanceAll(double realDelta) {
        State& state = Registry();
        const uint64_t frame = Time::Main().frameCount();
        if (state.advanced && state.lastFrame == frame) return;
        state.advanced = true;
        state.lastFrame = frame;
        // A service may register or go away while the others advance: walk a copy, kept in a
        // buffer of its own so that a frame allocates nothing.
        state.snapshot.assign(state.overlays.begin(), state.overlays.end());
        for (FullScreenOverlay* o : state.snapshot)
            if (IsRegistered(o)) o->Advance(realDelta);
    }
    // Forgets which frame the services last advanced in (after Time::Main().Reset(), whose frame
    // count starts again).
    static void ResetFrameGuard() { Registry().advanced = false; }
    // Every registered service's items, in the order they registered (the last one on top).
    static void DrawAll(DrawList& out) {
        for (const FullScreenOverlay* o : Registry().overlays) o->AppendDrawItems(out);
    }
    // The touches go to the active overlay registered last (the one on top).
    static void RouteTouches(const std::vector<Touch>& touches) {
        const auto& list = Registry().overlays;
        for (size_t i = list.size(); i-- > 0;) {
            if (list[i]->Active()) {
                list[i]->HandleTouches(touches);
                return;
            }
        }
    }
    // When an overlay is active: runs the paused frame (clock, touches to the overlay, services)
    // and returns true; the caller then only draws. Otherwise returns false and does nothing.
    static bool RunPausedFrame(double realDelta, TouchSource* touches) {
        if (!AnyActive()) return false;
        Time& time = Time::Main();
        const float scale = time.timeScale;
        time.timeScale = 0;  // real time runs on, game time stands still
        time.Advance(realDelta);
        time.timeScale = scale;
        Input::Read(touches, time.realtimeSinceStartup());
        AdvanceAll(realDelta);
        RouteTouches(Input::touches());
        Input::Clear();  // the game never sees the overlay's touches
        return true;
    }

private:
    struct State {
        std::vector<FullScreenOverlay*> overlays;
        std::vector<FullScreenOverlay*> snapshot;
        uint64_t lastFrame = 0;
        bool advanced = false;
    };
    static State& Registry() {
        static State state;
        return state;
    }
    static bool IsRegistered(const FullScreenOverlay* o) {
        const auto& list = Registry().overlays;
        return std::find(list.begin(), list.end(), o) != list.end();
    }
};

}  // namespace engine
