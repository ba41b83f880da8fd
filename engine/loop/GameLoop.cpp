/*
 * Runs the game one frame at a time: the clock's delta goes first to an active overlay, which
 * takes the whole frame, and otherwise through input, scripts, tweens, routines and physics. Both
 * paths end in Draw, which rebuilds frame_ from the scene. Once quit_ is set, Frame returns false
 * without touching the clock.
 */
#include "engine/loop/GameLoop.h"

#include "engine/anim/Tween.h"
#include "engine/base/Application.h"
#include "engine/base/Time.h"
#include "engine/loop/FullScreenOverlay.h"
#include "engine/physics/Physics2D.h"
#include "engine/ui/UIEventSystem.h"

namespace engine {

bool GameLoop::Frame() {
    if (quit_) return false;
    Time& time = Time::Main();
    const double delta = clock_.NextDelta();
    // A full-screen ad or service screen is up: the game pauses, as an app under an ad does.
    if (FullScreenOverlay::RunPausedFrame(delta, touches_)) {
        Draw();
        if (afterFrame) afterFrame(afterFrameUser);
        return true;
    }
    time.Advance(delta);
    Input::Read(touches_, time.realtimeSinceStartup());
    UIEventSystem::Process(scene_, Input::touches());
    FullScreenOverlay::AdvanceAll(delta);  // the outside services' timers and callbacks
    scene_.RunPendingStarts();
    scene_.RunUpdates();
    TweenManager::Main().Update(time.deltaTime(), time.unscaledDeltaTime());
    scene_.RunRoutines();
    Physics2D::Step();
    Draw();
    if (afterFrame) afterFrame(afterFrameUser);
    scene_.EndFrame();
    // Reached on full frames only: a quit requested while an overlay is up waits until it closes.
    if (Application::quitRequested()) {
        Quit();
        return false;
    }
    return true;
}

void GameLoop::Draw() {
    if (!renderer_ || !renderer_->WantsFrame()) return;
    builder_.Build(scene_, Screen::width(), Screen::height(), frame_);
    renderer_->Draw(frame_);
}

void GameLoop::Quit() {
    if (quit_) return;
    // Set before the scene's quit steps, so a callback that calls Quit again returns at once.
    quit_ = true;
    scene_.Quit();
}

}  // namespace engine
