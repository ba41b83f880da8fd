#pragma once
// The main scene's content: every object, template and setting of the game.
#include "engine/scene/Scene.h"

namespace hop {

// Where the character starts; slot 0 of the path is the platform under it.
constexpr float kPlayerStartX = 0, kPlayerStartY = 1;

void BuildMainScene(engine::Scene& scene);

}  // namespace hop
