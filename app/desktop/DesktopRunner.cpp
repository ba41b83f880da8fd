#include "app/desktop/DesktopRunner.h"

#include "app/desktop/DesktopWatch.h"
#include "app/tools/WatchRun.h"

#include <SDL.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <thread>

#include "app/desktop/DesktopOnline.h"
#include "app/session/GameSession.h"
#include "app/session/RunTrace.h"
#include "app/session/TouchSources.h"
#include "app/tools/Bot.h"
#include "app/tools/DailyGhost.h"
#include "app/tools/GhostSwitchTouches.h"
#include "app/tools/OptionFiles.h"
#include "app/tools/RankedRuns.h"
#include "app/tools/Replay.h"
#include "app/tools/ScriptedInput.h"
#include "app/tools/Stats.h"
#include "backends/sdl/FramePacer.h"
#include "app/desktop/Png.h"
#include "backends/sdl/SdlAudioDevice.h"
#include "backends/sdl/SdlRenderDevice.h"
#include "backends/sdl/SdlTouchSource.h"
#include "backends/sdl/SdlUrlOpener.h"
#include "backends/sdl/SdlVideo.h"
#include "engine/base/FixedStepClock.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/loop/DrawListBuilder.h"
#include "engine/render/PlayArea.h"
#include "engine/store/FileStorePersistence.h"
#include "engine/store/FolderLock.h"
#include "engine/store/StoreWriter.h"
#include "game/scene/Art.h"
#include "game/scene/ArtPaint.h"
#include "game/scene/MainScene.h"
#include "game/scene/Sounds.h"

namespace hop::desktop {

namespace {

// Gives the memory freed since back to the system. The C library keeps what a program frees for
// its next allocations, and a scene built again, or pictures painted on other threads, free tens
// of megabytes it would keep for good.
void ReleaseFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

constexpr double kStep = 1.0 / 60.0;
constexpr int kMaxStepsPerFrame = 5;
constexpr int kSampleRate = 44100;

using app::BothTouchSources;

// Each missing level is made 0700; the last one, the game's own folder, is made 0700 if it is
// not (the game owns it when it is the default one or one the game made).
bool MakePrivateDirs(const std::filesystem::path& dir, bool owned, std::string& error) {
    std::filesystem::path partial;
    for (const auto& part : dir) {
        partial /= part;
        if (partial == partial.root_path()) continue;
        struct stat st {};
        if (::stat(partial.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                error = partial.string() + " is not a folder";
                return false;
            }
            continue;
        }
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "the data folder " + dir.string() + " cannot be made (" + std::strerror(errno) + ")";
            return false;
        }
        if (partial == dir) owned = true;
    }
    struct stat st {};
    if (owned && ::stat(dir.c_str(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0 &&
        ::chmod(dir.c_str(), 0700) != 0)
        engine::Log::Warning("the data folder " + dir.string() + " cannot be made private (" + std::strerror(errno) + ")");
    return true;
}

void WarmPictures(engine::sdl::SdlRenderDevice& device, const engine::Scene& scene) {
    engine::DrawList frame;
    engine::DrawListBuilder().Build(scene, engine::Screen::width(), engine::Screen::height(), frame);
    std::vector<engine::PictureUse> pictures;
    engine::DrawListBuilder::CollectPictures(scene, pictures);
    // Faces and masks that no renderer shows yet, so a game over or a new mask paints nothing.
    for (const engine::SpriteRef& face : {art::FaceNormal(), art::FaceSad(), art::FaceFalling()})
        if (face) pictures.push_back({{face->name, face->size}, engine::DrawLayer::World});
    for (int i = 1; i < art::kMaskCount; ++i)
        if (engine::SpriteRef mask = art::Mask(i)) pictures.push_back({{mask->name, mask->size}, engine::DrawLayer::World});
    // The first frame waits only for drafts of the large pictures (the hills); they are painted
    // at their size on other threads meanwhile and taken in within the first frames.
    device.Warm(frame, pictures, /*drafts=*/true);
}

void SetWindowIcon(engine::sdl::SdlVideo& video) {
    art::Image body, face;
    art::Paint("body", 64, 64, body);
    art::Paint("face_normal", 64, 64, face);
    for (size_t i = 0; i < body.pixels.size(); ++i) {
        const uint32_t f = face.pixels[i], b = body.pixels[i];
        const uint32_t fa = f >> 24;
        if (fa == 0) continue;
        auto mix = [fa](uint32_t over, uint32_t under, int shift) {
            return ((((over >> shift) & 255) * fa + ((under >> shift) & 255) * (255 - fa)) / 255) << shift;
        };
        const uint32_t a = std::max(b >> 24, fa);
        body.pixels[i] = (a << 24) | mix(f, b, 16) | mix(f, b, 8) | mix(f, b, 0);
    }
    video.SetIcon(body.pixels.data(), body.width, body.height);
}

}  // namespace

// While the board's name field is open: typed text, Backspace, Enter (send) and Escape (keep the
// old name) are the field's. True when the event was taken.
static bool NameField(const SDL_Event& e, engine::OnlineGamesService* board) {
    if (!board || !board->editingName()) return false;
    if (e.type == SDL_TEXTINPUT) {
        board->TypeName(e.text.text);
        return true;
    }
    if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
        if (e.type == SDL_KEYDOWN) {
            const SDL_Keycode k = e.key.keysym.sym;
            if (k == SDLK_BACKSPACE) board->EraseNameCharacter();
            if (k == SDLK_RETURN || k == SDLK_KP_ENTER || k == SDLK_ESCAPE) {
                board->FinishNameEdit(k != SDLK_ESCAPE);
                SDL_StopTextInput();
            }
        }
        return true;
    }
    if (e.type == SDL_TEXTEDITING) return true;
    if (!board->Active()) {
        // The board was closed with the field open: the name is kept as it was.
        board->FinishNameEdit(false);
        SDL_StopTextInput();
    }
    return false;
}

bool PrepareDataDir(const std::optional<std::string>& option, std::string& dir, std::string& error) {
    namespace fs = std::filesystem;
    fs::path path;
    if (option) {
        path = *option;
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        path = fs::path(xdg) / "hopscale";
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        path = fs::path(home) / ".local" / "share" / "hopscale";
    } else {
        error = "no data folder: set HOME or XDG_DATA_HOME, or give --data-dir";
        return false;
    }
    if (path.empty()) {
        error = "--data-dir needs a folder";
        return false;
    }
    path = fs::absolute(path).lexically_normal();
    if (!MakePrivateDirs(path, !option, error)) {
        if (option) error = "--data-dir '" + *option + "': " + error;
        return false;
    }
    dir = path.string();
    return true;
}

int RunGame(const DesktopOptions& options, const RunHooks& hooks, RunReport& report, std::string& error) {
    const auto started = hooks.started == std::chrono::steady_clock::time_point{} ? std::chrono::steady_clock::now() : hooks.started;
    const app::Replay* replay = options.replay ? &*options.replay : nullptr;
    // A replay keeps its store in memory: the player's progress is not touched.
    std::string dir;
    if (!replay && !PrepareDataDir(options.dataDir, dir, error)) return 2;
    report.dataDir = dir;
    std::random_device entropy;
    // A ghost's run is met on its own seed (the day's), unless told otherwise.
    const app::Replay* ghostRun = options.ghost ? options.ghost->replay() : nullptr;
    const uint64_t seed = replay         ? replay->header.seed
                          : options.seed ? *options.seed
                          : ghostRun     ? ghostRun->header.seed
                                         : (static_cast<uint64_t>(entropy()) << 32) ^ entropy();
    report.seed = seed;
    int64_t wallClock = 0;
    if (!app::ParseWallClock(replay ? replay->header.clock : app::LocalWallClockNow(), wallClock)) wallClock = 0;
    // One game plays a folder at a time: a second one would save over the first one's progress.
    engine::FolderLock folderLock;
    if (!replay) {
        std::string why;
        switch (folderLock.Acquire(dir, why)) {
            case engine::FolderLock::Result::Held: break;
            case engine::FolderLock::Result::Taken:
                error = "hopscale: the game is already open on " + dir +
                        " (one game plays a progress folder at a time); close it first, or give another --data-dir";
                return 1;
            case engine::FolderLock::Result::Unknown: engine::Log::Warning("the data folder is not locked: " + why); break;
        }
    }
    // Every output is opened before anything runs, so none is found unwritable after the play.
    app::ReplayWriter recording;
    if (options.recordFile && !recording.Open(*options.recordFile, error)) return 2;
    app::OutputFile traceFile, statsFile;
    if (options.traceFile && !traceFile.Open("--trace", *options.traceFile, app::OutputAccess::Private, true, error))
        return 2;
    if (options.statsFile && !statsFile.Open("--stats", *options.statsFile, app::OutputAccess::Shared, true, error))
        return 2;

    // The game's sounds are synthesised on first use; the second core makes them while the window
    // opens, so the scene finds them ready.
    std::thread sounds([] {
        sounds::Hop();
        sounds::Diamond();
        sounds::Failure();
        sounds::GameOverJingle();
        sounds::Music();
    });
    struct Join {
        std::thread& t;
        ~Join() {
            if (t.joinable()) t.join();
        }
    } joinSounds{sounds};
    auto since = [started] { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count(); };
    engine::sdl::SdlVideo video;
    engine::sdl::VideoOptions vo;
    vo.width = options.width;
    vo.height = options.height;
    vo.fullscreen = options.fullscreen;
    vo.fitDisplay = options.fitDisplay;
    std::string reason;
    if (!video.Open(vo, reason)) {
        error = engine::sdl::NoDisplayMessage(reason);
        return 1;
    }
    const double videoMs = since();
    report.videoDriver = video.driver();
    report.renderer = video.rendererName();
    SetWindowIcon(video);
    int pw = 1, ph = 1, qw = 1, qh = 1;
    video.PixelSize(pw, ph);
    video.PointSize(qw, qh);
    std::unique_ptr<app::Trace> trace;
    if (options.traceFile) trace = std::make_unique<app::Trace>(&traceFile.stream(), false);

    // Progress, and the games service's file next to it.
    engine::FileStorePersistence files(dir), gamesFile(dir, "games.json", "games service");
    // The saves of both go to writer threads: a diamond pickup's flush or a score taken by the
    // games service never waits on the disk.
    engine::StoreWriter persistence(files), gamesWriter(gamesFile);
    // The online board, when there is a server (never for a replay: it plays what it recorded).
    std::optional<DesktopOnline> online;
    if (!replay)
        if (std::optional<std::string> url = ChooseServer(options.server, dir)) online.emplace(dir, *url);
    engine::FixedStepClock clock(replay ? replay->header.dt : kStep);
    const art::ArtPainter painter;
    engine::sdl::SdlRenderDevice device(video.renderer(), video.software(), engine::sdl::TextRenderer::FindFont(), painter);
    const bool collectStats = options.statsFile.has_value();
    app::Stats stats(options.allocations);
    app::UntimedDrawing untimedDevice(device, stats);
    engine::sdl::SdlTouchSource live;
    live.SetWindowSize(qw, qh, pw, ph);
    // A portrait game: a landscape window shows it in a portrait column in its middle, and the
    // game's screen is that column.
    auto placePlayArea = [&device, &live](int width, int height) {
        const engine::PlayArea a = engine::PlayAreaFor(width, height);
        const SDL_Rect area{a.x, a.y, a.width, a.height};
        device.SetPlayArea(area);
        live.SetPlayArea(area.x, area.w);
        return area;
    };
    const SDL_Rect area = placePlayArea(pw, ph);
    // Opened once the scene is built and closed before it goes: the audio thread mixes the scene's
    // sources, and only the game's frames hold its lock.
    engine::sdl::SdlAudioDevice audio;

    sounds.join();
    const double beforeScene = since();
    app::SessionParts parts;
    parts.clock = &clock;
    parts.renderer = collectStats ? static_cast<engine::RenderDevice*>(&untimedDevice) : &device;
    parts.audio = &audio;
    parts.store = replay ? nullptr : &persistence;
    parts.gamesFile = replay ? nullptr : &gamesWriter;
    parts.openUrl = engine::sdl::OpenUrl;
    if (online) {
        parts.http = &online->http;
        parts.onlineAccount = &online->account;
        parts.outbox = &online->outbox;
    }
    app::SessionSetup setup;
    setup.seed = seed;
    setup.width = area.w;
    setup.height = area.h;
    engine::LocalAdSettings adSettings = options.ads;
    engine::LocalGamesSettings gamesSettings = options.games;
    setup.prefs = options.prefs;
    setup.prefTexts = options.prefTexts;
    if (replay) {
        // The game sees the recorded screen, whatever size the window got.
        setup.width = replay->header.width;
        setup.height = replay->header.height;
        if (area.w != setup.width || area.h != setup.height)
            engine::Log::Warning("--replay: the window shows " + std::to_string(area.w) + "x" + std::to_string(area.h) +
                                 " pixels, the play was recorded at " + std::to_string(setup.width) + "x" +
                                 std::to_string(setup.height) + "; the game plays at the recorded size");
        adSettings = {};
        gamesSettings = {};
        setup.prefs.clear();
        setup.prefTexts.clear();
        std::string why;  // checked when the replay was read
        engine::LocalAdService::ParseSettings(replay->header.ads, adSettings, why);
        engine::LocalGamesService::ParseSettings(replay->header.games, gamesSettings, why);
        for (const auto& [k, v] : replay->header.store) {
            if (auto* i = std::get_if<int>(&v)) setup.prefs.emplace_back(k, *i);
            else setup.prefTexts.emplace_back(k, std::get<std::string>(v));
        }
    }
    if (online) {
        // A ranked run has no ads: none may buy a life, diamonds or a continue.
        std::string why;
        adSettings = {};
        engine::LocalAdService::ParseSettings("init=fail", adSettings, why);
        setup.online = engine::OnlineGamesSettings{};
        setup.onlineWarmUp = 1.5;
    }
    // Watching a run (--watch, or a board's request) takes the window between two of the
    // player's sessions: one session at a time. Not while the play is traced, recorded, replayed,
    // measured or played by the bot: those are one session from start to end.
    app::WatchRequests watchRequests;
    if (hooks.onWatchRequests) hooks.onWatchRequests(watchRequests);
    const bool canWatch = !replay && !options.recordFile && !options.bot && !collectStats && !trace;
    if (online && canWatch)
        setup.online->watch = [&watchRequests](std::string_view bytes, std::string& why) { return watchRequests.Request(bytes, why); };
    setup.ads = app::GameAdSettings(adSettings, seed);
    setup.games = gamesSettings;
    // Every run on the online board is played on a ticket and recorded to be posted.
    std::optional<app::RankedRuns> ranked;
    setup.beforeEachLoad = [&ranked](app::GameSession& session) {
        if (ranked) ranked->OnSceneLoad(session);
    };
    setup.trace = trace.get();
    setup.echoLog = true;
    // The terminal is for what went wrong; info lines (the ad service's chatter among them) only
    // with --verbose. The trace keeps every line.
    engine::LogSink terminal = engine::Log::SetSink(nullptr);
    engine::Log::SetSink(terminal);
    setup.log = [terminal, verbose = options.verbose](engine::LogLevel level, std::string_view text) {
        if (verbose || level != engine::LogLevel::Info) terminal(level, text);
    };
    setup.beforeLoad = [&](app::GameSession& session) {
        // The wall clock follows the steps, so a recorded play meets the same dates again.
        app::UseSteppedWallClock(wallClock);
        if (session.online()) ranked.emplace(*session.online(), "desktop", app::FormatGamesSettings(gamesSettings));
        if (collectStats) stats.Attach(session.scene());
        if (options.recordFile) {
            app::ReplayHeader header;
            header.host = "desktop";
            header.seed = seed;
            header.dt = clock.step();
            header.width = engine::Screen::width();
            header.height = engine::Screen::height();
            header.clock = app::FormatWallClock(wallClock);
            header.ads = app::FormatAdSettings(adSettings);
            header.games = app::FormatGamesSettings(gamesSettings);
            header.store = session.store().All();
            recording.Begin(header);
        }
    };
    if (collectStats) setup.build = stats.Timed(BuildMainScene);
    if (options.ghost) {
        // Before the game's session: the ghost's path is played in a session of its own.
        options.ghost->Prepare(std::chrono::hours(1));
        options.ghost->Attach(setup);
    }
    std::shared_ptr<const app::Replay> toWatch = canWatch ? options.watch : nullptr;
    std::vector<Screenshot> shots = options.screenshots;
    // The daily climb: its button hands over the day's ticket; the run is played in a session of
    // its own whose store starts empty in memory (as the board wants it, and the player's
    // progress is untouched), with the day's best run as its ghost; its restart comes back to
    // the player's game. Not while the play is replayed, recorded or measured.
    const bool canDaily = online && !replay && !options.recordFile && !collectStats;
    std::optional<engine::RunTicket> dailyTicket, playOnly;
    std::string dailyBest;
    app::DailyGhost dailyGhost;
    bool backToPlayer = false;
    for (;;) {
    if (toWatch) {
        WatchWindow window{video, device, audio, live,
                           [&placePlayArea](int w, int h, int& aw, int& ah) {
                               const SDL_Rect a = placePlayArea(w, h);
                               aw = a.w;
                               ah = a.h;
                           },
                           [&device](engine::Scene& s) { WarmPictures(device, s); }, options.quitAt};
        const bool open = WatchInWindow(window, std::move(toWatch), shots, hooks);
        toWatch.reset();
        if (!open) break;  // the player's progress was saved when the run was left
    }
    backToPlayer = false;
    playOnly = std::move(dailyTicket);
    dailyTicket.reset();
    const bool playingDaily = playOnly.has_value();
    app::SessionParts sessionParts = parts;
    // A copy: the setup builds the player's session again after a watched or a daily run.
    app::SessionSetup sessionSetup = setup;
    if (playingDaily) {
        sessionParts.store = nullptr;
        sessionParts.gamesFile = nullptr;
        sessionSetup.prefs.clear();
        sessionSetup.prefTexts.clear();
        sessionSetup.seed = playOnly->seed;
        sessionSetup.onlineWarmUp = 0;
        sessionSetup.beforeLoad = [&, first = setup.beforeLoad](app::GameSession& session) {
            first(session);
            if (ranked && playOnly) ranked->PlayOnly(std::move(*playOnly));
            playOnly.reset();
            if (session.online()) session.online()->SetPlayingDaily(true);
        };
        sessionSetup.beforeEachLoad = [&, first = setup.beforeEachLoad](app::GameSession& session) {
            first(session);
            app::CarrySoundSwitches(persistence, session.store());
        };
        dailyGhost.Clear();
        std::string why;
        if (!dailyBest.empty() && !dailyGhost.SetReplay(dailyBest, why))
            engine::Log::Warning("daily climb: the day's best run is not shown as a ghost: " + why);
        if (dailyGhost.hasReplay()) {
            // The switch is kept with the player's progress: the daily session's store is not.
            dailyGhost.KeepSwitchIn(&persistence);
            dailyGhost.Prepare(std::chrono::hours(1));
            dailyGhost.Attach(sessionSetup);
            if (dailyGhost.ready()) engine::Log::Info("daily climb: the day's best run climbs beside as the ghost");
        }
    }
    const bool withGhost = options.ghost || (playingDaily && dailyGhost.ready());
    {
        app::GameSession session(sessionParts, sessionSetup);
        engine::Scene& scene = session.scene();
        // Live touches first (they are the player's), then the scripted ones and the bot's; a
        // replay gives only its own.
        app::ScriptedTouchSource scripted(options.inputs, scene, 1000);
        std::optional<app::Bot> bot;
        if (options.bot) bot.emplace(scene, *options.bot, seed, session.ads(), 2000);
        std::optional<BothTouchSources> scriptedAndBot;
        if (bot) scriptedAndBot.emplace(scripted, *bot);
        BothTouchSources touches(live, scriptedAndBot ? static_cast<engine::TouchSource&>(*scriptedAndBot) : scripted);
        std::optional<app::ReplayTouchSource> replayed;
        if (replay) {
            replayed.emplace(*replay);
            session.PlayLookAways(&replay->lookAways);
        }
        // The ghost's switch takes its touches before anything records them.
        app::GhostSwitchTouches ghostSwitch(touches, scene);
        engine::TouchSource* source = replay      ? static_cast<engine::TouchSource*>(&*replayed)
                                      : withGhost ? static_cast<engine::TouchSource*>(&ghostSwitch)
                                                  : &touches;
        app::RecordingTouchSource recorder(*source, recording);
        engine::TouchSource* given = options.recordFile ? static_cast<engine::TouchSource*>(&recorder) : source;
        if (ranked) {
            ranked->SetInner(given);
            given = &*ranked;
        }
        session.SetTouches(given);
        const double sceneMs = since();
        WarmPictures(device, scene);
        const double paintMs = since();
        report.audio = session.StartAudio(kSampleRate, 2);
        if (trace)
            trace->Write("desktop", {{"op", "start"}, {"seed", seed}, {"video", video.driver()}, {"renderer", video.rendererName()},
                                     {"audio", report.audio}, {"width", pw}, {"height", ph}, {"video_ms", videoMs},
                                     {"scene_ms", sceneMs - beforeScene}, {"paint_ms", paintMs - sceneMs},
                                     {"pictures", device.textures().paintedCount()}, {"audio_ms", since() - paintMs}});

        // A replay runs `replaySpeed` game steps per step of real time.
        const double speed = replay ? options.replaySpeed : 1.0;
        engine::sdl::FramePacer pacer(kStep / speed, std::max(kMaxStepsPerFrame, static_cast<int>(std::ceil(speed * 2))));

        std::vector<uint32_t> pixels;
        bool running = true, paused = false, shown = false;
        // A frame that would draw what the window already shows is not drawn again.
        device.SetSkipUnchanged(true);
        // After a restart, and once the pictures are all painted at their size.
        int loadsSeen = scene.loadCount();
        bool painting = device.textures().draftsLeft() > 0;
        bool vsync = video.vsync();
        int fastPresents = 0;
        const double refresh = video.RefreshRate();
        uint64_t lastPresent = SDL_GetPerformanceCounter();
        uint64_t last = SDL_GetPerformanceCounter();
        const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());

        auto resized = [&]() {
            video.PixelSize(pw, ph);
            video.PointSize(qw, qh);
            live.SetWindowSize(qw, qh, pw, ph);
            const SDL_Rect shown = placePlayArea(pw, ph);
            if (replay) return;  // the replay's own sizes hold
            engine::Screen::SetSize(shown.w, shown.h);
            // Seen from the next step on.
            recording.Screen(engine::Time::Main().frameCount() + 1, shown.w, shown.h);
        };

        // A look-away that paused the run is recorded: the touches after it were made on the pause
        // screen, so a replay (and the board's verification) must pause there too.
        auto lookAway = [&] {
            if (replay || !session.LookAway()) return;
            recording.LookAway(engine::Time::Main().frameCount() + 1);
            if (ranked) ranked->LookAway();
        };
        while (running) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                if (e.type == SDL_QUIT) {
                    running = false;
                } else if (e.type == SDL_WINDOWEVENT) {
                    switch (e.window.event) {
                        case SDL_WINDOWEVENT_SIZE_CHANGED:
                        case SDL_WINDOWEVENT_RESIZED:
                            resized();
                            device.Redraw();
                            break;
                        // What the window showed may be gone: the next frame is drawn afresh.
                        case SDL_WINDOWEVENT_EXPOSED:
                        case SDL_WINDOWEVENT_RESTORED:
                        case SDL_WINDOWEVENT_SHOWN: device.Redraw(); break;
                        case SDL_WINDOWEVENT_FOCUS_LOST:
                            live.CancelAll();
                            // Coming back finds the run paused (a replay keeps to its recording).
                            lookAway();
                            break;
                        default: break;
                    }
                } else if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
                    video.ToggleFullscreen();
                } else if (NameField(e, session.online())) {
                    // The player's name on the board: its keys are the field's, not taps.
                } else {
                    live.HandleEvent(e);
                }
            }
            if (!running) break;
            if (engine::OnlineGamesService* board = session.online(); board && board->renameWanted()) {
                board->BeginNameEdit();
                SDL_StartTextInput();
            }
            // Minimised or hidden: the game waits, as an app in the background does on a phone.
            const Uint32 flags = SDL_GetWindowFlags(video.window());
            const bool hidden = (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0 && !video.unseen();
            if (hidden != paused) {
                paused = hidden;
                audio.Pause(paused);
                if (paused) {
                    live.CancelAll();
                    lookAway();
                    persistence.Wait();  // in the background the app may be killed: save first
                    gamesWriter.Wait();
                    if (online) online->Wait();
                }
                pacer.Reset();
            }
            if (paused) {
                SDL_WaitEventTimeout(nullptr, 100);
                last = SDL_GetPerformanceCounter();
                continue;
            }

            const uint64_t now = SDL_GetPerformanceCounter();
            const double elapsed = static_cast<double>(now - last) / frequency;
            last = now;
            // Nobody watches the offscreen and dummy drivers: one step per shown frame, at once.
            // The first frame shown is the scene after its first step, never before it.
            // A run on the online board keeps to real time all the same: the server takes a run
            // no sooner than it lasts.
            const bool paced = !video.unseen() || online.has_value();
            int steps = paced ? pacer.Advance(elapsed) : 1;
            if (!shown) steps = std::max(steps, 1);
            for (int i = 0; i < steps && running; ++i) {
                // A request belongs to the first frame whose time has reached it. The frame is
                // drawn when one may be due; whether one is, is decided by the time the frame
                // really got, and a request is never carried to a later frame.
                // Times are matched to a microsecond: one written with six decimals or more picks
                // its frame, whichever way its last digit was rounded.
                auto due = [](const Screenshot& s, double now) { return s.t <= now + 1e-6; };
                const double predicted = engine::Time::Main().realtimeSinceStartup() + kStep;
                bool mayShoot = false;
                for (const Screenshot& s : shots) mayShoot = mayShoot || due(s, predicted);
                device.SetDrawing(i == steps - 1 || mayShoot);
                // A screenshot shows every picture at its size, read from a frame drawn now.
                if (mayShoot) {
                    device.textures().FinishPainting();
                    device.Redraw();
                }
                if (collectStats) stats.BeginFrame();
                running = session.Step();
                if (collectStats) stats.EndFrame();
                if (bot && bot->finished()) running = false;
                if (replay && session.steps() >= replay->frames) running = false;
                const double now = engine::Time::Main().realtimeSinceStartup();
                if (std::any_of(shots.begin(), shots.end(), [&](const Screenshot& s) { return due(s, now); })) {
                    if (!device.drawing() || device.textures().draftsLeft() > 0) {
                        device.textures().FinishPainting();
                        device.SetDrawing(true);
                        session.loop().Draw();
                    }
                    const bool read = device.ReadPixels(pixels, pw, ph);
                    if (!read) engine::Log::Warning(std::string("--screenshot: the frame cannot be read: ") + SDL_GetError());
                    for (auto it = shots.begin(); it != shots.end();) {
                        if (!due(*it, now)) {
                            ++it;
                            continue;
                        }
                        if (read && hooks.onScreenshot) hooks.onScreenshot(scene, *it, pixels, pw, ph);
                        if (read && !it->file.empty()) {
                            std::string why;
                            if (!hop::app::WritePng(it->file, pw, ph, pixels.data(), why))
                                engine::Log::Warning("--screenshot: " + why);
                        }
                        // Written now or not at all: a later frame is not the one asked for.
                        it = shots.erase(it);
                    }
                }
                if (options.quitAt && engine::Time::Main().realtimeSinceStartup() + 1e-9 >= *options.quitAt) running = false;
                if (canWatch && (toWatch = watchRequests.Take())) running = false;
                if (engine::OnlineGamesService* board = canDaily ? session.online() : nullptr)
                    if ((dailyTicket = board->TakeDailyTicket())) {
                        dailyBest = board->dailyBestReplay();
                        running = false;
                    }
                // A daily run's restart: the player's game again.
                if (playingDaily && session.scene().loadCount() > 1) running = false, backToPlayer = true;
            }
            if (steps == 0) {
                if (!vsync) {
                    SDL_Delay(static_cast<Uint32>(std::max(1.0, std::floor(pacer.UntilNext() * 1000.0))));
                    continue;
                }
                // A display faster than the game: show the same state again, in step with it.
                device.SetDrawing(true);
                session.loop().Draw();
            }
            if (scene.loadCount() != loadsSeen || (painting && device.textures().draftsLeft() == 0)) {
                loadsSeen = scene.loadCount();
                painting = device.textures().draftsLeft() > 0;
                ReleaseFreeMemory();
            }
            if (device.skipped()) {
                // Nothing changed: the window keeps showing the last frame, and the loop waits
                // for the next step instead of for the display.
                if (paced) {
                    const double wait = pacer.UntilNext() - static_cast<double>(SDL_GetPerformanceCounter() - last) / frequency;
                    if (wait > 0.001) SDL_Delay(static_cast<Uint32>(wait * 1000.0));
                }
                continue;
            }
            SDL_RenderPresent(video.renderer());
            // A renderer can accept vsync on a display that never waits for it (a virtual one):
            // when 30 frames in a row come much faster than the display's rate, the loop paces
            // itself instead.
            if (vsync) {
                const uint64_t presented = SDL_GetPerformanceCounter();
                const double interval = static_cast<double>(presented - lastPresent) / frequency;
                lastPresent = presented;
                fastPresents = interval < 0.6 / refresh ? fastPresents + 1 : 0;
                if (fastPresents >= 30) vsync = false;
            }
            if (!shown) {
                shown = true;
                if (report.firstFrameMs < 0) {  // not again for a session after a watched run
                    report.firstFrameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
                    if (trace) trace->Write("desktop", {{"op", "first_frame"}, {"ms", report.firstFrameMs}});
                }
            }
            if (!vsync && paced) {
                const double wait = pacer.UntilNext() - static_cast<double>(SDL_GetPerformanceCounter() - last) / frequency;
                if (wait > 0.001) SDL_Delay(static_cast<Uint32>(wait * 1000.0));
            }
        }
        device.SetSkipUnchanged(false);  // a watched run's window presents every frame it draws
        // Closing the window runs the application's quit steps; then the store is saved. The
        // snapshot is taken before them and written after: it is the trace's last line.
        nlohmann::json final;
        if (trace) final = app::FinalSnapshot(scene);
        if (ranked) ranked->Finish();
        session.Quit();
        report.steps = session.steps();
        // Between a daily run and the player's game, or leaving to watch a run, the next session
        // posts what waits, at once.
        if (engine::OnlineGamesService* board = dailyTicket || backToPlayer || toWatch ? nullptr : session.online()) {
            // The last run is in the outbox either way; its post is given a moment to go out.
            for (int i = 0; i < 300 && board->online() && !board->outbox().empty(); ++i) {
                board->Advance(0.01);
                SDL_Delay(10);
            }
        }
        if (online) online->Wait();
        session.store().Flush();  // a failed save is logged by the store
        persistence.Wait();
        gamesWriter.Wait();
        if (trace) trace->Write("final", std::move(final));
        // Another session follows (a watched run, a daily run, the player's game after it): the
        // outputs stay open for it.
        if (toWatch || dailyTicket || backToPlayer) continue;
        // A trace or recording the disk refused fails the run; the statistics are still written.
        if (traceFile.isOpen() && !traceFile.Close()) error = "--trace '" + *options.traceFile + "' could not be written";
        if (options.recordFile && !recording.Finish(session.steps()))
            error += (error.empty() ? "" : "\n") + ("--record '" + *options.recordFile + "' could not be written whole");
        if (collectStats) {
            statsFile.stream() << stats.Result().dump() << "\n";
            stats.Detach();
            if (!statsFile.Close())
                error += (error.empty() ? "" : "\n") + ("--stats '" + *options.statsFile + "' could not be written");
        }
    }
    if (!toWatch && !dailyTicket && !backToPlayer) break;
    }
    return error.empty() ? 0 : 1;
}

}  // namespace hop::desktop
