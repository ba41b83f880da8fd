/*
 * Redirects a cloned shadow's reference to the character through the clone map.
 */
#include "game/player/RotateShadow.h"

#include "engine/scene/CloneMap.h"

namespace hop {

void RotateShadow::RemapRefs(const engine::CloneMap& map) { map.Remap(playerTransform); }

}  // namespace hop
