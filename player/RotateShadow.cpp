/*
 * Hands playerTransform to the clone map, so a copied shadow can follow the copied character.
 */
#include "player/RotateShadow.h"

#include "platform/CloneMap.h"

namespace hop {

void RotateShadow::RemapRefs(const engine::CloneMap& map) { map.Remap(playerTransform); }

}  // namespace hop
