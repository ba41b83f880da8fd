#pragma once
// The two tutorial hints (left half: short hop, right half: long hop). They slide in when the
// opening wipe begins, pulse at each touch on their side, and slide away 2 s after the first
// touch, which also switches this object off.
#include "engine/ui/RectTransform.h"
#include "game/run/MonoBehaviorHelper.h"

namespace hop {

class AnimationTextTuto : public MonoBehaviorHelper {
    HS_COMPONENT(AnimationTextTuto)
public:
    // Start delay of the slides in and out, in seconds.
    float delay = 0;
    bool firstTouchDone = false;
    engine::Ref<engine::RectTransform> textLeft;
    engine::Ref<engine::RectTransform> textRight;

    // Seconds between the first touch and the slide out.
    static constexpr float kExitAfter = 2.0f;

    // Half a hop.
    float animTime() const;

    void DoAnimIn();
    void DoAnimOut();
    void OnTouchLeft();
    void OnTouchRight();
    void OnTouch();
    // Switches the hints off at once (the run is over).
    void Hide();

    AnimationTextTuto() = default;
    AnimationTextTuto(const AnimationTextTuto& o)
        : MonoBehaviorHelper(o), delay(o.delay), textLeft(o.textLeft), textRight(o.textRight) {}

    void OnEnable() override;
    void OnDisable() override;
    bool CallByName(std::string_view method) override;
    void RemapRefs(const engine::CloneMap& map) override;

private:
    void Pulse(engine::RectTransform* hint);
};

}  // namespace hop
