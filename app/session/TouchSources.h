#pragma once
// Two touch sources read as one: the first one's touches first, then the second's (the desktop's
// live touches and its scripted ones, the simulator's script and its bot).
#include <vector>

#include "engine/input/Input.h"

namespace hop::app {

class BothTouchSources final : public engine::TouchSource {
public:
    BothTouchSources(engine::TouchSource& a, engine::TouchSource& b) : a_(a), b_(b) {}
    void Poll(double now, std::vector<engine::Touch>& out) override {
        a_.Poll(now, out);
        b_.Poll(now, out);
    }

private:
    engine::TouchSource& a_;
    engine::TouchSource& b_;
};

}  // namespace hop::app
