#pragma once
// One mask of the shop: its picture, its price and its stored unlock key.
#include <string>

#include "core/MonoBehaviorHelper.h"
#include "platform/UIImage.h"

namespace hop {

class MaskIcon : public MonoBehaviorHelper {
    HS_COMPONENT(MaskIcon)
public:
    engine::Ref<engine::UIImage> spriteMask;
    std::string id;
    int price = 0;
    void RemapRefs(const engine::CloneMap& map) override;
};

}  // namespace hop
