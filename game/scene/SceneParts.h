#pragma once
// The main scene is built in parts, each in its own file; BuildMainScene calls them in order.
#include "engine/scene/Scene.h"

namespace hop {

// game/scene/UiScene.cpp: the canvas with the HUD, the screens, the wipe, the shop and the prompts.
void BuildUi(engine::Scene& scene);
// game/scene/BackgroundScene.cpp: the colour theme, the backdrop, the looping layers and the parallax
// template.
void BuildBackground(engine::Scene& scene);
// The parallax sprite template that BuildBackground made, for GameManager.paralaxSpritePrefab
// (nullptr when there is none).
engine::Transform* ParallaxTemplate(engine::Scene& scene);
// game/scene/ServicesScene.cpp: the ad orchestrator and the games service.
void BuildServices(engine::Scene& scene);

}  // namespace hop
