#pragma once
// The games-service set-up that every scene load runs, and the link to the game's store page.
#include <string>
#include <string_view>

namespace hop {

// The leaderboard the best score is reported to and the leaderboard screen opens on; a setting of
// the deployment, named on the games service.
inline constexpr std::string_view kLeaderboardId = "hopscale.best_score";

// Activates the installed games service as the platform's social service and points its
// leaderboard screen at `leaderboardId`. Nothing without an installed service.
void SetUpGamesService(std::string_view leaderboardId);

// "market://details?id=" followed by `appId`.
std::string StoreLink(std::string_view appId);

}  // namespace hop
