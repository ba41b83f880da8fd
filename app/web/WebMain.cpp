// The browser game: one game session on the web backend, stepped once per animation frame by the
// page (app/web/web-page.js). The page calls these exported functions; nothing here runs
// on its own.
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/session/GameSession.h"
#include "app/session/RunTrace.h"
#include "app/tools/DailyGhost.h"
#include "app/tools/GhostSwitchTouches.h"
#include "app/tools/WatchRun.h"
#include "backends/web/WebAudioDevice.h"
#include "backends/web/WebFrameClock.h"
#include "backends/web/WebRenderDevice.h"
#include "backends/web/WebStorePersistence.h"
#include "backends/web/WebTouchSource.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/render/PlayArea.h"
#include "engine/ui/RectTransform.h"
#include "game/run/PlatformLogic.h"
#include "game/scene/ArtPaint.h"
#include "game/scene/Sounds.h"

namespace {

constexpr int kSampleRate = 44100;
// The sounds are made after the first frame, a few milliseconds of each frame (the music alone is
// most of a second of work), so that no frame holds the page up.
constexpr double kSynthesisMsPerFrame = 3;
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
};
WebGame* g_game = nullptr;

// About half a frame of the page's: the ghost's path is made in slices this long.
constexpr std::chrono::milliseconds kGhostSlice{8};

hop::app::SessionParts HostParts(WebGame& g) {
    hop::app::SessionParts parts;
    parts.clock = &g.clock;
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

// The player's session, on `seed`, with the ghost when it is ready.
void StartPlay(WebGame& g, uint64_t seed, bool withGhost) {
    hop::app::SessionSetup setup;
    setup.seed = seed;
    setup.width = g.width;
    setup.height = g.height;
    setup.ads = hop::app::GameAdSettings(engine::LocalAdSettings{}, setup.seed);
    setup.games = engine::LocalGamesSettings{};
    setup.log = PageLog();
    if (withGhost) g.ghost.Attach(setup);
    g.ghostShown = withGhost && g.ghost.ready();
    g.session = std::make_unique<hop::app::GameSession>(HostParts(g), std::move(setup));
    if (g.ghostShown) {
        // The switch's touches are its own, before anything else sees them.
        g.ghostSwitch = std::make_unique<hop::app::GhostSwitchTouches>(g.touches, g.session->scene());
        g.session->SetTouches(g.ghostSwitch.get());
    }
    if (g.audioStarted) g.session->StartAudio(kSampleRate, 2);
}

// Leaves the player's session, its progress saved.
void EndPlay(WebGame& g) {
    if (!g.session) return;
    g.session->store().Flush();
    g.session.reset();
    g.ghostSwitch.reset();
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
    StartPlay(g, g.seed, false);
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
// first frame is shown, the sounds are synthesised a few milliseconds a frame, then the audio
// starts.
EMSCRIPTEN_KEEPALIVE int hs_frame(double ms) {
    if (!g_game) return 0;
    WebGame& g = *g_game;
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
            StartPlay(g, run ? run->header.seed : g.seed, true);
        }
    } else {
        running = g.session->Step();
        if (g.session->steps() > 1 && !g.audioStarted) {
            const double until = emscripten_get_now() + kSynthesisMsPerFrame;
            bool more = hop::sounds::SynthesiseSome(kSynthesisSlice);
            while (more && emscripten_get_now() < until) more = hop::sounds::SynthesiseSome(kSynthesisSlice);
            if (!more) {
                g.session->StartAudio(kSampleRate, 2);
                g.audioStarted = true;
            }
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
            g.session->LookAway();
            g.session->store().Flush();
        }
    } else {
        g.clock.Resync();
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
    s["ghost"] = g.ghostShown;
    s["realtime"] = engine::Time::Main().realtimeSinceStartup();
    s["drawn"] = g.renderer.framesDrawn();
    s["pictures"] = g.renderer.picturesUploaded();
    s["drafts"] = g.renderer.draftsShown();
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
    // Where the active platforms stand (world x, y), so a test can pick a hop that lands.
    nlohmann::json platforms = nlohmann::json::array();
    std::vector<hop::PlatformLogic*> found;
    scene->FindAll(found);
    for (hop::PlatformLogic* p : found) {
        const engine::Vec3 at = p->transform().position();
        platforms.push_back({at.x, at.y});
    }
    s["platforms"] = std::move(platforms);
    // The last frame's pictures and texts as drawn: [kind, picture or text, x, y, w, h, r, g, b, a].
    nlohmann::json items = nlohmann::json::array();
    if (const engine::DrawList* frame = full ? g.renderer.lastFrame() : nullptr) {
        for (const engine::DrawItem& item : frame->items()) {
            const bool text = item.kind == engine::DrawKind::Text;
            const std::string_view what = text ? item.text : item.picture.name;
            if (what.empty()) continue;
            const char* kind = text ? "text" : item.kind == engine::DrawKind::Quad ? "quad" : "image";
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
