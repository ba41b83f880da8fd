#pragma once
// Keeps the shadow turned like the character's own transform, not like its spinning body.
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace hop {

class RotateShadow : public engine::Component {
    HS_COMPONENT(RotateShadow)
public:
    engine::Ref<engine::Transform> playerTransform;
    void Update() override {
        if (playerTransform) transform().SetRotation(playerTransform->rotation());
    }
    void RemapRefs(const engine::CloneMap& map) override;
};

}  // namespace hop
