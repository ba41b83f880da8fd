#pragma once
// A HUD counter's text ("X " and a number) that counts to a new value instead of jumping: a
// reward counts up, a purchase counts down, eased over kCountTime, and the counter pops as the
// count arrives. A change of one is shown at once. Units on their way to the counter (a picked
// diamond flying to it) are held back until they arrive, each with its pop.
//
// Only the text and the pop move: the value itself is the store's, changed at once elsewhere.
// The count runs in game time, frame by frame in Update, so a restart's kill of every tween
// never leaves it half way.
#include <cstdint>
#include <string>

#include "engine/anim/Tween.h"
#include "engine/scene/Component.h"
#include "engine/ui/UIText.h"

namespace hop {

class CountingText : public engine::Component {
    HS_COMPONENT(CountingText)
public:
    static constexpr float kCountTime = 0.6f;
    // How far the popped element grows when a count or a held unit arrives.
    static constexpr float kPop = 1.15f;

    // Written before the number.
    std::string prefix = "X ";
    // What pops as a count arrives (the counter's icon and text together); none: nothing pops.
    engine::Ref<engine::Transform> pop;

    // The counter's new value. The first value is shown at once; later ones are counted to.
    void CountTo(int value);
    // One unit is on its way: the text keeps showing one less until it arrives.
    void Hold();
    // A held unit has arrived: it is shown, and the counter pops.
    void Arrive();

    // What the text shows now.
    int64_t shown() const { return shown_; }
    // Whether the text still moves toward the value.
    bool counting() const { return counting_; }

    CountingText() = default;
    CountingText(const CountingText& o) : engine::Component(o), prefix(o.prefix), pop(o.pop) {}

    void Update() override;
    void RemapRefs(const engine::CloneMap& map) override;

private:
    int64_t aim() const { return value_ - held_; }
    void Retarget();
    void Write(int64_t v);
    void Pop();

    bool known_ = false, counting_ = false;
    int64_t value_ = 0, shown_ = 0, from_ = 0, to_ = 0;
    int held_ = 0;
    float elapsed_ = 0;
    engine::Tween pop_;
};

}  // namespace hop
