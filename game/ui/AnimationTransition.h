#pragma once
// The screen wipe: two panels in the background colour that slide together to cover the screen
// (the closing wipe, before a restart) or apart to uncover it (the opening wipe, at every scene
// start). It raises the interface controller's four transition events.
#include <functional>

#include "engine/ui/UIImage.h"
#include "game/run/MonoBehaviorHelper.h"

namespace hop {

class AnimationTransition : public MonoBehaviorHelper {
    HS_COMPONENT(AnimationTransition)
public:
    engine::Ref<engine::UIImage> leftImage;
    engine::Ref<engine::UIImage> rightImage;
    // The panels' open offset is (ratio x screen width) / divide, the width in the panels'
    // canvas units.
    float ratio = 1;
    // Duration of one slide of the panels, in seconds.
    float timeAnim = 0.6f;
    float divide = 2;

    // Hold before the opening wipe's panels move, in seconds.
    static constexpr float kOutDelay = 0.3f;
    // Real-time pause between the panels meeting and the end of the closing wipe.
    static constexpr float kInEndPause = 0.2f;

    // Closing wipe; `callback` (may be empty) runs once the screen is covered.
    void DoAnimationIn(std::function<void()> callback);
    // Opening wipe; the caller activates the wipe's object first.
    void DoAnimationOut(std::function<void()> callback);

    float OpenOffset() const;

    AnimationTransition() = default;
    AnimationTransition(const AnimationTransition& o)
        : MonoBehaviorHelper(o), leftImage(o.leftImage), rightImage(o.rightImage), ratio(o.ratio),
          timeAnim(o.timeAnim), divide(o.divide) {}

    void OnEnable() override;
    void RemapRefs(const engine::CloneMap& map) override;

private:
    void TakeBackgroundColour();
    void PlacePanels(float leftX, float rightX);
    void PanelsMet();
    engine::Routine FinishIn();

    std::function<void()> inCallback_;
    std::function<void()> outCallback_;
};

}  // namespace hop
