// GameManager's games-service calls and store links.
#include "core/GameManager.h"

namespace hop {

void GameManager::LogIn() {}
void GameManager::LogOut() {}
void GameManager::PostToLeaderboard(int) {}
void GameManager::ShowLeaderboardUI() {}
void GameManager::Like() {}
void GameManager::GoToApp() {}

}  // namespace hop
