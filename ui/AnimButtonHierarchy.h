#pragma once
// Slides a group of buttons (the children of its object) in from alternating sides whenever the
// group becomes active; DoAnimOut slides them away and switches the group off.
#include "platform/Component.h"

namespace hop {

class AnimButtonHierarchy : public engine::Component {
    HS_COMPONENT(AnimButtonHierarchy)
public:
    // Start delay of the slides in and out, in seconds.
    float delay = 0;

    void DoAnimIn();
    void DoAnimOut();

    void OnEnable() override { DoAnimIn(); }
};

}  // namespace hop
