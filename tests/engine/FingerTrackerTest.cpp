// What a backend's events become for the game: one change of phase per finger a frame, fingers in
// the order they went down, each screen finger its own touch id.
#include "engine/input/FingerTracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::FingerTracker;
using engine::Touch;
using engine::TouchPhase;

// A frame's touches as "id:phase" words, e.g. "10:B 0:S".
std::string Frame(FingerTracker& tracker) {
    std::vector<Touch> touches;
    tracker.Report(touches);
    std::string said;
    for (const Touch& t : touches) {
        const char* phase = "BMSEC" + static_cast<int>(t.phase);
        said += (said.empty() ? "" : " ") + std::to_string(t.fingerId) + ":" + std::string(phase, 1);
    }
    return said;
}

TEST(FingerTracker, EachFingerChangesPhaseOnceAFrameInTheOrderTheyWentDown) {
    FingerTracker fingers;
    // The mouse presses and lets go between two frames; a screen finger goes down after it.
    fingers.Down(0, {10, 10});
    fingers.Lift(fingers.Find(0), {10, 10}, false);
    fingers.DownKey(555, {50, 60});
    EXPECT_EQ(Frame(fingers), "0:B 10:B");
    fingers.Move(fingers.FindKey(555), {52, 60});
    fingers.DownKey(555, {0, 0});  // the same finger again: nothing new
    EXPECT_EQ(Frame(fingers), "0:E 10:M");
    EXPECT_EQ(Frame(fingers), "10:S");
    EXPECT_EQ(fingers.FindKey(555)->position.x, 52);

    // A key's tap begins and ends in two frames even when pressed twice in one.
    fingers.Tap(2, {800, 960});
    fingers.Tap(2, {800, 960});
    fingers.DownKey(777, {1, 1});
    EXPECT_EQ(Frame(fingers), "10:S 2:B 2:B 11:B");
    fingers.CancelAll();
    EXPECT_EQ(Frame(fingers), "10:C 2:E 2:E 11:C");
    EXPECT_EQ(Frame(fingers), "");
    EXPECT_EQ(fingers.FindKey(555), nullptr);
}

TEST(FingerTracker, ScreenFingersTakeIdsFromTenToNineHundredNinetyNineThenRoundAgain) {
    FingerTracker fingers;
    std::vector<int> ids;
    for (int i = 0; i < 991; ++i) {
        fingers.DownKey(i, {0, 0});
        std::vector<Touch> began;
        fingers.Report(began);
        ASSERT_EQ(began.size(), 1u);
        ids.push_back(began[0].fingerId);
        fingers.Lift(fingers.FindKey(i), {0, 0}, false);
        std::vector<Touch> ended;
        fingers.Report(ended);
    }
    EXPECT_EQ(ids.front(), 10);
    EXPECT_EQ(ids[989], 999);
    EXPECT_EQ(ids.back(), 10);
}

}  // namespace

namespace {

// Left / A and Right / D on every backend: each press a tap in the middle of its half, however
// long it is held, so a press while the other key is held is a hop of its own.
TEST(FingerTracker, EachKeyPressIsATapOfItsOwnWhileAnotherKeyIsHeld) {
    FingerTracker fingers;
    fingers.Key(false, true, false, 400, 800);
    std::vector<Touch> touches;
    fingers.Report(touches);
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].phase, TouchPhase::Began);
    EXPECT_FLOAT_EQ(touches[0].position.x, 100);
    EXPECT_FLOAT_EQ(touches[0].position.y, 400);
    EXPECT_EQ(Frame(fingers), "1:E");
    // Left stays held (its repeats come), then Right goes down: the first touch of its frame.
    fingers.Key(false, true, true, 400, 800);
    EXPECT_EQ(Frame(fingers), "");
    fingers.Key(true, true, false, 400, 800);
    touches.clear();
    fingers.Report(touches);
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].phase, TouchPhase::Began);
    EXPECT_FLOAT_EQ(touches[0].position.x, 300);
    EXPECT_EQ(Frame(fingers), "2:E");
    fingers.Key(false, false, false, 400, 800);
    fingers.Key(true, false, false, 400, 800);
    EXPECT_EQ(Frame(fingers), "") << "releases add nothing";
    // Two presses of one key between two frames are two taps.
    fingers.Key(true, true, false, 400, 800);
    fingers.Key(true, false, false, 400, 800);
    fingers.Key(true, true, false, 400, 800);
    EXPECT_EQ(Frame(fingers), "2:B 2:B");
    EXPECT_EQ(Frame(fingers), "2:E 2:E");
}

}  // namespace
