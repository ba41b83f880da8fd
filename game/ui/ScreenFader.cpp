/*
 * Runs one fade at a time on a canvas group and tidies up when it ends. Show, Hide and Fade stop
 * the running tween, note the target opacity and hand the new tween to Start; Finished then sets
 * the final state and calls the completion. A new fade replaces the completion of the one it
 * interrupts.
 */
#include "game/ui/ScreenFader.h"

#include <utility>

#include "engine/anim/TweenShortcuts.h"
#include "engine/scene/GameObject.h"

namespace hop {

void ScreenFader::Show(engine::CanvasGroup* g, float duration, engine::TweenCallback done) {
    if (!g) return;
    g->alpha = 0;
    g->gameObject().SetActive(true);
    tween_.Kill();
    to_ = 1;
    Start(g, engine::DOFade(*g, 1.0f, duration), std::move(done), false);
    // Touches are accepted from the start of the fade-in, not from its end.
    if (touches_ == Touches::FollowFade) {
        g->interactable = true;
        g->blocksRaycasts = true;
    }
}

void ScreenFader::Hide(engine::CanvasGroup* g, float duration, engine::TweenCallback done) {
    if (!g) return;
    tween_.Kill();
    to_ = 0;
    Start(g, engine::DOFade(*g, 0.0f, duration), std::move(done), true);
    // The group stops answering at once but still blocks raycasts until Finished, so a press
    // during the fade does not reach what lies beneath.
    if (touches_ == Touches::FollowFade) g->interactable = false;
}

void ScreenFader::Fade(engine::CanvasGroup* g, float from, float to, float duration, engine::TweenCallback done) {
    if (!g) return;
    tween_.Kill();
    to_ = to;
    // Only a target of exactly 0 switches the object off at the end.
    Start(g, engine::DOFade(*g, to, duration).From(from), std::move(done), to == 0);
}

void ScreenFader::Start(engine::CanvasGroup* g, engine::Tween tween, engine::TweenCallback done, bool hideAtEnd) {
    group_ = g;
    done_ = std::move(done);
    hideAtEnd_ = hideAtEnd;
    tween_ = tween.OnComplete([this] { Finished(); });
}

void ScreenFader::Finished() {
    if (engine::CanvasGroup* g = group_) {
        if (hideAtEnd_ && touches_ == Touches::FollowFade) g->blocksRaycasts = false;
        g->alpha = to_;
        if (hideAtEnd_) g->gameObject().SetActive(false);
    }
    // The completion may start the next fade of this fader.
    engine::TweenCallback done = std::move(done_);
    // Called from a local, so that a fade started inside it can fill done_ without destroying the
    // callback that is running.
    if (done) done();
}

}  // namespace hop
