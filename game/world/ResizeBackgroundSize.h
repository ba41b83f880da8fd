#pragma once
// Full-screen backdrop: at its start, stretches the sprite on its own object to cover exactly the
// main camera's view (the picture follows the screen's aspect ratio; nothing is cropped).
#include "engine/scene/Component.h"

namespace hop {

class ResizeBackgroundSize : public engine::Component {
    HS_COMPONENT(ResizeBackgroundSize)
public:
    void Start() override;
};

}  // namespace hop
