// GameManager's games-service calls and store links.
#include "engine/base/Application.h"
#include "engine/scene/Scene.h"
#include "engine/services/GamesService.h"
#include "game/run/GameManager.h"
#include "game/services/GamesSetup.h"
#include "game/ui/LinkNotice.h"

namespace hop {

// Returns before the answer is known; authenticated changes only when the callback runs, and stays
// as it was if no service is active.
void GameManager::LogIn() {
    engine::GamesService* social = engine::GamesService::ActiveSocial();
    if (!social) return;
    // The answer may come after a reload: only the controller of the scene that asked hears it.
    engine::Ref<GameManager> self(this);
    social->SignIn([self](bool success) {
        if (GameManager* gm = self.get()) gm->authenticated = success;
    });
}

void GameManager::LogOut() {
    if (engine::GamesService* social = engine::GamesService::ActiveSocial()) social->SignOut();
}

// A score that arrives before sign-in has succeeded is dropped, not queued. The report's result is
// ignored, so a failed post is not retried here.
void GameManager::PostToLeaderboard(int score) {
    if (!authenticated) return;
    engine::GamesService* social = engine::GamesService::ActiveSocial();
    if (!social) return;
    social->ReportScore(static_cast<int64_t>(score), leaderboardId, [](bool) {});
}

void GameManager::ShowLeaderboardUI() {
    if (!authenticated) return;
    if (engine::GamesService* social = engine::GamesService::ActiveSocial()) social->ShowLeaderboardUI();
}

// Opens this app's own store link by passing its identifier down the same path as any other app.
void GameManager::Like() { GoToApp(engine::Application::identifier()); }

void GameManager::GoToApp(std::string_view appId) { LinkNotice::Open(scene(), StoreLink(appId), LinkNotice::kStoreFailed); }

}  // namespace hop
