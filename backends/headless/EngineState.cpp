/*
 * Resets the engine's shared state piece by piece, then applies the run's seed and screen size.
 * Call it before building a scene, since it also resets tweens, physics and touches already in
 * use.
 */
#include "backends/headless/EngineState.h"

#include "platform/AdService.h"
#include "platform/Application.h"
#include "platform/Input.h"
#include "platform/Physics2D.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "platform/Tween.h"
#include "platform/UIEventSystem.h"

namespace engine::headless {

void ResetEngineState(uint64_t seed, int width, int height) {
    Time::Main().Reset();
    TweenManager::Main().Reset();
    Physics2D::Reset();
    Input::Clear();
    UIEventSystem::Reset();
    Application::ResetQuit();
    FullScreenOverlay::ResetFrameGuard();
    Random::InitState(seed);
    Screen::SetSize(width, height);
}

}  // namespace engine::headless
