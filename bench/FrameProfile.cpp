// Per-frame figures of the real game scene played by the bot: the game's own work in each frame
// (no drawing), its allocations, and the frames that reload the scene after a game over.
//
//   frame_profile [--store memory|file] [--frames N] [--reloads K] [--draw] [--callgrind] [--ghost REPLAY]
//
// Prints, for steady play and for each kind of frame (with a touch, with a diamond pickup, the
// reload, the frame after it), the count, median, p90, p99 and max time in microseconds and the
// allocations. The file store runs as the desktop game runs it: its saves go through the store's
// writer thread, so a flush only hands a copy of the document over. With --callgrind (run under `valgrind --tool=callgrind --collect-atstart=no`) each
// frame is collected on its own and dumped with a description naming its kind; summarise the
// dumps with bench/callgrind_frames.py. With --ghost the play has the daily climb's ghost of that
// recorded run (its path made first, and the time that took printed). With --draw every frame's
// draw list is built, as every host that shows the game builds it, and handed to a device that
// draws nothing.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <valgrind/callgrind.h>

#include "app/session/GameSession.h"
#include "app/tools/DailyGhost.h"
#include "engine/anim/Tween.h"
#include "engine/base/FixedStepClock.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/loop/GameLoop.h"
#include "engine/render/RenderDevice.h"
#include "engine/scene/Scene.h"
#include "engine/store/FileStorePersistence.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStorePersistence.h"
#include "engine/store/StoreWriter.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/player/PlayerManager.h"
#include "game/run/GameManager.h"
#include "game/scene/MainScene.h"
#include "testing/CountingAllocator.h"
#include "testing/PlayingBot.h"

namespace {

using namespace engine;
using Bot = hop::test::PlayingBot;
namespace fs = std::filesystem;

struct Options {
    bool fileStore = false;
    int frames = 60 * 60;
    int reloads = 50;
    bool callgrind = false;
    std::string ghost;  // a replay file: its run as the ghost
    bool draw = false;
};

// Takes the frame's list and draws nothing: the cost of building it is the game's.
class ListOnlyDevice final : public RenderDevice {
public:
    void Draw(const DrawList& frame) override { items_ += frame.items().size(); }
    size_t items() const { return items_; }

private:
    size_t items_ = 0;
};

// The bot's touches, or a click on a UI object by name (down this frame, up the next).
class Player : public TouchSource {
public:
    explicit Player(Scene& scene) : scene_(scene) { Rebind(); }
    void Rebind() { bot_ = std::make_unique<Bot>(scene_); }
    Bot& bot() { return *bot_; }

    void Click(const char* name) { clickName_ = name; }
    void Poll(double now, std::vector<Touch>& out) override {
        if (clickDown_) {
            out.push_back({kClickFinger, clickAt_, TouchPhase::Ended});
            clickDown_ = false;
            return;
        }
        if (clickName_) {
            if (GameObject* o = scene_.FindObject(clickName_)) {
                clickAt_ = RectTransform::ScreenRectOf(*o).center();
                out.push_back({kClickFinger, clickAt_, TouchPhase::Began});
                clickDown_ = true;
            }
            clickName_ = nullptr;
            return;
        }
        bot_->Poll(now, out);
    }

private:
    static constexpr int kClickFinger = 1000;
    Scene& scene_;
    std::unique_ptr<Bot> bot_;
    const char* clickName_ = nullptr;
    bool clickDown_ = false;
    Vec2 clickAt_{};
};

struct Sample {
    double micros;
    long long allocations;
};

struct Series {
    const char* name;
    std::vector<Sample> samples;
    void Print() const {
        if (samples.empty()) {
            std::printf("%-14s %7d\n", name, 0);
            return;
        }
        std::vector<double> t;
        long long allocs = 0, maxAllocs = 0;
        for (const Sample& s : samples) {
            t.push_back(s.micros);
            allocs += s.allocations;
            maxAllocs = std::max(maxAllocs, s.allocations);
        }
        std::sort(t.begin(), t.end());
        auto at = [&](double q) { return t[std::min(t.size() - 1, static_cast<size_t>(q * static_cast<double>(t.size())))]; };
        std::printf("%-14s %7zu %9.2f %9.2f %9.2f %9.2f %11.1f %9lld\n", name, t.size(), at(0.5), at(0.9), at(0.99),
                    t.back(), static_cast<double>(allocs) / static_cast<double>(samples.size()), maxAllocs);
    }
};

enum Kind { kSteady, kTouch, kDiamond, kReload, kAfterReload, kKinds };
const char* const kKindNames[kKinds] = {"steady", "touch", "diamond", "reload", "after-reload"};

class Profile {
public:
    Profile(Scene& scene, GameLoop& loop, const Options& o) : scene_(scene), loop_(loop), options_(o) {
        for (int k = 0; k < kKinds; ++k) series_[k].name = kKindNames[k];
    }

    // One frame, timed and counted; returns its kind.
    Kind Frame(hop::GameManager* gm) {
        const int diamondsBefore = gm ? gm->diamond() : 0;
        const int loadsBefore = scene_.loadCount();
        const bool afterReload = justReloaded_;
        const long long allocsBefore = test::AllocationCount();
        if (options_.callgrind) CALLGRIND_TOGGLE_COLLECT;
        const auto start = std::chrono::steady_clock::now();
        loop_.Frame();
        const auto end = std::chrono::steady_clock::now();
        if (options_.callgrind) CALLGRIND_TOGGLE_COLLECT;
        const long long allocs = test::AllocationCount() - allocsBefore;
        Kind kind = kSteady;
        justReloaded_ = scene_.loadCount() != loadsBefore;
        if (justReloaded_) kind = kReload;
        else if (afterReload) kind = kAfterReload;
        else if (!Input::touches().empty() && Input::touches().front().phase == TouchPhase::Began) kind = kTouch;
        else if (gm && gm->diamond() != diamondsBefore) kind = kDiamond;
        const double micros = std::chrono::duration<double, std::micro>(end - start).count();
        series_[kind].samples.push_back({micros, allocs});
        if (kind != kReload && kind != kAfterReload) all_.samples.push_back({micros, allocs});
        if (options_.callgrind) {
            char desc[64];
            std::snprintf(desc, sizeof desc, "frame %d %s", frameNumber_, kKindNames[kind]);
            CALLGRIND_DUMP_STATS_AT(desc);
        }
        ++frameNumber_;
        return kind;
    }

    void Print() const {
        std::printf("%-14s %7s %9s %9s %9s %9s %11s %9s\n", "frames", "count", "median", "p90", "p99", "max",
                    "allocs/fr", "max alloc");
        all_.Print();
        for (const Series& s : series_) s.Print();
    }

private:
    Scene& scene_;
    GameLoop& loop_;
    const Options& options_;
    Series series_[kKinds];
    Series all_{"all play", {}};
    bool justReloaded_ = false;
    int frameNumber_ = 0;
};

int Run(const Options& options) {
    std::string dir;
    std::unique_ptr<StorePersistence> target;
    std::unique_ptr<StoreWriter> writer;
    StorePersistence* persistence = nullptr;
    if (options.fileStore) {
        std::string pattern = (fs::temp_directory_path() / "hs-profile-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            return 1;
        }
        dir = pattern;
        target = std::make_unique<FileStorePersistence>(dir);
        writer = std::make_unique<StoreWriter>(*target);
        persistence = writer.get();
    } else {
        target = std::make_unique<MemoryStorePersistence>();
        persistence = target.get();
    }
    {
        engine::FixedStepClock clock(1.0 / 60);
        hop::app::SessionParts parts;
        parts.clock = &clock;
        parts.store = persistence;
        ListOnlyDevice device;
        if (options.draw) parts.renderer = &device;
        hop::app::SessionSetup setup;
        setup.seed = 42;
        setup.log = [](LogLevel, std::string_view) {};
        setup.prefs = {{"LIFE", 1000000}};
        hop::app::DailyGhost ghost;
        if (!options.ghost.empty()) {
            hop::app::Replay replay;
            std::string error;
            if (!hop::app::LoadReplay(options.ghost, replay, error) || !ghost.SetReplay(std::move(replay), error)) {
                std::fprintf(stderr, "--ghost: %s\n", error.c_str());
                return 2;
            }
            // Twice: the first time in the process also paints the art and makes the sounds.
            for (const char* when : {"first", "again"}) {
                hop::app::DailyGhost fresh;
                fresh.SetReplay(*ghost.replay(), error);
                const long long allocsBefore = engine::test::AllocationCount();
                const auto started = std::chrono::steady_clock::now();
                fresh.Prepare(std::chrono::hours(1));
                const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
                const size_t frames = fresh.path()->poses.size();
                std::printf("ghost path (%s): %zu frames played in %.1f ms (%.2f us a frame), %lld allocations\n", when,
                            frames, ms, frames ? ms * 1000.0 / static_cast<double>(frames) : 0.0,
                            engine::test::AllocationCount() - allocsBefore);
            }
            ghost.Prepare(std::chrono::hours(1));
            ghost.Attach(setup);
        }
        hop::app::GameSession session(parts, std::move(setup));
        Scene& scene = session.scene();
        Player player(scene);
        session.SetTouches(&player);
        GameLoop& loop = session.loop();
        Profile profile(scene, loop, options);
        // Warm-up: past the first colour blend and the first pickups, so every pool is in use.
        for (int i = 0; i < 15 * 60; ++i) session.Step();
        auto* gm = scene.FindFirstActive<hop::GameManager>();
        for (int i = 0; i < options.frames; ++i) profile.Frame(gm);

        // Reloads: lose, wait for the game-over screen, press restart once, until the scene reloads.
        for (int r = 0; r < options.reloads; ++r) {
            player.bot().continueAfterGameOver = false;
            player.bot().missNextHop = true;
            const int loads = scene.loadCount();
            // One press once the restart takes presses (it slides in after the game-over fade).
            bool pressed = false;
            int interactableFrames = 0;
            for (int i = 0; i < 60 * 60 && scene.loadCount() == loads; ++i) {
                GameObject* restart = scene.FindObject("ButtonRestartGameOver");
                auto* button = restart ? restart->GetComponent<Button>() : nullptr;
                interactableFrames = button && button->interactable ? interactableFrames + 1 : 0;
                if (!pressed && interactableFrames == 60) {
                    player.Click("ButtonRestartGameOver");
                    pressed = true;
                }
                profile.Frame(gm);
            }
            if (scene.loadCount() == loads) {
                std::fprintf(stderr, "reload %d never happened\n", r);
                break;
            }
            player.Rebind();
            gm = scene.FindFirstActive<hop::GameManager>();
            // A little play after each reload, so the next game over follows a real run.
            for (int i = 0; i < 3 * 60; ++i) profile.Frame(gm);
        }
        profile.Print();
        session.Quit();
        if (writer && !writer->Wait()) std::fprintf(stderr, "the file store's last save failed\n");
    }
    writer.reset();
    if (!dir.empty()) {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--store") o.fileStore = std::string_view(next()) == "file";
        else if (a == "--frames") o.frames = std::atoi(next());
        else if (a == "--reloads") o.reloads = std::atoi(next());
        else if (a == "--callgrind") o.callgrind = true;
        else if (a == "--ghost") o.ghost = next();
        else if (a == "--draw") o.draw = true;
        else {
            std::fprintf(stderr, "usage: %s [--store memory|file] [--frames N] [--reloads K] [--draw] [--callgrind] [--ghost REPLAY]\n",
                         argv[0]);
            return 2;
        }
    }
    return Run(o);
}
