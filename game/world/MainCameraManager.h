#pragma once
// Camera follow (a glide to below the landing point at every hop), zoom (the view widens to keep
// the spikes in sight, never below a half-height of 15; on screens taller than 9:16 by as much
// more as they are narrower) and the opening zoom-out.
#include "engine/base/Math.h"
#include "game/run/MonoBehaviorHelper.h"

namespace hop {

class MainCameraManager : public MonoBehaviorHelper {
    HS_COMPONENT(MainCameraManager)
public:
    bool isGameOver = false;
    float yDecal = -3.5f;
    bool canZoom = false;
    const float maxZoomIn = 15;
    // The narrowest shape whose width the zoom rule was made for; taller screens zoom out more.
    static constexpr float kTallestAspectKept = 9.0f / 16.0f;

    float animTime() const;
    float zoomSpeed() const { return 2; }

    void UpdatePos(engine::Vec3 startPos, engine::Vec3 finalPos);

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

private:
    float GetDistance();
    void OnPlayerJumpStarted() { isGameOver = false; }
    void OnPlayerJumpEnded() { isGameOver = false; }
    void OnGameOverStarted() { isGameOver = true; }
    void OnAnimationTransitionOutStart();
    engine::Routine Opening();
};

}  // namespace hop
