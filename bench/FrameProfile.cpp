// Per-frame figures of the real game scene played by the bot: the game's own work in each frame
// (no drawing), its allocations, and the frames that reload the scene after a game over.
//
//   frame_profile [--store memory|file] [--frames N] [--reloads K] [--draw] [--callgrind] [--ghost REPLAY]
//                 [--seed N] [--screen WxH] [--digest FILE [--places]] [--shop] [--online]
//
// Prints, for steady play and for each kind of frame (with a touch, with a diamond pickup, the
// reload, the frame after it), the count, median, p90, p99 and max time in microseconds and the
// allocations. The file store runs as the desktop game runs it: its saves go through the store's
// writer thread, so a flush only hands a copy of the document over. With --callgrind (run under `valgrind --tool=callgrind --collect-atstart=no`) each
// frame is collected on its own and dumped with a description naming its kind; summarise the
// dumps with bench/callgrind_frames.py. With --ghost the play has the daily climb's ghost of that
// recorded run (its path made first, and the time that took printed). With --draw every frame's
// draw list is built, as every host that shows the game builds it, and handed to a device that
// draws nothing. With --digest every frame (the warm-up too) writes a line "FRAME LIST" to FILE: a
// hash of the frame's draw list, item for item and field for field (it implies --draw); with
// --places also one of every object's active flag and world placement ("FRAME LIST PLACES"). Two
// builds that write the same file drew (and moved) the same. With --shop each game over opens the
// mask shop, browses it, buys and closes it before the restart. With --online the play is on the
// online board as the hosts play it (the online games service polling its transport every frame,
// every run on a ticket and recorded, posted at each reload), its server answered in memory
// (testing/MemoryBoard.h): no network.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <valgrind/callgrind.h>

#include "app/session/GameSession.h"
#include "app/tools/DailyGhost.h"
#include "app/tools/RankedRuns.h"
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
#include "testing/MemoryBoard.h"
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
    uint64_t seed = 42;
    int width = 1080, height = 1920;
    std::string digest;  // a file for each frame's hashes
    bool places = false;
    bool shop = false;  // the mask shop at every game over
    bool online = false;
};

// 64-bit FNV-1a over the bits of what is fed in.
struct Fnv {
    uint64_t h = 1469598103934665603ULL;
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ULL;
    }
    template <class T>
    void Value(const T& v) { Bytes(&v, sizeof v); }
    void Floats(std::initializer_list<float> fs) {
        for (float f : fs) Value(FloatBits(f));
    }
    void Text(std::string_view s) {
        Value(s.size());
        Bytes(s.data(), s.size());
    }
};

uint64_t HashList(const DrawList& list) {
    Fnv f;
    f.Value(list.width);
    f.Value(list.height);
    f.Floats({list.clearColor.r, list.clearColor.g, list.clearColor.b, list.clearColor.a, list.canvasScale, list.worldScale});
    f.Value(list.culled);
    for (const DrawItem& i : list.items()) {
        f.Value(static_cast<int>(i.kind));
        f.Value(static_cast<int>(i.layer));
        f.Value(i.order);
        f.Floats({i.rect.x, i.rect.y, i.rect.width, i.rect.height, i.color.r, i.color.g, i.color.b, i.color.a});
        f.Text(i.picture.name);
        f.Floats({i.picture.size.x, i.picture.size.y, i.angle, i.pivot.x, i.pivot.y, i.pixelsPerUnit, i.fontPixels});
        f.Text(i.text);
        f.Value(static_cast<int>(i.alignment));
        for (bool b : {i.flipX, i.flipY, i.steadySize, i.shrinkToFit, i.clipped}) f.Value(b);
        f.Floats({i.clip.x, i.clip.y, i.clip.width, i.clip.height});
    }
    return f.h;
}

uint64_t HashPlaces(const Scene& scene) {
    Fnv f;
    for (const auto& o : scene.objects()) {
        f.Value(o->activeSelf());
        const Transform& t = o->transform();
        const Vec3 p = t.position(), s = t.lossyScale();
        const Quat q = t.rotation();
        f.Floats({p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z});
    }
    return f.h;
}

// Takes the frame's list and draws nothing: the cost of building it is the game's.
class ListOnlyDevice final : public RenderDevice {
public:
    void Draw(const DrawList& frame) override {
        items_ += frame.items().size();
        if (hashing) lastHash = HashList(frame);
    }
    size_t items() const { return items_; }
    bool hashing = false;
    uint64_t lastHash = 0;

private:
    size_t items_ = 0;
};

// Writes each frame's hashes (--digest).
class Digest {
public:
    Digest(const std::string& path, bool places, ListOnlyDevice& device) : device_(device), places_(places) {
        if (path.empty()) return;
        file_ = std::fopen(path.c_str(), "w");
        if (!file_) std::perror(path.c_str());
        device_.hashing = file_ != nullptr;
    }
    ~Digest() {
        if (file_) std::fclose(file_);
    }
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;
    void Frame(const Scene& scene) {
        if (!file_) return;
        std::fprintf(file_, "%d %016llx", frame_++, static_cast<unsigned long long>(device_.lastHash));
        if (places_) std::fprintf(file_, " %016llx", static_cast<unsigned long long>(HashPlaces(scene)));
        std::fputc('\n', file_);
        device_.lastHash = 0;
    }

private:
    ListOnlyDevice& device_;
    bool places_;
    std::FILE* file_ = nullptr;
    int frame_ = 0;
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

// "service": a frame in which a service answered: the online board (a ticket, a post's verdict)
// or the games service (a score taken, its board saved).
enum Kind { kSteady, kTouch, kDiamond, kService, kReload, kAfterReload, kKinds };
const char* const kKindNames[kKinds] = {"steady", "touch", "diamond", "service", "reload", "after-reload"};

// The games service's file, in memory, counting its saves.
class CountedFile final : public StorePersistence {
public:
    LoadResult Load(const StoreDocumentCheck& check) override { return inner_.Load(check); }
    bool Save(std::string_view bytes) override {
        ++saves;
        return inner_.Save(bytes);
    }
    size_t saves = 0;

private:
    MemoryStorePersistence inner_;
};

class Profile {
public:
    Profile(Scene& scene, GameLoop& loop, const Options& o, Digest& digest)
        : scene_(scene), loop_(loop), options_(o), digest_(digest) {
        for (int k = 0; k < kKinds; ++k) series_[k].name = kKindNames[k];
    }

    // One frame, timed and counted; returns its kind.
    Kind Frame(hop::GameManager* gm) {
        const int diamondsBefore = gm ? gm->diamond() : 0;
        const int loadsBefore = scene_.loadCount();
        const bool afterReload = justReloaded_;
        const long long allocsBefore = test::AllocationCount();
        const size_t answersBefore = Answers();
        if (options_.callgrind) CALLGRIND_TOGGLE_COLLECT;
        const auto start = std::chrono::steady_clock::now();
        loop_.Frame();
        const auto end = std::chrono::steady_clock::now();
        if (options_.callgrind) CALLGRIND_TOGGLE_COLLECT;
        digest_.Frame(scene_);
        const long long allocs = test::AllocationCount() - allocsBefore;
        Kind kind = kSteady;
        justReloaded_ = scene_.loadCount() != loadsBefore;
        if (justReloaded_) kind = kReload;
        else if (afterReload) kind = kAfterReload;
        else if (!Input::touches().empty() && Input::touches().front().phase == TouchPhase::Began) kind = kTouch;
        else if (gm && gm->diamond() != diamondsBefore) kind = kDiamond;
        else if (Answers() != answersBefore) kind = kService;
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

    // The online board's count of answers handed out and the games service's saves, when there
    // are such services.
    const size_t* answers = nullptr;
    const size_t* saves = nullptr;
    size_t Answers() const { return (answers ? *answers : 0) + (saves ? *saves : 0); }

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
    Digest& digest_;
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
        setup.seed = options.seed;
        setup.width = options.width;
        setup.height = options.height;
        setup.log = [](LogLevel, std::string_view) {};
        setup.prefs = {{"LIFE", 1000000}};
        if (options.shop) setup.prefs.push_back({"DIAMOND", 100000});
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
        hop::test::MemoryBoard board;
        engine::MemoryStorePersistence account(hop::test::MemoryBoard::Account({9}));
        std::optional<hop::app::RankedRuns> ranked;
        CountedFile gamesFile;
        if (options.online) {
            parts.http = &board;
            parts.gamesFile = &gamesFile;
            parts.onlineAccount = &account;
            // As the hosts play online: no ads, every run on a ticket and recorded.
            LocalAdSettings ads;
            std::string why;
            LocalAdService::ParseSettings("init=fail", ads, why);
            setup.ads = ads;
            setup.games = LocalGamesSettings{};
            setup.online = OnlineGamesSettings{};
            setup.online->nowMs = [] { return int64_t{1798886400000} + 1000; };
            setup.beforeLoad = [&ranked](hop::app::GameSession& s) { ranked.emplace(*s.online(), "profile", "signin=ok"); };
            setup.beforeEachLoad = [&ranked](hop::app::GameSession& s) { ranked->OnSceneLoad(s); };
        }
        hop::app::GameSession session(parts, std::move(setup));
        Scene& scene = session.scene();
        Player player(scene);
        session.SetTouches(&player);
        if (ranked) {
            ranked->SetInner(&player);
            session.SetTouches(&*ranked);
        }
        GameLoop& loop = session.loop();
        Digest digest(options.digest, options.places, device);
        Profile profile(scene, loop, options, digest);
        if (ranked) {
            profile.answers = &board.answered;
            profile.saves = &gamesFile.saves;
        }
        // Warm-up: past the first colour blend and the first pickups, so every pool is in use.
        for (int i = 0; i < 15 * 60; ++i) {
            session.Step();
            digest.Frame(scene);
        }
        auto* gm = scene.FindFirstActive<hop::GameManager>();
        for (int i = 0; i < options.frames; ++i) profile.Frame(gm);

        // Reloads: lose, wait for the game-over screen, press restart once, until the scene reloads.
        for (int r = 0; r < options.reloads; ++r) {
            player.bot().continueAfterGameOver = false;
            player.bot().missNextHop = true;
            const int loads = scene.loadCount();
            // One press once the restart takes presses (it slides in after the game-over fade);
            // with --shop the mask shop is opened, browsed and closed first.
            struct Press {
                int frame;  // after the restart took presses for a second
                const char* name;
            };
            static const Press kRestart[] = {{0, "ButtonRestartGameOver"}};
            static const Press kShop[] = {{0, "ButtonMask"},          {90, "ButtonNext"},      {150, "ButtonNext"},
                                          {210, "ButtonSelect2"},      {270, "ButtonPrevious"}, {330, "ButtonCloseMask"},
                                          {420, "ButtonRestartGameOver"}};
            const Press* presses = options.shop ? kShop : kRestart;
            const size_t pressCount = options.shop ? std::size(kShop) : std::size(kRestart);
            size_t next = 0;
            int interactableFrames = 0, since = -1;
            for (int i = 0; i < 60 * 60 && scene.loadCount() == loads; ++i) {
                GameObject* restart = scene.FindObject("ButtonRestartGameOver");
                auto* button = restart ? restart->GetComponent<Button>() : nullptr;
                interactableFrames = button && button->interactable ? interactableFrames + 1 : 0;
                if (since < 0 && interactableFrames == 60) since = 0;
                if (since >= 0 && next < pressCount && since == presses[next].frame) player.Click(presses[next++].name);
                if (since >= 0) ++since;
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
        if (ranked)
            std::printf("online: %s, %zu runs posted, %zu spare tickets\n", session.online()->online() ? "signed in" : "offline",
                        board.posts.size(), session.online()->spareTickets());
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
        else if (a == "--seed") o.seed = std::strtoull(next(), nullptr, 10);
        else if (a == "--screen") {
            if (std::sscanf(next(), "%dx%d", &o.width, &o.height) != 2 || o.width < 1 || o.height < 1) {
                std::fprintf(stderr, "--screen: WxH\n");
                return 2;
            }
        } else if (a == "--digest") {
            o.digest = next();
            o.draw = true;
        } else if (a == "--places") {
            o.places = true;
        } else if (a == "--shop") {
            o.shop = true;
        } else if (a == "--online") {
            o.online = true;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--store memory|file] [--frames N] [--reloads K] [--draw] [--callgrind] [--ghost REPLAY]"
                         " [--seed N] [--screen WxH] [--digest FILE [--places]] [--shop] [--online]\n",
                         argv[0]);
            return 2;
        }
    }
    return Run(o);
}
