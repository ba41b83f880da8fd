// The browser game: one game session on the web backend, stepped once per animation frame by the
// page (app/web/web-page.js). The page calls these exported functions; nothing here runs
// on its own.
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/session/GameSession.h"
#include "app/session/RunTrace.h"
#include "app/tools/DailyGhost.h"
#include "app/tools/GhostSwitchTouches.h"
#include "app/tools/RankedRuns.h"
#include "app/tools/Replay.h"
#include "app/tools/WatchRun.h"
#include "backends/web/FetchHttpClient.h"
#include "backends/web/WebAudioDevice.h"
#include "backends/web/WebFrameClock.h"
#include "backends/web/WebRenderDevice.h"
#include "backends/web/WebStorePersistence.h"
#include "backends/web/WebTouchSource.h"
#include "engine/base/FixedStepClock.h"
#include "engine/base/Log.h"
#include "engine/services/OnlineGamesService.h"
#include "engine/services/ServiceScreens.h"
#include "engine/store/MemoryStorePersistence.h"
#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/render/PlayArea.h"
#include "engine/ui/RectTransform.h"
#include "game/run/PlatformLogic.h"
#include "game/scene/ArtPaint.h"
#include "game/scene/Sounds.h"

namespace {

constexpr int kSampleRate = 44100;
// The sounds are made after the first frame, a few milliseconds at a time between frames (the
// music alone is most of a second of work), so that neither a frame nor a task holds the page up.
constexpr double kSynthesisMsPerSlice = 3;
constexpr std::size_t kSynthesisSlice = 2048;

// Links open in a new tab, and only links: no script or data address.
EM_JS(int, hs_open_link, (const char* url, int length), {
    const u = UTF8ToString(url, length);
    if (!/^(https?:|market:)/i.test(u)) return 0;
    const w = window.open(u, '_blank', 'noopener,noreferrer');
    return 1;
});
// Whether the page's address asks for the info lines too (?verbose), as --verbose does on the desktop.
EM_JS(int, hs_verbose, (), { return new URLSearchParams(location.search).has('verbose') ? 1 : 0; });
EM_JS(void, hs_console, (int level, const char* text, int length), {
    const t = UTF8ToString(text, length);
    (level >= 2 ? console.error : level == 1 ? console.warn : console.log)(t);
});

// The player's name in an HTML field over the canvas (the phone's own keyboard): Enter or leaving
// the field sends it (hs_rename), Escape keeps the old one. Its keys never reach the game.
EM_JS(void, hs_ask_name, (const char* current, int length), {
    if (document.getElementById('hs-name')) return;
    const canvas = Module.canvas;
    const r = canvas.getBoundingClientRect();
    const box = document.createElement('input');
    box.id = 'hs-name';
    box.type = 'text';
    box.maxLength = 16;
    box.autocomplete = 'off';
    box.spellcheck = false;
    box.value = UTF8ToString(current, length);
    box.setAttribute('aria-label', 'Your name on the board');
    const w = Math.min(r.width * 0.8, 420);
    Object.assign(box.style, {
        position: 'fixed', left: (r.left + (r.width - w) / 2) + 'px', top: (r.top + r.height * 0.42) + 'px',
        width: w + 'px', fontSize: '22px', padding: '12px 14px', borderRadius: '14px', border: '3px solid #ffcc33',
        background: '#1d2a38', color: '#fff', textAlign: 'center', zIndex: 10, outline: 'none', boxSizing: 'border-box'
    });
    let finished = false;
    const finish = (send) => {
        if (finished) return;
        finished = true;
        const text = box.value;
        box.remove();
        if (!send) return;
        const n = lengthBytesUTF8(text) + 1, p = _malloc(n);
        stringToUTF8(text, p, n);
        _hs_rename(p);
        _free(p);
    };
    for (const type of ['keydown', 'keyup', 'keypress']) box.addEventListener(type, (e) => e.stopPropagation());
    box.addEventListener('keydown', (e) => {
        if (e.key === 'Enter') finish(true);
        else if (e.key === 'Escape') finish(false);
    });
    box.addEventListener('blur', () => finish(true));
    document.body.appendChild(box);
    box.focus();
    box.select();
});

constexpr double kStep = 1.0 / 60;
// How long the page waits before its first frame for the board (is it served by it? a first
// ticket), in milliseconds of page time.
constexpr double kProbeMs = 1500, kPrimeMs = 1500;

struct WebGame {
    hop::art::ArtPainter painter;
    engine::web::WebFrameClock clock;
    engine::web::WebTouchSource touches;
    engine::web::WebRenderDevice renderer{painter};
    engine::web::WebAudioDevice audio;
    engine::web::WebStorePersistence store{"hopscale.store"}, gamesFile{"hopscale.games"};
    int width = 1, height = 1;
    uint64_t seed = 1;
    // The player's session; none while a run is watched or the ghost's path is being made (one
    // session at a time).
    std::unique_ptr<hop::app::GameSession> session;
    // Watching a run: asked for by the board (hs_watch), played between two player's sessions.
    hop::app::WatchRequests watchRequests;
    std::unique_ptr<hop::app::WatchRun> watch;
    // The daily climb's ghost (hs_ghost): its path is made over the next frames, then the game
    // starts again on its seed with it.
    hop::app::DailyGhost ghost;
    bool ghostPending = false, ghostShown = false;
    std::unique_ptr<hop::app::GhostSwitchTouches> ghostSwitch;
    bool audioStarted = false;
    std::string state;
    // The online board: the page served by the server finds it on its own origin. A run on it is
    // played in steps of exactly 1/60 s (the server plays it so).
    engine::web::FetchHttpClient http;
    engine::web::WebStorePersistence onlineAccount{"hopscale.online"}, outbox{"hopscale.outbox"};
    engine::FixedStepClock stepClock{kStep};
    enum class Phase { Probing, Priming, Playing } phase = Phase::Probing;
    uint64_t probe = 0;
    double phaseStartMs = -1;
    bool online = false;
    // Before the first run: the outbox posted and a first ticket taken, by a service of its own.
    engine::MemoryStorePersistence primerGames;
    std::optional<engine::LocalGamesService> primerLocal;
    std::optional<engine::OnlineGamesService> primer;
    std::optional<hop::app::RankedRuns> ranked;
    // The daily climb: the day's ticket its button took, played in a session of its own whose
    // store starts empty in memory; the day's best run as its ghost; its restart comes back to
    // the player's game.
    std::optional<engine::RunTicket> dailyTicket;
    std::string dailyBest;
    bool playingDaily = false;
    std::unique_ptr<engine::MemoryStorePersistence> dailyStore, dailyGames;
    double lastMs = -1, owed = 0;
    std::vector<engine::HttpResponse> answers;
};
WebGame* g_game = nullptr;

// About half a frame of the page's: the ghost's path is made in slices this long.
constexpr std::chrono::milliseconds kGhostSlice{8};

hop::app::SessionParts HostParts(WebGame& g) {
    hop::app::SessionParts parts;
    parts.clock = g.online ? static_cast<engine::FrameClock*>(&g.stepClock) : &g.clock;
    parts.touches = &g.touches;
    parts.renderer = &g.renderer;
    parts.audio = &g.audio;
    parts.store = &g.store;
    parts.gamesFile = &g.gamesFile;
    parts.openUrl = [](std::string_view url) { return hs_open_link(url.data(), static_cast<int>(url.size())) != 0; };
    return parts;
}

// Warnings and errors always reach the console; info lines only when asked for.
engine::LogSink PageLog() {
    static const bool verbose = hs_verbose() != 0;
    return [](engine::LogLevel level, std::string_view text) {
        if (level == engine::LogLevel::Info && !verbose) return;
        hs_console(static_cast<int>(level), text.data(), static_cast<int>(text.size()));
    };
}

// The player's session, on `seed`, with the ghost when it is ready; with `daily`, a daily run on
// that ticket instead.
void StartPlay(WebGame& g, uint64_t seed, bool withGhost, std::optional<engine::RunTicket> daily = std::nullopt) {
    hop::app::SessionSetup setup;
    setup.seed = daily ? daily->seed : seed;
    setup.width = g.width;
    setup.height = g.height;
    engine::LocalAdSettings ads;
    hop::app::SessionParts parts = HostParts(g);
    g.playingDaily = daily.has_value() && g.online;
    if (g.playingDaily) {
        g.dailyStore = std::make_unique<engine::MemoryStorePersistence>();
        g.dailyGames = std::make_unique<engine::MemoryStorePersistence>();
        parts.store = g.dailyStore.get();
        parts.gamesFile = g.dailyGames.get();
        // The ghost's switch is kept with the player's progress.
        g.ghost.KeepSwitchIn(&g.store);
    }
    if (g.online) {
        // A ranked run has no ads: none may buy a life, diamonds or a continue.
        std::string why;
        engine::LocalAdService::ParseSettings("init=fail", ads, why);
        parts.http = &g.http;
        parts.onlineAccount = &g.onlineAccount;
        parts.outbox = &g.outbox;
        setup.online = engine::OnlineGamesSettings{};
        // A row's run pressed on the board: watched from the next frame.
        setup.online->watch = [&g](std::string_view bytes, std::string& why) { return g.watchRequests.Request(bytes, why); };
        auto ticket = std::make_shared<std::optional<engine::RunTicket>>(std::move(daily));
        setup.beforeLoad = [&g, ticket](hop::app::GameSession& session) {
            if (!session.online()) return;
            g.ranked.emplace(*session.online(), "web", hop::app::FormatGamesSettings({}));
            if (*ticket) {
                g.ranked->PlayOnly(std::move(**ticket));
                ticket->reset();
                session.online()->SetPlayingDaily(true);
            }
        };
        // Every run on the board is played on a ticket and recorded (before the ghost is made).
        setup.beforeEachLoad = [&g](hop::app::GameSession& session) {
            if (g.ranked) g.ranked->OnSceneLoad(session);
            if (g.playingDaily) hop::app::CarrySoundSwitches(g.store, session.store());
        };
    }
    setup.ads = hop::app::GameAdSettings(ads, setup.seed);
    setup.games = engine::LocalGamesSettings{};
    setup.log = PageLog();
    if (withGhost) g.ghost.Attach(setup);
    g.ghostShown = withGhost && g.ghost.ready();
    g.session = std::make_unique<hop::app::GameSession>(parts, std::move(setup));
    engine::TouchSource* given = &g.touches;
    if (g.ghostShown) {
        // The switch's touches are its own, before anything else sees them.
        g.ghostSwitch = std::make_unique<hop::app::GhostSwitchTouches>(g.touches, g.session->scene());
        given = g.ghostSwitch.get();
    }
    if (g.ranked) {
        g.ranked->SetInner(given);
        given = &*g.ranked;
    }
    g.session->SetTouches(given);
    if (g.audioStarted) g.session->StartAudio(kSampleRate, 2);
}

// Leaves the player's session, its progress saved.
void EndPlay(WebGame& g) {
    if (!g.session) return;
    if (g.ranked) g.ranked->Finish();  // a run over is posted, whatever comes next
    g.session->store().Flush();
    g.session.reset();
    g.ranked.reset();
    g.ghostSwitch.reset();
}

void AskName(engine::OnlineGamesService& board) {
    board.CancelRename();
    const std::string& name = board.account().name;
    hs_ask_name(name.data(), static_cast<int>(name.size()));
}

// Before the first frame: is the page served by the board (GET /healthz)? The game's session is
// built at the start for the local board (as the page always plays without the server); online,
// it is built again for the board once the outbox is posted and a first ticket taken, so the
// first run is ranked too. Each step waits a bounded time; true once the game may play.
bool Prepare(WebGame& g, double ms) {
    if (g.phaseStartMs < 0) g.phaseStartMs = ms;
    const double waited = ms - g.phaseStartMs;
    if (g.phase == WebGame::Phase::Probing) {
        g.answers.clear();
        g.http.Poll(g.answers);
        bool answered = false;
        for (const engine::HttpResponse& r : g.answers) {
            if (r.id != g.probe) continue;
            answered = true;
            g.online = r.status == 200 && r.body.find("\"ok\"") != std::string::npos;
        }
        if (!answered && waited < kProbeMs) return false;
        if (!g.online) {
            g.phase = WebGame::Phase::Playing;
            return true;
        }
        g.session.reset();  // never stepped: nothing of it was seen
        g.primerLocal.emplace(g.primerGames);
        g.primer.emplace(g.http, *g.primerLocal, g.onlineAccount, g.outbox);
        g.primer->SignIn(nullptr);
        g.phase = WebGame::Phase::Priming;
        g.phaseStartMs = ms;
        return false;
    }
    g.primer->Advance(kStep);
    const bool ready = g.primer->spareTickets() > 0 && g.primer->outbox().empty();
    if (!ready && waited < kPrimeMs) return false;
    g.primer.reset();
    g.primerLocal.reset();
    StartPlay(g, g.seed, false);
    g.phase = WebGame::Phase::Playing;
    return true;
}

// The sounds are still to be made (after the player's session's first frame).
bool SoundsPending(const WebGame& g) {
    return !g.audioStarted && g.session && !g.watch && !g.ghostPending && g.session->steps() > 1;
}

engine::Scene* CurrentScene(WebGame& g) {
    if (g.watch) return &g.watch->session().scene();
    return g.session ? &g.session->scene() : nullptr;
}

// The bytes the page hands over, as a view (the page frees them after the call).
std::string_view Bytes(const char* bytes, int length) {
    return length > 0 && bytes ? std::string_view(bytes, static_cast<size_t>(length)) : std::string_view();
}

}  // namespace

extern "C" {

// Starts the game on a canvas of `width` x `height` device pixels.
EMSCRIPTEN_KEEPALIVE void hs_start(int width, int height, double seed) {
    if (g_game) return;
    g_game = new WebGame();
    WebGame& g = *g_game;
    hop::sounds::DeferSynthesis(true);
    g.touches.SetScreenSize(width, height);
    g.width = width;
    g.height = height;
    g.seed = static_cast<uint64_t>(seed);
    engine::HttpRequest health;
    health.path = "/healthz";
    health.timeoutSeconds = kProbeMs / 1000;
    g.probe = g.http.Send(std::move(health));
    StartPlay(g, g.seed, false);
}

// The name the player typed in the page's field.
EMSCRIPTEN_KEEPALIVE void hs_rename(const char* name) {
    if (!g_game || !g_game->session || !g_game->session->online()) return;
    g_game->session->online()->Rename(name);
}

// A run to watch, as the board fetched it: 1 when it is taken (watched from the next frame), 0
// when it is refused (the console says why).
EMSCRIPTEN_KEEPALIVE int hs_watch(const char* bytes, int length) {
    if (!g_game) return 0;
    std::string error;
    if (g_game->watchRequests.Request(Bytes(bytes, length), error)) return 1;
    engine::Log::Warning(error);
    return 0;
}

// The day's best run as the ghost: 1 when it is taken (the game starts again on its seed with
// the ghost once its path is made, over the next frames), 0 when it is refused.
EMSCRIPTEN_KEEPALIVE int hs_ghost(const char* bytes, int length) {
    if (!g_game) return 0;
    std::string error;
    if (!g_game->ghost.SetReplay(Bytes(bytes, length), error)) {
        engine::Log::Warning(error);
        return 0;
    }
    g_game->ghostPending = true;
    return 1;
}

// One frame at page time `ms`: the game's step (which draws), then the sound it needs. After the
// first frame is shown, the sounds are synthesised between frames (hs_between), then the audio
// starts. Returns 1 while the game runs, 0 once it has quit, 2 before it has started (the page
// is finding out whether it is served by the online board: nothing was drawn).
EMSCRIPTEN_KEEPALIVE int hs_frame(double ms) {
    if (!g_game) return 0;
    WebGame& g = *g_game;
    if (g.phase != WebGame::Phase::Playing && !Prepare(g, ms)) return 2;
    g.clock.SetNow(ms);
    if (!g.watch && !g.ghostPending) {
        if (std::shared_ptr<const hop::app::Replay> run = g.watchRequests.Take()) {
            EndPlay(g);
            g.watch = std::make_unique<hop::app::WatchRun>(HostParts(g), g.width, g.height, g.touches, std::move(run));
            if (g.audioStarted) g.watch->session().StartAudio(kSampleRate, 2);
        }
    }
    bool running = true;
    if (g.watch) {
        if (!g.watch->Step()) {
            g.watch.reset();  // Back: the player's game again, from its start screen
            StartPlay(g, g.seed, g.ghost.ready());
        }
    } else if (g.ghostPending) {
        EndPlay(g);
        // Nothing is drawn meanwhile: the page keeps its last picture.
        if (g.ghost.Prepare(kGhostSlice)) {
            g.ghostPending = false;
            const hop::app::Replay* run = g.ghost.replay();
            std::optional<engine::RunTicket> daily = std::move(g.dailyTicket);
            g.dailyTicket.reset();
            StartPlay(g, run ? run->header.seed : g.seed, true, std::move(daily));
        }
    } else {
        if (g.online) {
            // Whole steps of 1/60 s for the time the page gives, at most four a frame.
            if (g.lastMs < 0) g.lastMs = ms - kStep * 1000;
            g.owed = std::min(g.owed + (ms - g.lastMs) / 1000, 4 * kStep);
            g.lastMs = ms;
            for (int i = 0; i < 4 && running && g.owed >= kStep - 1e-6; ++i) {
                g.owed -= kStep;
                running = g.session->Step();
            }
            if (engine::OnlineGamesService* board = g.session->online(); board && board->renameWanted()) AskName(*board);
            if (engine::OnlineGamesService* board = g.session->online())
                if ((g.dailyTicket = board->TakeDailyTicket())) {
                    // The daily run starts once the ghost's path is made (over the next frames).
                    g.dailyBest = board->dailyBestReplay();
                    EndPlay(g);
                    std::string why;
                    g.ghost.Clear();
                    if (!g.dailyBest.empty() && !g.ghost.SetReplay(g.dailyBest, why))
                        engine::Log::Warning("daily climb: the day's best run is not shown as a ghost: " + why);
                    g.ghostPending = true;
                    g.audio.Pump();
                    return 1;
                }
            // A daily run's restart: the player's game again.
            if (g.playingDaily && g.session->scene().loadCount() > 1) {
                EndPlay(g);
                g.ghost.Clear();
                StartPlay(g, g.seed, false);
            }
        } else {
            running = g.session->Step();
        }
    }
    g.audio.Pump();
    return running ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void hs_resize(int width, int height) {
    if (!g_game) return;
    WebGame& g = *g_game;
    g.width = width;
    g.height = height;
    g.touches.SetScreenSize(width, height);
    // A watched run keeps its recorded screen; its picture is fitted into the new one.
    if (g.watch) g.watch->SetHostSize(width, height);
    else engine::Screen::SetSize(width, height);
}

// phase: 0 down, 1 move, 2 up, 3 cancel; canvas pixels from the top-left.
EMSCRIPTEN_KEEPALIVE void hs_pointer(int pointer, int phase, float x, float y) {
    if (g_game) g_game->touches.Pointer(pointer, static_cast<engine::web::WebTouchSource::Phase>(phase & 3), x, y);
}

EMSCRIPTEN_KEEPALIVE void hs_key(int right, int down, int repeat) {
    if (g_game) g_game->touches.Key(right != 0, down != 0, repeat != 0);
}

// Whether the game has shown a frame yet (its first waits for the drafts of what it shows).
EMSCRIPTEN_KEEPALIVE int hs_shown() { return g_game && g_game->renderer.shown() ? 1 : 0; }

// Work between frames (the page calls hs_between in a task of its own after a frame while
// hs_pending says there is some): a picture's next rows at its size, else the sounds' next notes,
// a few milliseconds at most; the audio starts once the sounds are made.
EMSCRIPTEN_KEEPALIVE int hs_pending() { return g_game && (g_game->renderer.painting() || SoundsPending(*g_game)) ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE void hs_between() {
    if (!g_game) return;
    WebGame& g = *g_game;
    if (g.renderer.painting()) {
        g.renderer.PaintSome();
        return;
    }
    if (!SoundsPending(g)) return;
    const double until = emscripten_get_now() + kSynthesisMsPerSlice;
    bool more = hop::sounds::SynthesiseSome(kSynthesisSlice);
    while (more && emscripten_get_now() < until) more = hop::sounds::SynthesiseSome(kSynthesisSlice);
    if (!more) {
        g.session->StartAudio(kSampleRate, 2);
        g.audioStarted = true;
    }
}

// The width of the play area (engine/render/PlayArea.h) on a `width` x `height` page.
EMSCRIPTEN_KEEPALIVE int hs_play_width(int width, int height) { return engine::PlayAreaFor(width, height).width; }

// The page was hidden or lost the focus (1) or shown again (0). Hidden: fingers lift, a run under
// way opens its pause screen, sound stops, the store is flushed. Shown: the clock resumes where it stopped.
EMSCRIPTEN_KEEPALIVE void hs_visibility(int hidden) {
    if (!g_game) return;
    WebGame& g = *g_game;
    g.audio.Pause(hidden != 0);
    if (hidden) {
        g.touches.CancelAll();
        // Coming back finds a run under way paused, not live.
        if (g.session) {
            // A run on the online board records the pause, so the server pauses it there too.
            if (g.session->LookAway() && g.ranked) g.ranked->LookAway();
            g.session->store().Flush();
        }
    } else {
        g.clock.Resync();
        g.lastMs = -1;
    }
}

// The game's state for the page's test hook: the simulator's final snapshot, the backend's counts,
// the buttons and platforms; `full` adds the last frame's pictures and texts. Valid until the next
// call.
EMSCRIPTEN_KEEPALIVE const char* hs_state(int full) {
    if (!g_game) return "{}";
    WebGame& g = *g_game;
    engine::Scene* scene = CurrentScene(g);
    if (!scene) return "{\"preparing\":true}";
    nlohmann::json s = hop::app::FinalSnapshot(*scene);
    s["frames"] = g.watch ? g.watch->session().steps() : g.session->steps();
    s["watching"] = g.watch ? nlohmann::json(g.watch->speed()) : nlohmann::json(nullptr);
    s["watch_over"] = g.watch && g.watch->over();
    s["watch_points"] = g.watch ? nlohmann::json(g.watch->points()) : nlohmann::json(nullptr);
    s["ghost"] = g.ghostShown;
    s["realtime"] = engine::Time::Main().realtimeSinceStartup();
    s["drawn"] = g.renderer.framesDrawn();
    s["pictures"] = g.renderer.picturesUploaded();
    s["drafts"] = g.renderer.draftsShown();
    s["unchanged"] = g.renderer.framesUnchanged();
    s["background_redraws"] = g.renderer.backgroundRedraws();
    s["sounds_ready"] = g.audioStarted;
    s["screen"] = {engine::Screen::width(), engine::Screen::height()};
    // Where the active buttons are (canvas pixels from the top-left), so a test can press them.
    nlohmann::json centres = nlohmann::json::object();
    for (auto& [name, button] : s["buttons"].items()) {
        (void)button;
        engine::GameObject* o = scene->FindObject(name);
        if (auto* rect = o ? o->GetComponent<engine::RectTransform>() : nullptr) {
            const engine::Vec2 c = rect->ScreenCenter();
            centres[name] = {c.x, static_cast<float>(engine::Screen::height()) - c.y};
        }
    }
    // The watching's controls (which are pictures, not buttons: the page's touches are theirs).
    for (const char* name : {"WatchBack", "WatchSpeed1", "WatchSpeed2", "WatchSpeed4", "GhostSwitch"}) {
        engine::GameObject* o = g.watch || std::string_view(name) == "GhostSwitch" ? scene->FindObject(name) : nullptr;
        if (!o) continue;
        const engine::Rect r = engine::RectTransform::ScreenRectOf(*o);
        // In the page's pixels: a watched run's screen is fitted into the canvas.
        engine::Vec2 c = r.center();
        if (g.watch) {
            const float rw = static_cast<float>(engine::Screen::width()), rh = static_cast<float>(engine::Screen::height());
            const float k = std::min(g.width / rw, g.height / rh);
            c = {(g.width - rw * k) / 2 + c.x * k, (g.height - rh * k) / 2 + c.y * k};
        }
        centres[name] = {c.x, static_cast<float>(g.height) - c.y};
    }
    s["button_centres"] = std::move(centres);
    // The online board as the game sees it (no token).
    if (engine::OnlineGamesService* board = g.session && !g.watch ? g.session->online() : nullptr) {
        nlohmann::json o = {{"online", board->online()},   {"name", board->account().name},
                            {"player_id", board->account().playerId}, {"outbox", board->outbox().runs().size()},
                            {"spares", board->spareTickets()}, {"recording", g.ranked && g.ranked->recording()},
                            {"rename_error", board->renameError()}, {"world_board", board->worldScreen().has_value()}};
        const engine::DailyClimbStatus daily = board->Status();
        o["daily"] = {{"offered", daily.offered}, {"attempts", daily.attempts}, {"attempts_left", daily.attemptsLeft},
                      {"playing", daily.playing}, {"seed", board->daily().seed}, {"best_run_id", board->daily().bestRunId},
                      {"best_replay", !board->dailyBestReplay().empty()}};
        if (const auto& last = board->lastOutcome()) {
            const char* verdicts[] = {"waiting", "accepted", "refused", "taken_before"};
            o["last_run"] = {{"verdict", verdicts[static_cast<int>(last->verdict)]}, {"score", last->score}, {"reason", last->reason}};
        }
        if (auto view = board->worldScreen()) {
            nlohmann::json buttons = nlohmann::json::array();
            for (const engine::ScreenButton& b : view->buttons)
                buttons.push_back({{"label", b.label},
                                   {"x", b.rect.x + b.rect.width / 2},
                                   {"y", static_cast<float>(engine::Screen::height()) - (b.rect.y + b.rect.height / 2)}});
            o["board_buttons"] = std::move(buttons);
            o["board_close"] = {view->closeButton.x + view->closeButton.width / 2,
                                static_cast<float>(engine::Screen::height()) - (view->closeButton.y + view->closeButton.height / 2)};
            nlohmann::json rows = nlohmann::json::array();
            std::vector<engine::PixelRect> rects;
            engine::service_screens::LeaderboardRowRects(*view, static_cast<float>(engine::Screen::height()), rects);
            for (size_t i = 0; i < view->rows.size(); ++i) {
                const engine::LeaderboardRow& r = view->rows[i];
                const engine::PixelRect at = i < rects.size() ? rects[i] : engine::PixelRect{};
                // [rank, name, score, the player's own, run id, x, y of its centre in canvas pixels from the top-left]
                rows.push_back({r.rank, r.name, r.score, r.localPlayer, r.runId, at.x + at.width / 2,
                                static_cast<float>(engine::Screen::height()) - (at.y + at.height / 2)});
            }
            o["board_rows"] = std::move(rows);
            o["watch_notice"] = std::string(board->watchNotice());
            o["board_note"] = view->note;
        }
        s["online"] = std::move(o);
    }
    // Where the active platforms stand (world x, y), so a test can pick a hop that lands.
    nlohmann::json platforms = nlohmann::json::array();
    std::vector<hop::PlatformLogic*> found;
    scene->FindAll(found);
    for (hop::PlatformLogic* p : found) {
        const engine::Vec3 at = p->transform().position();
        platforms.push_back({at.x, at.y});
    }
    s["platforms"] = std::move(platforms);
    // The last frame's pictures and texts as drawn: [kind, picture or text, x, y, w, h, r, g, b, a],
    // and a text's em in canvas pixels (before any shrinking to fit) and whether it shrinks to fit.
    nlohmann::json items = nlohmann::json::array();
    if (const engine::DrawList* frame = full ? g.renderer.lastFrame() : nullptr) {
        for (const engine::DrawItem& item : frame->items()) {
            const bool text = item.kind == engine::DrawKind::Text;
            // A plain fill (a service's sheet over the screen) is an image named "fill".
            const std::string_view what = text ? item.text : item.picture.name.empty() ? std::string_view("fill") : item.picture.name;
            if (text && what.empty()) continue;
            const char* kind = text ? "text" : item.kind == engine::DrawKind::Quad ? "quad" : "image";
            if (text)
                items.push_back({kind, what, item.rect.x, item.rect.y, item.rect.width, item.rect.height, item.color.r, item.color.g,
                                 item.color.b, item.color.a, item.fontPixels, item.shrinkToFit});
            else
                items.push_back({kind, what, item.rect.x, item.rect.y, item.rect.width, item.rect.height, item.color.r, item.color.g,
                                 item.color.b, item.color.a});
        }
    }
    s["drawn_items"] = std::move(items);
    g.state = s.dump();
    return g.state.c_str();
}

}  // extern "C"

int main() { return 0; }
