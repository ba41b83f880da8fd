/*
 * Activates the installed service first and only then looks up the active social service, because
 * the default leaderboard is set on whatever that lookup returns.
 */
#include "game/services/GamesSetup.h"

#include "engine/services/GamesService.h"

namespace hop {

void SetUpGamesService(std::string_view leaderboardId) {
    engine::GamesService* games = engine::GamesService::Main();
    if (!games) return;
    games->Activate();
    if (engine::GamesService* social = engine::GamesService::ActiveSocial())
        social->SetDefaultLeaderboardForUI(leaderboardId);
}

std::string StoreLink(std::string_view appId) { return "market://details?id=" + std::string(appId); }

}  // namespace hop
