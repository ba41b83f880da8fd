/*
 * Turns what happens during a run into JSON lines, and its end state into one JSON object. While a
 * TraceHooks lives, it sits on the log, store, audio, link, event, slot and scene-load hooks; each
 * packs its arguments as JSON fields and hands them to Trace::Write, which adds frame, time and
 * kind. The hooks find their Trace through one file-wide pointer, so only one TraceHooks may live
 * at a time. FinalSnapshot stands apart: it reads the scene and returns the values without writing
 * them.
 */
#include "app/session/RunTrace.h"

#include "engine/audio/AudioSource.h"
#include "engine/base/Event.h"
#include "engine/base/Time.h"
#include "engine/render/Renderers.h"
#include "engine/scene/Scene.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UIText.h"
#include "game/player/PlayerManager.h"
#include "game/run/GameManager.h"
#include "game/world/ContinuousMove.h"

namespace hop::app {

namespace {

using nlohmann::json;

// Set for the lifetime of a TraceHooks. The hooks use it without a null check, so none may stay
// installed once it is cleared.
Trace* g_trace = nullptr;

struct StoreTrace : engine::StoreObserver {
    void OnStoreWrite(std::string_view op, std::string_view key, const engine::StoreValue* value) override {
        // Stays JSON null when the write carries no value, so the line still has its "value"
        // field.
        json v = nullptr;
        if (value) {
            if (auto* i = std::get_if<int>(value)) v = *i;
            else v = std::get<std::string>(*value);
        }
        g_trace->Write("store", {{"op", op}, {"key", key}, {"value", v}});
    }
};

struct AudioTrace : engine::AudioObserver {
    void OnAudio(std::string_view op, const engine::AudioSource& source, const engine::AudioClip* clip,
                 float volume) override {
        // Two cases get names of their own. A "play" of the source "music" at time 0 and not
        // paused becomes "play_music"; the same source resumed at 12.5 s stays "play".
        std::string name(op);
        if (op == "play_oneshot") name = "play_fx";
        // The music source starting from its beginning is a new piece of music; a resume is not,
        // even where nothing has been mixed yet (the simulator).
        else if (op == "play" && source.name() == "music" && !source.isPaused() && source.time() == 0) name = "play_music";
        g_trace->Write("audio", {{"op", name}, {"source", source.name()}, {"clip", clip ? json(clip->name()) : json(nullptr)},
                                 {"volume", volume}});
    }
};

void TraceEvent(const char* name, const engine::EventArg* args, int count) {
    json a = json::array();
    // Arguments keep their number type: an int 3 and a float 1.5 give [3,1.5], and a count of 0
    // gives an empty array.
    for (int i = 0; i < count; ++i) a.push_back(args[i].isFloat ? json(args[i].f) : json(args[i].i));
    g_trace->Write("event", {{"name", name}, {"args", a}});
}

void TraceSlot(const SlotLaid& s) {
    g_trace->Write("slot", {{"index", s.index}, {"platform", s.platform}, {"diamond", s.diamond}, {"best", s.best},
                            {"last", s.last}, {"x", s.position.x}, {"y", s.position.y}});
}

}  // namespace

void Trace::Write(const char* kind, json fields) {
    const engine::Time& time = engine::Time::Main();
    json line = {{"frame", time.frameCount()}, {"t", time.realtimeSinceStartup()}, {"kind", kind}};
    // Merged after the common fields, so a field named "frame", "t" or "kind" would replace the
    // common one.
    for (auto& [k, v] : fields.items()) line[k] = std::move(v);
    // dump() without an indent escapes line breaks inside texts, which keeps each object on one
    // line.
    if (out_) *out_ << line.dump() << '\n';
    if (keep_) lines_.push_back(std::move(line));
}

TraceHooks::TraceHooks(Trace& trace, engine::KeyValueStore& store, engine::Scene& scene, engine::UrlOpener opener,
                       bool echoLog)
    : store_(store), scene_(scene), storeObserver_(std::make_unique<StoreTrace>()),
      audioObserver_(std::make_unique<AudioTrace>()) {
    g_trace = &trace;
    // The previous sink is copied into the echo, not moved, because the destructor still has to
    // put it back.
    previousLog_ = engine::Log::SetSink(nullptr);
    engine::LogSink echo = echoLog ? previousLog_ : engine::LogSink{};
    engine::Log::SetSink([echo](engine::LogLevel level, std::string_view text) {
        g_trace->Write("log", {{"level", engine::LogLevelName(level)}, {"text", text}});
        if (echo) echo(level, text);
    });
    store_.SetObserver(storeObserver_.get());
    previousAudio_ = engine::AudioSource::SetObserver(audioObserver_.get());
    // A link is traced before it is opened, so the line appears even when opening fails; with no
    // opener the result is false.
    previousOpener_ = engine::Application::SetUrlOpener([opener = std::move(opener)](std::string_view url) {
        g_trace->Write("url", {{"url", url}});
        return opener ? opener(url) : false;
    });
    engine::SetEventRaiseHook(TraceEvent);
    GameManager::slotObserver = TraceSlot;
    scene_.onLoaded = [](engine::Scene&) { g_trace->Write("scene", {{"op", "load"}}); };
}

// Undoes the constructor's steps in reverse, so the store and the scene must still be alive.
// `g_trace` is cleared last because an installed hook would dereference it. The two observers are
// freed after this body, once they are detached.
TraceHooks::~TraceHooks() {
    scene_.onLoaded = nullptr;
    GameManager::slotObserver = nullptr;
    engine::SetEventRaiseHook(nullptr);
    engine::Application::SetUrlOpener(std::move(previousOpener_));
    engine::AudioSource::SetObserver(previousAudio_);
    store_.SetObserver(nullptr);
    engine::Log::SetSink(std::move(previousLog_));
    g_trace = nullptr;
}

// Keys of a component that is not found are left out, so a reader must expect gaps; "texts" and
// "buttons" are present even when empty.
json FinalSnapshot(engine::Scene& scene) {
    json f = json::object();
    if (auto* gm = scene.FindFirstActive<GameManager>()) {
        f["points"] = gm->GetPoint();
        f["best"] = gm->GestBestScore();
        f["last"] = gm->GestLastScore();
        f["lives"] = gm->GetLife();
        auto* store = engine::KeyValueStore::Main();
        f["diamonds"] = store ? store->GetInt("DIAMOND", 0) : 0;
        f["active_platforms"] = gm->GetCount();
        f["countSpawn"] = gm->countSpawn;
    }
    if (auto* pm = scene.FindFirstActive<PlayerManager>()) {
        engine::Vec3 p = pm->transform().position();
        f["player"] = {p.x, p.y};
        f["isGameOver"] = pm->isGameOver;
        f["face"] = static_cast<int>(pm->state());
    }
    if (auto* cam = engine::Camera::main(scene)) {
        engine::Vec3 p = cam->transform().position();
        f["camera"] = {p.x, p.y, cam->orthographicSize};
        engine::Color c = cam->backgroundColor;
        f["background"] = {c.r, c.g, c.b, c.a};
    }
    if (auto* spikes = scene.FindFirstActive<ContinuousMove>()) {
        engine::Vec3 p = spikes->transform().position();
        f["spikes"] = {p.x, p.y};
    }
    json texts = json::object(), buttons = json::object();
    std::vector<engine::UIText*> ts;
    scene.FindAll(ts);
    // Both maps are keyed by object name, so of two objects with the same name the one found later
    // wins. Disabled texts are skipped, while buttons are listed with their state.
    for (auto* t : ts)
        if (t->enabled()) texts[t->gameObject().name] = t->text;
    std::vector<engine::Button*> bs;
    scene.FindAll(bs);
    for (auto* b : bs)
        buttons[b->gameObject().name] = {{"interactable", b->IsInteractable()},
                                         {"alpha", engine::CanvasGroup::EffectiveAlpha(b->gameObject())}};
    f["texts"] = texts;
    f["buttons"] = buttons;
    return f;
}

}  // namespace hop::app
