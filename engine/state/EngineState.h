#pragma once
// The engine's process-wide state: the clock, tweens, physics, touches, the UI pointer, the quit
// request, the services' frame guard, the random generator and the screen size, and the pointers a
// host installs (the main store, ad and games services, the URL opener, the log sink, the audio and
// event observers, the wall clock).
//
// Several runs share one process (tests, the simulator, benchmarks, a screenshot test that starts
// the game several times), so each run begins alike and leaves nothing of its own behind:
//
//   {
//       engine::EngineStateScope state(seed, width, height);  // everything back to its start
//       ... store, services, scene, loop ...
//   }  // state as it was before the scope: the host's pointers, nothing of the run's
#include <cstdint>
#include <functional>

#include "engine/base/Application.h"
#include "engine/base/Event.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"

namespace engine {

class AdService;
struct AudioObserver;
class GamesService;
class KeyValueStore;

// Puts the simulation state back to its start: clock, tweens, physics, touches, UI pointer, quit
// request, the services' frame guard, random seed and screen size. Installed pointers are kept.
void ResetEngineState(uint64_t seed, int width = 1080, int height = 1920);

// Resets the engine state on construction and, on destruction, clears what the run left (tweens,
// colliders, touches, UI pointer, quit request) and puts back every installed pointer, the time
// scale and the screen size as they were. Scopes nest; destroy them in reverse order.
class EngineStateScope {
public:
    explicit EngineStateScope(uint64_t seed, int width = 1080, int height = 1920);
    ~EngineStateScope();
    EngineStateScope(const EngineStateScope&) = delete;
    EngineStateScope& operator=(const EngineStateScope&) = delete;

private:
    KeyValueStore* store_;
    AdService* ads_;
    GamesService* games_;
    UrlOpener opener_;
    LogSink log_;
    AudioObserver* audio_;
    EventRaiseHook raise_;
    std::function<LocalDateTime()> wallClock_;
    float timeScale_;
    int width_, height_;
};

}  // namespace engine
