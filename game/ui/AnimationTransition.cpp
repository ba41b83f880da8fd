/*
 * Slides two panels between x = 0, where they cover the screen, and an offset to either side,
 * where they are clear of it. Both directions store the caller's callback, raise a start event
 * through the interface controller, place the panels and tween them. One panel's completion ends
 * the wipe: the left one when closing, the right one when opening. The end event is raised before
 * the callback runs.
 */
#include "game/ui/AnimationTransition.h"

#include "engine/anim/TweenShortcuts.h"
#include "engine/base/Application.h"
#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "game/ui/CanvasManager.h"

namespace hop {

void AnimationTransition::RemapRefs(const engine::CloneMap& map) {
    map.Remap(leftImage);
    map.Remap(rightImage);
}

float AnimationTransition::OpenOffset() const {
    // In the units of the canvas the panels sit on: half the screen width, measured on that
    // canvas, takes each half-screen panel just off its edge on any screen size and aspect.
    float width = static_cast<float>(engine::Screen::width());
    // The nearest canvas at or above this object sets the width; the screen width stands in when
    // there is none. With ratio 1, divide 2 and a canvas 1080 wide the offset is 540.
    for (const engine::Transform* t = &transform(); t; t = t->parent()) {
        if (const auto* canvas = t->gameObject().GetComponent<engine::Canvas>()) {
            width = canvas->size().x;
            break;
        }
    }
    return ratio * width / divide;
}

void AnimationTransition::TakeBackgroundColour() {
    engine::Camera* c = cam();
    if (!c) return;
    if (leftImage) leftImage->color = c->backgroundColor;
    if (rightImage) rightImage->color = c->backgroundColor;
}

void AnimationTransition::PlacePanels(float leftX, float rightX) {
    // The anchored position lives in the transform's local x and y: only x changes.
    if (engine::UIImage* l = leftImage.get()) {
        engine::Vec3 p = l->transform().localPosition();
        l->transform().SetLocalPosition({leftX, p.y, p.z});
    }
    if (engine::UIImage* r = rightImage.get()) {
        engine::Vec3 p = r->transform().localPosition();
        r->transform().SetLocalPosition({rightX, p.y, p.z});
    }
}

void AnimationTransition::OnEnable() {
    // Covered at once, whatever the panels showed before.
    TakeBackgroundColour();
    PlacePanels(0, 0);
}

void AnimationTransition::DoAnimationIn(std::function<void()> callback) {
    inCallback_ = std::move(callback);
    // Activation has to come before the panels are placed: on an inactive object it runs OnEnable,
    // which puts them at 0, and the closing slide would have no distance left to cover.
    gameObject().SetActive(true);
    if (CanvasManager* cm = canvasManager()) cm->_AnimationTransitionInStart();
    TakeBackgroundColour();
    const float d = OpenOffset();
    PlacePanels(-d, d);
    if (engine::UIImage* l = leftImage.get())
        engine::DOLocalMoveX(l->transform(), 0, timeAnim).SetEase(engine::Ease::InQuad).OnComplete([this] { PanelsMet(); });
    if (engine::UIImage* r = rightImage.get())
        engine::DOLocalMoveX(r->transform(), 0, timeAnim).SetEase(engine::Ease::InQuad);
    // Without a left panel there is no tween to report the end, so the closing sequence carries on
    // at once.
    if (!leftImage) PanelsMet();
}

// Runs with the panels closed, so the requested collection falls while the screen is covered.
void AnimationTransition::PanelsMet() {
    engine::Application::RequestMemoryCollection();
    engine::Time::Main().targetFrameRate = 60;
    StartRoutine(FinishIn());
}

engine::Routine AnimationTransition::FinishIn() {
    // Real time: the covered screen hands over even while the game's time stands still.
    co_await engine::WaitForSecondsRealtime{kInEndPause};
    if (CanvasManager* cm = canvasManager()) cm->_AnimationTransitionInEnd();
    // The callback is taken out and the member cleared before the call, so it runs once and may
    // itself store a new one by starting another wipe.
    std::function<void()> cb = std::move(inCallback_);
    inCallback_ = nullptr;
    if (cb) cb();
}

void AnimationTransition::DoAnimationOut(std::function<void()> callback) {
    outCallback_ = std::move(callback);
    if (CanvasManager* cm = canvasManager()) cm->_AnimationTransitionOutStart();
    TakeBackgroundColour();
    // The panels stay closed through the delay and then part: 0.3 s plus the default 0.6 s makes
    // 0.9 s until finished runs.
    PlacePanels(0, 0);
    const float d = OpenOffset();
    auto finished = [this] {
        if (CanvasManager* cm = canvasManager()) cm->_AnimationTransitionOutEnd();
        std::function<void()> cb = std::move(outCallback_);
        outCallback_ = nullptr;
        // The object goes off before the callback, which therefore finds the wipe already gone.
        gameObject().SetActive(false);
        if (cb) cb();
    };
    if (engine::UIImage* l = leftImage.get())
        engine::DOLocalMoveX(l->transform(), -d, timeAnim).SetDelay(kOutDelay).SetEase(engine::Ease::OutQuad);
    if (engine::UIImage* r = rightImage.get())
        engine::DOLocalMoveX(r->transform(), d, timeAnim)
            .SetDelay(kOutDelay)
            .SetEase(engine::Ease::OutQuad)
            .OnComplete(finished);
    else
        finished();
}

}  // namespace hop
