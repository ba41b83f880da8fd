/*
 * Tweens the local x of each child between its resting place and a point two screen widths out,
 * flipping the sign from one child to the next. Slides in leave handles behind for StopSlides to
 * kill. Slides out restore the layout on completion instead.
 */
#include "game/ui/AnimButtonHierarchy.h"

#include "engine/anim/TweenShortcuts.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"

namespace hop {

namespace {
constexpr float kBackOvershoot = 0.6f;
float FarX() { return static_cast<float>(2 * engine::Screen::width()); }
}  // namespace

void AnimButtonHierarchy::DoAnimIn() {
    float sign = 1;
    size_t i = 0;
    for (engine::Transform* child : transform().children()) {
        const engine::Vec3 p = child->localPosition();
        child->SetLocalPosition({sign * FarX(), p.y, p.z});
        engine::Tween t = engine::DOLocalMoveX(*child, p.x, 1.0f).SetDelay(delay).SetEase(engine::Ease::OutBack, kBackOvershoot);
        if (i < kMaxSlides) slides_[i++] = t;
        sign = -sign;
    }
}

void AnimButtonHierarchy::StopSlides() {
    for (engine::Tween& t : slides_) t.Kill();
}

void AnimButtonHierarchy::DoAnimOut() {
    float sign = 1;
    for (engine::Transform* child : transform().children()) {
        // The spot the child leaves from is given back to it after the slide, because the next
        // DoAnimIn takes the current position as its target.
        const engine::Vec3 home = child->localPosition();
        engine::DOLocalMoveX(*child, sign * FarX(), 1.0f)
            .SetDelay(delay)
            .SetEase(engine::Ease::OutBack, kBackOvershoot)
            .OnComplete([this, child, home] {
                gameObject().SetActive(false);
                child->SetLocalPosition(home);
            });
        sign = -sign;
    }
}

}  // namespace hop
