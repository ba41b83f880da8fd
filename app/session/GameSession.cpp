/*
 * Assembles one run of the game from a host's parts, steps it frame by frame and takes it apart
 * again. The constructor goes in layers, since later ones use earlier ones: log sink, store,
 * services, empty scene, trace hooks, first load and last the loop. Step runs one frame of that
 * loop under the audio lock and then checks whether the store still saves. The game reaches the
 * store and the services through process-wide main pointers, so the destructor unloads the scene
 * before it clears them.
 */
#include "app/session/GameSession.h"

#include "app/session/RunTrace.h"
#include "app/session/ServicesTrace.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSourceComponent.h"
#include "engine/base/Time.h"
#include "engine/services/AdService.h"
#include "engine/services/DailyClimb.h"
#include "engine/services/GamesService.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/scene/Art.h"
#include "game/scene/MainScene.h"
#include "game/ui/PauseMenu.h"

namespace hop::app {

namespace {

// A line at the very bottom of the screen, on a plate (it survives reloads): the stored progress
// could not be read (for the whole session), or progress is not being saved (while that lasts).
// Laid out as the interface is, below everything of every screen, so it never covers a button.
engine::GameObject& ShowProgressNotice(engine::Scene& scene, const char* says) {
    engine::GameObject& root = scene.CreateObject("ProgressNotice");
    auto& canvas = root.AddComponent<engine::Canvas>();
    canvas.referenceResolution = {1080, 1920};
    canvas.expand = true;
    canvas.sortingOrder = 20;
    engine::GameObject& line = scene.CreateObject("ProgressNoticeText", &root);
    auto& rect = line.AddComponent<engine::RectTransform>();
    // Anchor and pivot are both the bottom centre, so the box stands on its lower edge: from 6 to
    // 102 units above the bottom, 940 of the 1080 reference units wide.
    rect.SetAnchors({0.5f, 0}, {0.5f, 0});
    rect.pivot = {0.5f, 0};
    rect.sizeDelta = {940, 96};
    rect.SetAnchoredPosition({0, 6});
    auto& plate = line.AddComponent<engine::UIImage>();
    plate.sprite = art::Panel();
    plate.color = {0.114f, 0.165f, 0.22f, 0.9f};
    plate.raycastTarget = false;
    auto& text = line.AddComponent<engine::UIText>();
    text.text = says;
    text.fontSize = 38;  // two lines where one is too long
    text.color = {1, 0.92f, 0.7f, 1};
    text.raycastTarget = false;
    // Keeps the object across reloads, which is what lets ShowWhetherSaving hold a pointer to it.
    scene.DontDestroyOnLoad(root);
    return root;
}

}  // namespace

// Works on its own copy and sets just these four fields; the rest of the host's choices, such as
// the viewer, pass through.
engine::LocalAdSettings GameAdSettings(engine::LocalAdSettings s, uint64_t seed) {
    s.seed = seed;
    s.art = art::Character();  // the character with its face, as on the store page
    s.title = "Hopscale";
    s.line = "Hop higher, outrun the spikes!";
    return s;
}

GameSession::EarlyLog::EarlyLog(const SessionSetup& setup) {
    // Swapping in an empty sink is how the current one is obtained; both paths below install a
    // sink for the run again.
    engine::LogSink host = engine::Log::SetSink(nullptr);
    base = setup.log ? setup.log : host;
    if (!setup.trace) {
        engine::Log::SetSink(base);
        return;
    }
    Trace* trace = setup.trace;
    engine::LogSink echo = setup.echoLog ? base : engine::LogSink{};
    engine::Log::SetSink([trace, echo](engine::LogLevel level, std::string_view text) {
        trace->Write("log", {{"level", engine::LogLevelName(level)}, {"text", text}});
        if (echo) echo(level, text);
    });
}

// `state_` is declared first, so it reads `setup` before the next member moves from it; `log_`
// then has to read `setup_`.
GameSession::GameSession(const SessionParts& parts, SessionSetup setup)
    : state_(setup.seed, setup.width, setup.height),
      setup_(std::move(setup)),
      log_(setup_),
      store_(parts.store ? *parts.store : memoryStore_),
      audio_(parts.audio) {
    for (auto& [k, v] : setup_.prefs) store_.SetInt(k, v);
    for (auto& [k, v] : setup_.prefTexts) store_.SetString(k, v);
    engine::KeyValueStore::SetMain(&store_);

    // The services outlive the scene: it holds their ads and views until it unloads.
    if (setup_.trace) servicesTrace_ = std::make_unique<ServicesTrace>(*setup_.trace);
    if (setup_.ads) {
        ads_.emplace(*setup_.ads);
        if (servicesTrace_) ads_->SetObserver(servicesTrace_.get());
    }
    if (setup_.games) {
        games_.emplace(parts.gamesFile ? *parts.gamesFile : memoryGamesFile_, *setup_.games);
        if (servicesTrace_) games_->SetObserver(servicesTrace_.get());
    }
    // Built over the local service, so `games_` must exist first. If the settings or the HTTP
    // client are missing, the local service, if there is one, stays the main one.
    if (games_ && setup_.online && parts.http) {
        online_.emplace(*parts.http, *games_, parts.onlineAccount ? *parts.onlineAccount : memoryAccount_,
                        parts.outbox ? *parts.outbox : memoryOutbox_, *setup_.online);
        if (servicesTrace_) online_->SetObserver(servicesTrace_.get());
        if (setup_.onlineWarmUp > 0) online_->Prime(setup_.onlineWarmUp);
    }
    engine::AdService::SetMain(ads());
    engine::GamesService::SetMain(online_ ? static_cast<engine::GamesService*>(&*online_) : games());
    engine::DailyClimb::SetMain(online_ ? &*online_ : nullptr);

    scene_ = std::make_unique<engine::Scene>();
    // With `echoLog`, hooks chained on the early sink would trace each log line twice: once
    // themselves and once through the echo.
    if (setup_.trace) {
        // The trace's hooks chain on the run's own sink, not on the early one they replace.
        engine::Log::SetSink(log_.base);
        hooks_ = std::make_unique<TraceHooks>(*setup_.trace, store_, *scene_, parts.openUrl, setup_.echoLog);
    } else {
        engine::Application::SetUrlOpener(parts.openUrl);
    }
    // The scene exists but is not built, and `loop_` is still null: the callback must not use
    // loop(), Step, Quit or SetTouches.
    if (setup_.beforeLoad) setup_.beforeLoad(*this);
    engine::Scene::Builder build = setup_.build ? setup_.build : engine::Scene::Builder(BuildMainScene);
    // The capture moves the old builder out before the assignment, so the wrapper calls that
    // builder and not itself.
    if (setup_.beforeEachLoad)
        build = [this, build = std::move(build)](engine::Scene& scene) {
            setup_.beforeEachLoad(*this);
            build(scene);
        };
    scene_->Load(build);
    if (store_.loadStatus() == engine::LoadStatus::Unavailable) ShowProgressNotice(*scene_, kProgressNotice);
    ShowWhetherSaving();
    loop_ = std::make_unique<engine::GameLoop>(*scene_, *parts.clock, parts.touches, parts.renderer);
}

// The order matters: the loop and the hooks refer to the scene, so they go before it, and the
// scene goes before the services whose ads and views it holds. The online service is freed before
// the local one it was built over.
GameSession::~GameSession() {
    if (audioOpen_) audio_->Close();
    loop_.reset();
    hooks_.reset();
    scene_.reset();
    engine::GamesService::SetMain(nullptr);
    engine::DailyClimb::SetMain(nullptr);
    engine::AdService::SetMain(nullptr);
    online_.reset();
    games_.reset();
    ads_.reset();
    engine::KeyValueStore::SetMain(nullptr);
}

bool GameSession::Step() {
    if (audioOpen_) audio_->Lock();
    // The frame about to run. With look-aways {5, 5, 9} and a frame count of 4, `next` is 5: both
    // fives are played now and the 9 waits. The list must be ascending, as a larger entry holds
    // back those behind it.
    const uint64_t next = engine::Time::Main().frameCount() + 1;
    while (lookAways_ && nextLookAway_ < lookAways_->size() && (*lookAways_)[nextLookAway_] <= next) {
        ++nextLookAway_;
        LookAway();
    }
    const bool more = loop_->Frame();
    if (audioOpen_) audio_->Unlock();
    ++steps_;
    ShowWhetherSaving();
    return more;
}

// Acts only on a change. `unsavedShown_` starts false, so a run whose saves all succeed never
// creates the notice.
void GameSession::ShowWhetherSaving() {
    // The notice that progress could not be read stays; it says more.
    if (store_.loadStatus() == engine::LoadStatus::Unavailable) return;
    const bool failing = store_.savesFailing();
    if (failing == unsavedShown_) return;
    unsavedShown_ = failing;
    if (!unsavedNotice_) unsavedNotice_ = &ShowProgressNotice(*scene_, kUnsavedNotice);
    unsavedNotice_->SetActive(failing);
}

void GameSession::Quit() {
    if (audioOpen_) audio_->Lock();
    loop_->Quit();
    if (audioOpen_) audio_->Unlock();
}

// `audioOpen_` follows the result of Open: after a failure, frames run without the device's lock
// and the destructor does not close it.
bool GameSession::StartAudio(int sampleRate, int channels) {
    if (!audio_) return false;
    audioOpen_ = audio_->Open(engine::MainMixer(), sampleRate, channels);
    return audioOpen_;
}

void GameSession::SetTouches(engine::TouchSource* touches) { loop_->SetTouchSource(touches); }

bool GameSession::LookAway() { return PauseMenu::OnLookAway(*scene_); }

}  // namespace hop::app
