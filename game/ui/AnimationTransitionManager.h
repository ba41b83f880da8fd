#pragma once
// Runs the opening wipe at every scene start; the screen is covered from the first frame.
#include <functional>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace hop {

class AnimationTransition;

class AnimationTransitionManager : public engine::Component {
    HS_COMPONENT(AnimationTransitionManager)
public:
    engine::Ref<AnimationTransition> animationTransition;

    // Activates the wipe and closes it.
    void DoAnimIn(std::function<void()> callback);

    void Awake() override;
    void Start() override;
    void RemapRefs(const engine::CloneMap& map) override;

private:
    void ShowWipe();
};

}  // namespace hop
