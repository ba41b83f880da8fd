#pragma once
// The ghost of a recorded run added to the main scene (game/player/GhostCharacter.h): its see-through
// character in the world, under the player, and its switch in the HUD under the pause button.
#include <functional>
#include <memory>

#include "engine/scene/Scene.h"
#include "game/player/GhostPath.h"

namespace hop {

// Name of the switch's UI object: a touch on it is the switch's (app/tools/GhostSwitchTouches.h).
inline constexpr const char* kGhostSwitchName = "GhostSwitch";

struct GhostOptions {
    std::shared_ptr<const GhostPath> path;
    // Where the switch is kept (GhostCharacter::keep); empty: the session's store.
    std::function<void(bool shown)> keep = {};
    bool shown = true;  // with `keep`: the choice the scene starts with
};

// Adds the ghost to a scene the main builder has built (it finds the HUD for its switch).
void BuildGhost(engine::Scene& scene, const GhostOptions& options);

}  // namespace hop
