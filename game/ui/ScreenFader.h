#pragma once
// Fades one screen (a canvas group) in and out, and keeps what it lets through in step with what
// is seen: a screen that follows touches takes them from the first frame of its fade-in, stops
// taking them the moment its fade-out begins and stops blocking them only once it is gone. A new
// fade stops the running one (without its completion).
#include "engine/anim/Tween.h"
#include "engine/ui/CanvasGroup.h"

namespace hop {

class ScreenFader {
public:
    // Whether the fades also switch the group's interactable and blocks-touches flags.
    enum class Touches { Untouched, FollowFade };

    explicit ScreenFader(Touches touches = Touches::Untouched) : touches_(touches) {}

    // From transparent to opaque: the group is switched on at once; `done` runs at the end.
    void Show(engine::CanvasGroup* group, float duration, engine::TweenCallback done = {});
    // From where it is to transparent; at the end the group is switched off, then `done` runs.
    void Hide(engine::CanvasGroup* group, float duration, engine::TweenCallback done = {});
    // From `from` (where the fade's first step starts) to `to`; at the end the opacity is exactly
    // `to`, a group faded to 0 is switched off, then `done` runs.
    void Fade(engine::CanvasGroup* group, float from, float to, float duration, engine::TweenCallback done = {});
    // Stops the running fade where it is, without its completion.
    void Kill() { tween_.Kill(); }

private:
    void Start(engine::CanvasGroup* group, engine::Tween tween, engine::TweenCallback done, bool hideAtEnd);
    void Finished();

    Touches touches_;
    engine::Tween tween_;
    engine::CanvasGroup* group_ = nullptr;
    engine::TweenCallback done_;
    float to_ = 0;
    bool hideAtEnd_ = false;
};

}  // namespace hop
