/*
 * Deactivates its own object, not the one that touched it, when triggered.
 */
#include "game/world/ObstacleDestroyer.h"

#include "engine/scene/GameObject.h"

namespace hop {

void ObstacleDestroyer::OnTriggerEnter2D(engine::Collider2D&) {
    gameObject().SetActive(false);
    transform().SetPosition({0, 0, 0});
}

}  // namespace hop
