/*
 * Scales the layer by orthographicSize / designSize every frame: 30 over 15 gives 2.
 */
#include "game/world/ZoomWithCamera.h"

namespace hop {

void ZoomWithCamera::Update() {
    engine::Camera* c = cam();
    if (!c || designSize <= 0) return;
    const float s = c->orthographicSize / designSize;
    transform().SetLocalScale({s, s, 1});
}

}  // namespace hop
