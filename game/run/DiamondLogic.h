#pragma once
// A diamond on a platform: collected when the character comes within half a unit of it.
#include "game/run/MonoBehaviorHelper.h"

namespace hop {

class DiamondLogic : public MonoBehaviorHelper {
    HS_COMPONENT(DiamondLogic)
public:
    engine::Ref<engine::Transform> p;
    void Update() override;
};

}  // namespace hop
