#pragma once
// A looping background layer: its children form a strip. Every frame the layer is shifted against
// the camera's horizontal movement, and the leftmost part, once it is behind the camera and out of
// view, is moved to the right end of the strip; when a zoom out opens the view left of the strip,
// the rightmost part, out of view, is moved to its left end instead (one part a frame at most).
#include <vector>

#include "engine/base/Math.h"
#include "game/run/MonoBehaviorHelper.h"

namespace hop {

class Parallaxing : public MonoBehaviorHelper {
    HS_COMPONENT(Parallaxing)
public:
    bool isLooping = false;
    // The strip's parts, left to right (children of the layer, which die with it).
    std::vector<engine::Transform*> backgroundPart;
    engine::Vec3 previousCamPos;
    float smoothing = 1;

    void Start() override;
    void Update() override;

    // A copy rebuilds its own strip at its start.
    Parallaxing() = default;
    Parallaxing(const Parallaxing& o)
        : MonoBehaviorHelper(o), isLooping(o.isLooping), previousCamPos(o.previousCamPos), smoothing(o.smoothing) {}
};

}  // namespace hop
