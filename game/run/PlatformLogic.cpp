/*
 * Takes a platform from reuse to sinking and back. OnEnable clears the sinking state, DoMove
 * starts the downward tween, and Sunk deactivates the object and asks the game manager to spawn.
 * OnEnable and OnDisable both kill the transform's tweens, so an old sink cannot drag a reused
 * platform.
 */
#include "game/run/PlatformLogic.h"

#include "engine/anim/TweenShortcuts.h"
#include "engine/scene/CloneMap.h"
#include "game/run/DiamondLogic.h"
#include "game/run/GameManager.h"

namespace hop {

void PlatformLogic::RemapRefs(const engine::CloneMap& map) {
    map.Remap(diamond);
    map.Remap(lastScore);
    map.Remap(bestScore);
    map.Remap(col);
}

void PlatformLogic::SetPosition(engine::Vec2 p) { transform().SetPosition({p.x, p.y, 0}); }

void PlatformLogic::ActivateDiamond() {
    if (diamond) diamond->gameObject().SetActive(true);
}

void PlatformLogic::ShowBest(bool shown) {
    if (bestScore) bestScore->SetActive(shown);
}

void PlatformLogic::ShowLast(bool shown) {
    if (lastScore) lastScore->SetActive(shown);
}

void PlatformLogic::HideExtras() {
    ShowLast(false);
    ShowBest(false);
    if (diamond) diamond->gameObject().SetActive(false);
}

void PlatformLogic::Awake() {
    col = gameObject().GetComponent<engine::Collider2D>();
    HideExtras();
}

void PlatformLogic::OnEnable() {
    sinking_ = false;
    if (col) col->SetEnabled(true);
    engine::TweenManager::Main().KillTarget(&transform());
}

void PlatformLogic::OnDisable() {
    sinking_ = false;
    HideExtras();
    engine::TweenManager::Main().KillTarget(&transform());
}

void PlatformLogic::DoMove() {
    const float h = cam() ? cam()->orthographicSize : 5.0f;
    const float y = transform().position().y;
    sinking_ = true;
    // With the fallback h of 5, a platform at y 3 ends at -7 after two seconds.
    engine::DOMoveY(transform(), y - 2 * h, 2.0f).OnComplete([this] { Sunk(); });
}

void PlatformLogic::Sunk() {
    // Deactivation comes before DoSpawn, so this platform is already inactive when the next one is
    // asked for.
    gameObject().SetActive(false);
    if (GameManager* gm = gameManager()) gm->DoSpawn();
    engine::TweenManager::Main().KillTarget(&transform());
}

}  // namespace hop
