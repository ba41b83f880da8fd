// GameManager's pool of parallax sprites.
#include "core/GameManager.h"

namespace hop {

ParallaxSprite* GameManager::CreateParallax() { return nullptr; }
void GameManager::CreateListParallax(int) {}
ParallaxSprite* GameManager::GetParallaxSprite() { return nullptr; }
void GameManager::DoSpawnParallax() {}
void GameManager::AddNewParallax() {}

}  // namespace hop
