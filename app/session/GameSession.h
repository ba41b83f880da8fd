#pragma once
// One run of the game, the same for every host: the desktop game, the simulator, the browser page,
// the benchmarks and the test harnesses. A host gives the backend's parts and a few settings, then
// calls Step() once per frame it wants; everything else is here, with its lifetime:
//
//   engine state   reset at the start, every process-wide pointer put back at the end
//   store          on the host's persistence (or in memory), prefilled, installed as the main one
//   services       the local ad and games services, when asked for, installed as the main ones;
//                  with an HTTP client and online settings, the online games service over the
//                  local one, installed as the main games service instead
//   links          the host's URL opener behind Application::OpenURL
//   trace          when given: log lines, store writes, audio, events, slots, loads, ad and games
//                  activity (app/session/RunTrace.h)
//   scene, loop    the main scene (or another builder) and the engine's game loop
//
// Step() runs exactly one frame and never blocks, so a browser's animation-frame callback is one
// call of it. Built and destroyed on one thread; only one session at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/loop/GameLoop.h"
#include "engine/scene/Scene.h"
#include "engine/services/LocalAdService.h"
#include "engine/services/LocalGamesService.h"
#include "engine/services/OnlineGamesService.h"
#include "engine/state/EngineState.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStorePersistence.h"

namespace engine {
class AudioDevice;
class GameObject;
class FrameClock;
class HttpClient;
class RenderDevice;
class StorePersistence;
class TouchSource;
}  // namespace engine

namespace hop::app {

class Trace;
class TraceHooks;
class ServicesTrace;

// What a backend gives a session. Not owned: each must outlive the session.
struct SessionParts {
    engine::FrameClock* clock = nullptr;        // required: the real length of each frame
    engine::TouchSource* touches = nullptr;     // null: no touches (GameSession::SetTouches later)
    engine::RenderDevice* renderer = nullptr;   // null: nothing is drawn
    engine::AudioDevice* audio = nullptr;       // opened by StartAudio; its lock is held around frames
    engine::StorePersistence* store = nullptr;  // the player's progress; null: kept in memory
    engine::StorePersistence* gamesFile = nullptr;  // the games service's state; null: in memory
    engine::UrlOpener openUrl;                  // what opening a link does; empty: nothing opens
    // The online board (with SessionSetup::online): the transport, the player's account and the
    // outbox of runs. Null: in memory (account, outbox) or no online service (http).
    engine::HttpClient* http = nullptr;
    engine::StorePersistence* onlineAccount = nullptr;
    engine::StorePersistence* outbox = nullptr;
};

struct SessionSetup {
    uint64_t seed = 1;
    int width = 1080, height = 1920;  // screen size in pixels
    // Written to the store before anything sees it (neither traced nor observed).
    std::vector<std::pair<std::string, int>> prefs = {};
    std::vector<std::pair<std::string, std::string>> prefTexts = {};
    // The local services; none: the game runs without that service.
    std::optional<engine::LocalAdSettings> ads = {};
    std::optional<engine::LocalGamesSettings> games = {};
    // The online games service over the local one (needs `games` and SessionParts::http).
    std::optional<engine::OnlineGamesSettings> online = {};
    // Seconds the first scene load may wait for a first run ticket (OnlineGamesService::Prime);
    // 0: none (a host that cannot wait).
    double onlineWarmUp = 0;
    // The trace of the run, from before the store is read; log lines also reach the host's sink
    // when `echoLog`. Not owned.
    Trace* trace = nullptr;
    bool echoLog = false;
    // The log sink of the run (installed first); empty: the host's.
    engine::LogSink log = {};
    // Runs once the store, the services and the hooks are in place, before the scene is built
    // (observers, wall clock, store contents).
    std::function<void(class GameSession&)> beforeLoad = {};
    // Runs before every build of the scene, the first (after beforeLoad) and each reload.
    std::function<void(class GameSession&)> beforeEachLoad = {};
    // The scene; empty: the game's main scene.
    engine::Scene::Builder build = {};
};

// Shown on screen for the whole session when the stored progress could not be read (it is left
// as it was and not saved over).
inline constexpr const char* kProgressNotice = "Progress could not be read; it will not be overwritten";
// Shown in the same place for as long as progress cannot be saved (a full disk, a folder that
// cannot be written, a browser's storage switched off or full, a damaged file that could not be
// kept aside); it goes once a save succeeds.
inline constexpr const char* kUnsavedNotice = "Progress cannot be saved right now";

// The game's own look of the local ad service's overlays, and its seed.
engine::LocalAdSettings GameAdSettings(engine::LocalAdSettings settings, uint64_t seed);

class GameSession {
public:
    GameSession(const SessionParts& parts, SessionSetup setup);
    // Closes the audio device, unloads the scene (without the quit steps unless Quit() ran) and
    // puts every process-wide pointer back as it was.
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // One frame of the game; false once the game has quit (its quit steps have run).
    bool Step();
    // The application's quit steps, once; the scene is unloaded after them.
    void Quit();
    // Opens the audio device on the engine's mixer (after the scene is built, so the device only
    // ever sees the scene's sources). False when there is no device or it cannot open.
    bool StartAudio(int sampleRate, int channels);
    // A touch source that needs the scene is made after the session.
    void SetTouches(engine::TouchSource* touches);
    // The player looked away (the app hidden, minimised or out of focus): a run under way opens
    // its pause screen, so coming back finds it paused. True when it did.
    bool LookAway();
    // A replay's look-aways (frames, in order): each is played just before its frame, where the
    // recording host called LookAway. The frames must outlive the session.
    void PlayLookAways(const std::vector<uint64_t>* frames) { lookAways_ = frames; }

    engine::Scene& scene() { return *scene_; }
    engine::GameLoop& loop() { return *loop_; }
    engine::KeyValueStore& store() { return store_; }
    // Null when the setup asked for no such service.
    engine::LocalAdService* ads() { return ads_ ? &*ads_ : nullptr; }
    engine::LocalGamesService* games() { return games_ ? &*games_ : nullptr; }
    engine::OnlineGamesService* online() { return online_ ? &*online_ : nullptr; }
    uint64_t steps() const { return steps_; }

private:
    // Installs the run's log sink before anything else is made, so a store that cannot be read
    // is reported where the run's lines go.
    struct EarlyLog {
        explicit EarlyLog(const SessionSetup& setup);
        engine::LogSink base;  // the run's own sink, or the host's
    };

    engine::EngineStateScope state_;
    SessionSetup setup_;
    EarlyLog log_;
    engine::MemoryStorePersistence memoryStore_, memoryGamesFile_, memoryAccount_, memoryOutbox_;
    engine::KeyValueStore store_;
    std::unique_ptr<ServicesTrace> servicesTrace_;
    std::optional<engine::LocalAdService> ads_;
    std::optional<engine::LocalGamesService> games_;
    std::optional<engine::OnlineGamesService> online_;
    std::unique_ptr<engine::Scene> scene_;
    std::unique_ptr<TraceHooks> hooks_;
    std::unique_ptr<engine::GameLoop> loop_;
    engine::AudioDevice* audio_ = nullptr;
    bool audioOpen_ = false;
    // The notice that progress is not being saved: made the first time, then shown and hidden.
    engine::GameObject* unsavedNotice_ = nullptr;
    bool unsavedShown_ = false;
    void ShowWhetherSaving();
    uint64_t steps_ = 0;
    const std::vector<uint64_t>* lookAways_ = nullptr;
    size_t nextLookAway_ = 0;
};

}  // namespace hop::app
