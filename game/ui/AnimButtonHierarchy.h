#pragma once
#include <array>
#include <cstddef>

#include "engine/anim/Tween.h"
// Slides a group of buttons (the children of its object) in from alternating sides whenever the
// group becomes active; DoAnimOut slides them away and switches the group off.
#include "engine/scene/Component.h"

namespace hop {

class AnimButtonHierarchy : public engine::Component {
    HS_COMPONENT(AnimButtonHierarchy)
public:
    // Start delay of the slides in and out, in seconds.
    float delay = 0;

    void DoAnimIn();
    void DoAnimOut();
    // Stops the slides in progress where they are (no completion runs).
    void StopSlides();

    void OnEnable() override { DoAnimIn(); }

    AnimButtonHierarchy() = default;
    AnimButtonHierarchy(const AnimButtonHierarchy& o) : engine::Component(o), delay(o.delay) {}

private:
    static constexpr size_t kMaxSlides = 8;
    std::array<engine::Tween, kMaxSlides> slides_{};
};

}  // namespace hop
