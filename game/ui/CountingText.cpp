#include "game/ui/CountingText.h"

#include <charconv>
#include <cmath>

#include "engine/anim/Ease.h"
#include "engine/anim/TweenShortcuts.h"
#include "engine/base/Time.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"

namespace hop {

void CountingText::RemapRefs(const engine::CloneMap& map) { map.Remap(pop); }

void CountingText::CountTo(int value) {
    value_ = value;
    if (!known_) {
        known_ = true;
        Write(aim());
        return;
    }
    Retarget();
}

void CountingText::Hold() {
    ++held_;
    Retarget();
}

void CountingText::Arrive() {
    if (held_ == 0) return;
    --held_;
    Retarget();
    Pop();
}

void CountingText::Retarget() {
    const int64_t to = aim();
    if (counting_) {
        // Still on its way: it heads for the new value from where it set out.
        to_ = to;
        return;
    }
    if (to == shown_) return;
    if (to - shown_ == 1 || shown_ - to == 1) {
        Write(to);
        return;
    }
    counting_ = true;
    from_ = shown_;
    to_ = to;
    elapsed_ = 0;
}

void CountingText::Update() {
    if (!counting_) return;
    elapsed_ += engine::Time::Main().deltaTime();
    if (elapsed_ >= kCountTime) {
        counting_ = false;
        Write(to_);
        Pop();
        return;
    }
    const float k = engine::EaseValue(engine::Ease::OutQuad, elapsed_ / kCountTime);
    const double step = static_cast<double>(to_ - from_) * static_cast<double>(k);
    const int64_t v = from_ + static_cast<int64_t>(std::llround(step));
    if (v != shown_) Write(v);
    // The last number lands with the pop, however early the rounding reaches it.
    if (v == to_) {
        counting_ = false;
        Pop();
    }
}

void CountingText::Write(int64_t v) {
    shown_ = v;
    auto* t = gameObject().GetComponent<engine::UIText>();
    if (!t) return;
    // In place: the text keeps its buffer from one number to the next.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    t->text.assign(prefix);
    t->text.append(digits, end);
}

void CountingText::Pop() {
    engine::Transform* t = pop.get();
    if (!t) return;
    pop_.Kill();
    t->SetLocalScale({kPop, kPop, 1});
    pop_ = engine::DOScale(*t, engine::Vec3{1, 1, 1}, 0.25f).SetEase(engine::Ease::OutBack, 1.5f);
}

}  // namespace hop
