// The script reader: inputs begin in their frame whatever order they were given in, inputs due
// together begin in the order given, and each ends in the next frame.
#include <gtest/gtest.h>

#include <vector>

#include "app/tools/ScriptedInput.h"
#include "engine/scene/Scene.h"

namespace {

using engine::TouchPhase;
using hop::app::ScriptedInput;

TEST(ScriptedInputTest, InputsBeginInTimeOrderAndTiesInTheOrderGiven) {
    // The size fixes where taps given by side land: a quarter or three quarters of the width, at
    // half the height. That makes x 250 for left and 750 for right, with y 1000.
    engine::Screen::SetSize(1000, 2000);
    // The list is out of time order on purpose: the second input is due first, and the first and
    // third are due together.
    std::vector<ScriptedInput> inputs(3);
    inputs[0].t = 0.5;
    inputs[0].right = true;
    inputs[1].t = 0.2;
    inputs[1].kind = ScriptedInput::Kind::Touch;
    inputs[1].pixel = {10, 20};
    inputs[2].t = 0.5;
    engine::Scene scene;
    hop::app::ScriptedTouchSource source(inputs, scene);
    struct Step {
        double now;
        std::vector<engine::Touch> touches;
    };
    // Finger numbers follow the order of beginning, so the touch at 0.2 gets 0 though it is second
    // in the list. The step at 5.0 shows that a finished script stays silent.
    const Step steps[] = {
        {0.1, {}},
        {0.2, {{0, {10, 20}, TouchPhase::Began}}},
        {0.3, {{0, {10, 20}, TouchPhase::Ended}}},
        {0.4, {}},
        {0.5, {{1, {750, 1000}, TouchPhase::Began}, {2, {250, 1000}, TouchPhase::Began}}},
        {0.6, {{1, {750, 1000}, TouchPhase::Ended}, {2, {250, 1000}, TouchPhase::Ended}}},
        {5.0, {}},
    };
    // One source is polled through all the steps, since each touch's end depends on the poll
    // before.
    for (const Step& step : steps) {
        std::vector<engine::Touch> out;
        source.Poll(step.now, out);
        // Stops the test on a wrong count, because the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(out.size(), step.touches.size()) << "at " << step.now;
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].fingerId, step.touches[i].fingerId) << "at " << step.now;
            EXPECT_EQ(out[i].phase, step.touches[i].phase) << "at " << step.now;
            EXPECT_EQ(out[i].position.x, step.touches[i].position.x) << "at " << step.now;
            EXPECT_EQ(out[i].position.y, step.touches[i].position.y) << "at " << step.now;
        }
    }
}

}  // namespace
