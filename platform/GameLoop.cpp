/*
 * Runs one frame in a fixed order: clock, input, UI events, starts, updates, tweens, routines,
 * physics, then drawing. Once quit_ is set, a frame does nothing and returns false.
 */
#include "platform/GameLoop.h"

#include "platform/Application.h"
#include "platform/Physics2D.h"
#include "platform/Time.h"
#include "platform/Tween.h"
#include "platform/UIEventSystem.h"

namespace engine {

bool GameLoop::Frame() {
    if (quit_) return false;
    Time& time = Time::Main();
    time.Advance(clock_.NextDelta());
    Input::Read(touches_, time.realtimeSinceStartup());
    UIEventSystem::Process(scene_, Input::touches());
    scene_.RunPendingStarts();
    scene_.RunUpdates();
    TweenManager::Main().Update(time.deltaTime(), time.unscaledDeltaTime());
    scene_.RunRoutines();
    Physics2D::Step();
    if (renderer_) renderer_->Draw(scene_);
    if (afterFrame) afterFrame(afterFrameUser);
    scene_.EndFrame();
    // Checked last, so the frame in which quitting is requested is still drawn and ended.
    if (Application::quitRequested()) {
        Quit();
        return false;
    }
    return true;
}

void GameLoop::Quit() {
    // Keeps scene_.Quit() to a single call, however often quitting is asked for.
    if (quit_) return;
    quit_ = true;
    scene_.Quit();
}

}  // namespace engine
