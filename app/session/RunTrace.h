#pragma once
// The trace of a run: one JSON object per line, each with the frame, the unscaled time since start
// and a kind (event, store, log, audio, url, scene, slot, final, and what an app adds). Shared by
// the simulator and the desktop game, so one tool reads both.
#include <nlohmann/json.hpp>
#include <ostream>
#include <vector>

#include "engine/base/Application.h"
#include "engine/base/Log.h"

namespace engine {
class KeyValueStore;
class Scene;
struct StoreObserver;
struct AudioObserver;
}  // namespace engine

namespace hop::app {

class Trace {
public:
    // Lines go to `out` when given, and are kept in memory when `keep` is true (tests).
    Trace(std::ostream* out, bool keep) : out_(out), keep_(keep) {}

    void Write(const char* kind, nlohmann::json fields);
    // Whether the lines go anywhere (without, a host need not hook the trace in at all).
    bool enabled() const { return out_ || keep_; }
    const std::vector<nlohmann::json>& lines() const { return lines_; }

private:
    std::ostream* out_;
    bool keep_;
    std::vector<nlohmann::json> lines_;
};

// While alive, sends every log line, store write and flush of `store`, audio call, event raise,
// laid slot and scene load of `scene` to `trace`; log lines also still reach the previous sink
// when `echoLog` is true. A link opened through Application::OpenURL is traced and then handed to
// `opener`. Everything is put back as it was on destruction. One at a time.
class TraceHooks {
public:
    TraceHooks(Trace& trace, engine::KeyValueStore& store, engine::Scene& scene, engine::UrlOpener opener, bool echoLog);
    ~TraceHooks();
    TraceHooks(const TraceHooks&) = delete;
    TraceHooks& operator=(const TraceHooks&) = delete;

private:
    engine::KeyValueStore& store_;
    engine::Scene& scene_;
    engine::LogSink previousLog_;
    engine::UrlOpener previousOpener_;
    engine::AudioObserver* previousAudio_ = nullptr;
    std::unique_ptr<engine::StoreObserver> storeObserver_;
    std::unique_ptr<engine::AudioObserver> audioObserver_;
};

// What the run ended with: counters, the character, camera, spikes, texts and buttons.
nlohmann::json FinalSnapshot(engine::Scene& scene);

}  // namespace hop::app
