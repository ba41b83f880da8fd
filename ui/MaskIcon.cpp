/*
 * Passes the icon's own image reference through the clone map.
 */
#include "ui/MaskIcon.h"

#include "platform/CloneMap.h"

namespace hop {

void MaskIcon::RemapRefs(const engine::CloneMap& map) { map.Remap(spriteMask); }

}  // namespace hop
