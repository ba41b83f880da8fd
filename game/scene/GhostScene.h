#pragma once
// The ghost of a recorded run added to the main scene (game/player/GhostCharacter.h): its see-through
// character in the world, under the player, and its switch in the HUD under the pause button.
#include <memory>

#include "engine/scene/Scene.h"
#include "game/player/GhostPath.h"

namespace hop {

// Name of the switch's UI object: a touch on it is the switch's (app/tools/GhostSwitchTouches.h).
inline constexpr const char* kGhostSwitchName = "GhostSwitch";

// Adds the ghost to a scene the main builder has built (it finds the HUD for its switch).
void BuildGhost(engine::Scene& scene, std::shared_ptr<const GhostPath> path);

// The main scene with the ghost, for a session's builder: kept across reloads, as the builder runs
// again at each.
engine::Scene::Builder MainSceneWithGhost(std::shared_ptr<const GhostPath> path);

}  // namespace hop
