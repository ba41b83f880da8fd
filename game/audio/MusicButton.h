#pragma once
// The music switch: a press flips "MusicOff"; the overlay shows while music is off.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace hop {

class MusicButton : public engine::Component {
    HS_COMPONENT(MusicButton)
public:
    engine::Ref<engine::GameObject> Lock;

    void UpdateState();
    void Switch();

    void Start() override { UpdateState(); }
    void RemapRefs(const engine::CloneMap& map) override;
};

}  // namespace hop
