/*
 * Returns process-wide singletons to a known start and, through a scope object, gives the host its
 * own settings back afterwards. The scope's constructor captures first and resets last; its
 * destructor clears what the run left, then reinstalls what was captured. ClearRunState() is the
 * part both directions share.
 */
#include "engine/state/EngineState.h"

#include "engine/anim/Tween.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Random.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics2D.h"
#include "engine/services/AdService.h"
#include "engine/services/GamesService.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/UIEventSystem.h"

namespace engine {

namespace {

// What a run leaves in the engine's singletons that points into its scene.
void ClearRunState() {
    TweenManager::Main().Reset();
    Physics2D::Reset();
    Input::Clear();
    UIEventSystem::Reset();
    Application::ResetQuit();
}

}  // namespace

void ResetEngineState(uint64_t seed, int width, int height) {
    Time::Main().Reset();
    ClearRunState();
    FullScreenOverlay::ResetFrameGuard();
    Random::InitState(seed);
    Screen::SetSize(width, height);
}

// The opener, sink and observer are read by swapping in nullptr, as their setters return the
// previous value; the body then puts them back. Capturing must precede the reset: a host at
// 800x600 opening a 1080x1920 scope has 800 and 600 stored here and gets them back at the end.
EngineStateScope::EngineStateScope(uint64_t seed, int width, int height)
    : store_(KeyValueStore::Main()),
      ads_(AdService::Main()),
      games_(GamesService::Main()),
      opener_(Application::SetUrlOpener(nullptr)),
      log_(Log::SetSink(nullptr)),
      audio_(AudioSource::SetObserver(nullptr)),
      raise_(GetEventRaiseHook()),
      wallClock_(Time::Main().wallClock()),
      timeScale_(Time::Main().timeScale),
      width_(Screen::width()),
      height_(Screen::height()) {
    // The host's opener, sink and observer stay in place until the run installs its own.
    Application::SetUrlOpener(opener_);
    // Passes a copy, as log_ must keep its value for the destructor, which can move it out.
    Log::SetSink(log_);
    AudioSource::SetObserver(audio_);
    ResetEngineState(seed, width, height);
}

EngineStateScope::~EngineStateScope() {
    ClearRunState();
    FullScreenOverlay::ResetFrameGuard();
    Time& time = Time::Main();
    time.timeScale = timeScale_;
    time.SetWallClock(std::move(wallClock_));
    SetEventRaiseHook(raise_);
    AudioSource::SetObserver(audio_);
    Log::SetSink(std::move(log_));
    Application::SetUrlOpener(std::move(opener_));
    GamesService::SetMain(games_);
    AdService::SetMain(ads_);
    KeyValueStore::SetMain(store_);
    Screen::SetSize(width_, height_);
}

}  // namespace engine
