#pragma once
// The simulator's ad and games services: the local implementations, set up from --ads and
// --games, with an "ad" or "games" trace line for every call and every event they report.
//
//   --ads TEXT    init=ok|fail, fill=0..1, latency=S, retry=S, expiry=S, rewarded=watch|close|
//                 fail_open, viewer=auto|person (platform/LocalAdService.h). By default an
//                 automatic viewer closes interstitials as soon as they can be closed and watches
//                 rewarded ads to the end; viewer=person leaves closing to --touch on the close
//                 control.
//   --games TEXT  signin=ok|fail, latency=S (platform/LocalGamesService.h). Its state is kept in
//                 games.json in the data folder.
//
// Trace lines: {"kind":"ad","op":...,"ad":...,"value":...,"error":...,"detail":...} and
// {"kind":"games","op":...,"leaderboard":...,"score":...,"success":...}; a field is written only
// when the call or event has it.
#include <nlohmann/json.hpp>
#include <string>

#include "app/sim/Trace.h"
#include "platform/AdService.h"
#include "platform/FileStorePersistence.h"
#include "platform/GameLoop.h"
#include "platform/GamesService.h"
#include "platform/LocalAdService.h"
#include "platform/LocalGamesService.h"
#include "scene/Art.h"

namespace hop::sim {

struct SimServiceOptions {
    engine::LocalAdSettings ads = [] {
        engine::LocalAdSettings s;
        s.viewer = engine::AdViewer::WatchToEnd;
        return s;
    }();
    engine::LocalGamesSettings games;
};

// Applies the two settings texts (either may be empty); false with `error` naming the option on a problem.
inline bool ParseServiceSettings(const std::string& ads, const std::string& games, SimServiceOptions& out,
                              std::string& error) {
    std::string why;
    if (!engine::LocalAdService::ParseSettings(ads, out.ads, why)) {
        error = "--ads '" + ads + "': " + why;
        return false;
    }
    if (!engine::LocalGamesService::ParseSettings(games, out.games, why)) {
        error = "--games '" + games + "': " + why;
        return false;
    }
    return true;
}

// Installs both services for one run (before the scene loads; destroy it after the scene) and
// puts the previous ones back at the end.
class SimServices {
public:
    SimServices(const SimServiceOptions& options, uint64_t seed, Trace& trace, const std::string& dataDir)
        : adTrace_(trace),
          gamesTrace_(trace),
          ads_(AdSettings(options.ads, seed)),
          gamesFile_(dataDir, "games.json"),
          games_(gamesFile_, options.games) {
        engine::FullScreenOverlay::ResetFrameGuard();
        ads_.SetObserver(&adTrace_);
        games_.SetObserver(&gamesTrace_);
        previousAds_ = engine::AdService::SetMain(&ads_);
        previousGames_ = engine::GamesService::SetMain(&games_);
    }
    ~SimServices() {
        engine::AdService::SetMain(previousAds_);
        engine::GamesService::SetMain(previousGames_);
    }
    SimServices(const SimServices&) = delete;
    SimServices& operator=(const SimServices&) = delete;

    engine::LocalAdService& ads() { return ads_; }
    engine::LocalGamesService& games() { return games_; }

private:
    static engine::LocalAdSettings AdSettings(engine::LocalAdSettings s, uint64_t seed) {
        s.seed = seed;
        s.art = art::Body();
        s.title = "Hopscale";
        s.line = "Hop higher, outrun the spikes!";
        return s;
    }

    struct AdTrace final : engine::AdServiceObserver {
        explicit AdTrace(Trace& t) : trace(t) {}
        void OnAdActivity(const engine::AdActivity& a) override {
            nlohmann::json f = {{"op", a.op}};
            if (!a.ad.empty()) f["ad"] = a.ad;
            if (a.value) f["value"] = *a.value;
            if (!a.error.empty()) f["error"] = a.error;
            if (!a.detail.empty()) f["detail"] = a.detail;
            trace.Write("ad", std::move(f));
        }
        Trace& trace;
    };
    struct GamesTrace final : engine::GamesServiceObserver {
        explicit GamesTrace(Trace& t) : trace(t) {}
        void OnGamesActivity(const engine::GamesActivity& a) override {
            nlohmann::json f = {{"op", a.op}};
            if (!a.leaderboard.empty()) f["leaderboard"] = a.leaderboard;
            if (a.score) f["score"] = *a.score;
            if (a.success) f["success"] = *a.success;
            trace.Write("games", std::move(f));
        }
        Trace& trace;
    };

    AdTrace adTrace_;
    GamesTrace gamesTrace_;
    engine::LocalAdService ads_;
    engine::FileStorePersistence gamesFile_;
    engine::LocalGamesService games_;
    engine::AdService* previousAds_ = nullptr;
    engine::GamesService* previousGames_ = nullptr;
};

}  // namespace hop::sim
