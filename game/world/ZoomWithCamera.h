#pragma once
// A layer riding on the camera that keeps its size on screen while the camera zooms: its scale
// follows the camera's view height against the one it was laid out for. The looping hills use
// it, so they stand on the bottom edge of the view and span its width at every zoom.
#include "game/run/MonoBehaviorHelper.h"

namespace hop {

class ZoomWithCamera : public MonoBehaviorHelper {
    HS_COMPONENT(ZoomWithCamera)
public:
    // The camera's half-height the layer was laid out for.
    float designSize = 15;

    void Start() override { Update(); }
    void Update() override;
};

}  // namespace hop
