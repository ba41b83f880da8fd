#pragma once
// An "ad" or "games" trace line for every call the game makes on the local services and every
// event they report:
//   {"kind":"ad","op":...,"ad":...,"value":...,"error":...,"detail":...}
//   {"kind":"games","op":...,"leaderboard":...,"score":...,"success":...}
// A field is written only when the call or event has it.
#include <nlohmann/json.hpp>

#include "app/session/RunTrace.h"
#include "engine/services/LocalAdService.h"
#include "engine/services/LocalGamesService.h"

namespace hop::app {

class ServicesTrace final : public engine::AdServiceObserver, public engine::GamesServiceObserver {
public:
    explicit ServicesTrace(Trace& trace) : trace_(trace) {}

    void OnAdActivity(const engine::AdActivity& a) override {
        nlohmann::json f = {{"op", a.op}};
        if (!a.ad.empty()) f["ad"] = a.ad;
        if (a.value) f["value"] = *a.value;
        if (!a.error.empty()) f["error"] = a.error;
        if (!a.detail.empty()) f["detail"] = a.detail;
        trace_.Write("ad", std::move(f));
    }
    void OnGamesActivity(const engine::GamesActivity& a) override {
        nlohmann::json f = {{"op", a.op}};
        if (!a.leaderboard.empty()) f["leaderboard"] = a.leaderboard;
        if (a.score) f["score"] = *a.score;
        if (a.success) f["success"] = *a.success;
        trace_.Write("games", std::move(f));
    }

private:
    Trace& trace_;
};

}  // namespace hop::app
