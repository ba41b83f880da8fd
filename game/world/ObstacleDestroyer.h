#pragma once
// Anything that touches this trigger hides it and sends it back to the world origin.
#include "engine/scene/Component.h"

namespace hop {

class ObstacleDestroyer : public engine::Component {
    HS_COMPONENT(ObstacleDestroyer)
public:
    void OnTriggerEnter2D(engine::Collider2D& other) override;
};

}  // namespace hop
