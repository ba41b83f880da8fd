#pragma once
// Colour theme: the background (the camera's clear colour) starts at the stored colour and, from
// the first touch, blends every timeChangeColor + 3 seconds to a colour drawn from the palette,
// storing each colour reached. The game over ends the cycle after the blend in flight.
#include <vector>

#include "engine/base/Math.h"
#include "game/run/MonoBehaviorHelper.h"

namespace hop {

class ColorManager : public MonoBehaviorHelper {
    HS_COMPONENT(ColorManager)
public:
    std::vector<engine::Color> colors;
    float timeChangeColor = 10;
    bool isGameOver = false;

    void OnGameStart();
    void OnGameOverStarted() { isGameOver = true; }
    void ChangeColor();

    void Awake() override { Restore(); }
    void OnEnable() override;
    void OnDisable() override;
    void OnApplicationQuit() override;

private:
    void Restore();
    void BlendEnded();
};

}  // namespace hop
