#pragma once
// Game loop pattern: one call of Frame() is one frame of the game, in this fixed order:
//
//   0. overlay   while a full-screen overlay (an ad, a service screen) is up, only it runs: it
//                gets the touches and the frame is drawn as it stands; the game's clock stops
//   1. time      Time::Main().Advance(clock delta): game delta = unscaled × time scale, clamped
//   2. touches   Input::Read(touch source), then the UI's pointer routing, then the outside
//                services' timers and callbacks
//   3. starts    pending Start steps (components enabled since the last frame)
//   4. updates   Update of every active component, in creation order
//   5. tweens    the tween facility (game time and real time), with its callbacks
//   6. routines  routines and timed calls whose wait is over
//   7. triggers  trigger-enter detection
//   8. draw      the frame's draw list, built from the scene, to the render device (if any and
//                if it wants this frame)
//   9. between   deferred destructions, then a requested scene reload
//
// So: something started in an Update (step 4) and waiting one frame resumes in step 6 of the next
// frame; a tween started in step 4 advances first in step 5 of the same frame.
#include "engine/base/FrameClock.h"
#include "engine/input/Input.h"
#include "engine/loop/DrawListBuilder.h"
#include "engine/render/RenderDevice.h"
#include "engine/scene/Scene.h"

namespace engine {

class GameLoop {
public:
    GameLoop(Scene& scene, FrameClock& clock, TouchSource* touches = nullptr, RenderDevice* renderer = nullptr)
        : scene_(scene), clock_(clock), touches_(touches), renderer_(renderer) {}

    // Runs one frame; returns false once the application asked to quit (the quit steps have run).
    bool Frame();
    // Application quit: OnApplicationQuit everywhere, then the scene unloads.
    void Quit();
    // Draws the scene as it stands, outside a frame (a display faster than the game shows the
    // same state again). Does nothing without a render device or when it wants no frame.
    void Draw();

    // The touch source and render device can be swapped between frames (null: none).
    void SetTouchSource(TouchSource* touches) { touches_ = touches; }
    void SetRenderDevice(RenderDevice* renderer) { renderer_ = renderer; }

    // Called between steps 8 and 9 (the simulator samples state here).
    void (*afterFrame)(void* user) = nullptr;
    void* afterFrameUser = nullptr;

private:
    Scene& scene_;
    FrameClock& clock_;
    TouchSource* touches_;
    RenderDevice* renderer_;
    DrawListBuilder builder_;
    DrawList frame_;
    bool quit_ = false;
};

}  // namespace engine
