#pragma once
// The effects switch: a press flips "SoundOff"; the overlay shows while effects are off.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace hop {

class SoundButton : public engine::Component {
    HS_COMPONENT(SoundButton)
public:
    engine::Ref<engine::GameObject> Lock;

    void UpdateState();
    void Switch();

    void Start() override { UpdateState(); }
    void RemapRefs(const engine::CloneMap& map) override;
};

}  // namespace hop
