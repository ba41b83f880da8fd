#include "server/ReplayPlay.h"

#include <nlohmann/json.hpp>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "app/session/GameSession.h"
#include "engine/base/FixedStepClock.h"
#include "engine/services/LocalAdService.h"
#include "engine/services/LocalGamesService.h"
#include "game/player/PlayerManager.h"
#include "game/run/GameManager.h"
#include "game/scene/MainScene.h"
#include "server/RunRules.h"

namespace hop::server {

PlayResult PlayReplay(const app::Replay& replay) {
    const auto& h = replay.header;
    // Read over the services' own defaults, as the simulator reads a replay's header.
    engine::LocalAdSettings ads;
    engine::LocalGamesSettings games;
    std::string why;
    engine::LocalAdService::ParseSettings(h.ads, ads, why);
    engine::LocalGamesService::ParseSettings(h.games, games, why);
    int64_t wallClock = 0;
    app::ParseWallClock(h.clock, wallClock);

    engine::FixedStepClock clock(h.dt);
    app::SessionParts parts;
    parts.clock = &clock;
    app::SessionSetup setup;
    setup.seed = h.seed;
    setup.width = h.width;
    setup.height = h.height;
    for (const auto& [k, v] : h.store) {
        if (auto* i = std::get_if<int>(&v)) setup.prefs.emplace_back(k, *i);
        else setup.prefTexts.emplace_back(k, std::get<std::string>(v));
    }
    setup.ads = app::GameAdSettings(ads, h.seed);
    setup.games = games;
    setup.log = [](engine::LogLevel, std::string_view) {};
    setup.beforeLoad = [&](app::GameSession&) { app::UseSteppedWallClock(wallClock); };
    // A reload builds the scene again: the store it finds then is the run's end store (the
    // restart writes and flushes in the frame that asks for the reload).
    app::GameSession* live = nullptr;
    std::string storeAtReload;
    setup.build = [&](engine::Scene& scene) {
        if (live && storeAtReload.empty()) storeAtReload = StoreJson(live->store().All());
        BuildMainScene(scene);
    };
    app::GameSession session(parts, std::move(setup));
    live = &session;
    app::ReplayTouchSource touches(replay);
    session.SetTouches(&touches);
    session.PlayLookAways(&replay.lookAways);

    const auto readRun = [&](PlayResult& r) {
        r.points = 0;
        r.gameOver = false;
        if (auto* gm = session.scene().FindFirstActive<GameManager>()) r.points = gm->GetPoint();
        if (auto* pm = session.scene().FindFirstActive<PlayerManager>()) r.gameOver = pm->isGameOver;
    };
    PlayResult result;
    PlayResult beforeLast;  // the run as the last frame found it
    while (result.frames < replay.frames) {
        if (result.frames + 1 == replay.frames) readRun(beforeLast);
        const bool running = session.Step();
        ++result.frames;
        if (session.scene().loadCount() > 1) {
            if (result.frames == replay.frames) {
                // The restart is the run's last frame: the run ended as that frame found it.
                result.points = beforeLast.points;
                result.gameOver = beforeLast.gameOver;
                result.endedAtRestart = true;
                result.store = storeAtReload;
                return result;
            }
            result.restarted = true;
            break;
        }
        if (!running) break;
    }
    readRun(result);
    result.store = StoreJson(session.store().All());
    return result;
}

bool WriteFrame(int fd, const std::string& bytes) {
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    unsigned char head[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                             static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    std::string all(reinterpret_cast<char*>(head), 4);
    all += bytes;
    size_t done = 0;
    while (done < all.size()) {
        const ssize_t w = write(fd, all.data() + done, all.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

namespace {
bool ReadAll(int fd, char* p, size_t n) {
    while (n > 0) {
        const ssize_t r = read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}
}  // namespace

bool ReadFrame(int fd, std::string& bytes, size_t max) {
    unsigned char head[4];
    if (!ReadAll(fd, reinterpret_cast<char*>(head), 4)) return false;
    const size_t n = head[0] | head[1] << 8 | head[2] << 16 | static_cast<size_t>(head[3]) << 24;
    if (n > max) return false;
    bytes.resize(n);
    return ReadAll(fd, bytes.data(), n);
}

int RunVerifyWorker(int in, int out) {
    // The worker dies with its server, and leaves stopping to it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGTERM, SIG_IGN);
    // The first scene a process makes paints the game's pictures; made here, before any
    // request, it is not a verification's cost.
    {
        app::Replay warm;
        warm.header.ads = kRankedAds;
        warm.frames = 1;
        PlayReplay(warm);
    }
    // Ready: a run's deadline starts from here, not from the process's start.
    if (!WriteFrame(out, "ready")) return 1;
    std::string request;
    while (ReadFrame(in, request, 64u << 20)) {
        nlohmann::json answer;
        auto parsed = app::ParseReplay(request);
        if (!parsed.replay) {
            answer = {{"error", parsed.error}};
        } else {
            const PlayResult r = PlayReplay(*parsed.replay);
            answer = {{"points", r.points}, {"game_over", r.gameOver}, {"restarted", r.restarted},
                      {"ended_at_restart", r.endedAtRestart}, {"frames", r.frames},
                      {"store", nlohmann::json::parse(r.store)}};
        }
        if (!WriteFrame(out, answer.dump())) return 1;
    }
    return 0;
}

}  // namespace hop::server
