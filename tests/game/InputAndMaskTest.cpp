// Touch classification and the worn mask.
#include <gtest/gtest.h>

#include "engine/store/KeyValueStore.h"
#include "game/player/InputTouch.h"
#include "game/scene/Art.h"
#include "tests/game/GameHarness.h"

using hop::test::GameHarness;

// The harness lives through all four cases, so each one clears the raised events first and then
// expects its own pair in order: the screen event, then the side. The middle pixel belongs to the
// right half: x = mid gives right, x = mid - 0.5 gives left.
TEST(InputTouchTest, SidesFollowTheFirstTouchInItsBeganFrameOnly) {
    GameHarness h;
    h.Frame();
    const float mid = h.width() * 0.5f;
    struct Case {
        float x;
        const char* side;
    };
    for (const Case c : {Case{mid, "InputTouch.OnTouchRight"}, Case{mid - 0.5f, "InputTouch.OnTouchLeft"},
                         Case{0, "InputTouch.OnTouchLeft"}, Case{h.width() - 1, "InputTouch.OnTouchRight"}}) {
        h.raised.clear();
        h.TouchAt({c.x, 100});
        // A second frame follows so that an event raised again after the first one would break the
        // exact list below.
        h.Frame(2);
        std::vector<std::string> input;
        for (auto& r : h.raised)
            if (r.name.rfind("InputTouch.", 0) == 0) input.push_back(r.name);
        EXPECT_EQ(input, (std::vector<std::string>{"InputTouch.OnTouchScreen", c.side})) << c.x;
        EXPECT_EQ(h.Count("InputTouch.OnTouchScreen"), 1);
        h.Frame(20);
    }
}

// The events are not cleared in this test, so the counts add up: the one left tap is the held
// finger's, and the one right tap comes from the last part.
TEST(InputTouchTest, AHeldFingerGivesOneTapAndHidesASecondFinger) {
    GameHarness h;
    h.Frame();
    h.Hold({10, 10});
    h.Frame(30);
    EXPECT_EQ(h.Count("InputTouch.OnTouchLeft"), 1);
    h.TapRight();  // a second finger while the first is held
    h.Frame(5);
    EXPECT_EQ(h.Count("InputTouch.OnTouchRight"), 0);
    // The first finger has to be up, with a frame run to notice it, before new touches can count
    // again.
    h.Release();
    h.Frame();
    // Two fingers in one frame: only the first counts.
    h.TapRight();
    h.TapLeft();
    h.Frame(2);
    EXPECT_EQ(h.Count("InputTouch.OnTouchRight"), 1);
    EXPECT_EQ(h.Count("InputTouch.OnTouchLeft"), 1);
}

// Entry 0 of the list is a null sprite, so index 0 means no mask and the mask count includes that
// empty entry.
TEST(MaskTest, NoStoredMaskWearsTheFirstEntryWhichIsNone) {
    GameHarness h;
    EXPECT_FALSE(h.pm().mask->gameObject().activeSelf());
    EXPECT_EQ(h.pm().listMask.size(), static_cast<size_t>(hop::art::kMaskCount));
    EXPECT_EQ(h.pm().listMask[0], nullptr);
}

TEST(MaskTest, StoredMaskIsWornAndAnIndexOutsideTheListIsRefused) {
    {
        GameHarness h({.prefs = {{"MASK", 3}}});
        EXPECT_TRUE(h.pm().mask->gameObject().activeSelf());
        EXPECT_EQ(h.pm().mask->sprite, hop::art::Mask(3));
    }
    // One index lies past the end and one below zero, so both bounds are tested. The expected
    // warning spells out the number of masks and must follow it if it changes.
    for (int bad : {99, -2}) {
        GameHarness h({.prefs = {{"MASK", bad}}});
        EXPECT_FALSE(h.pm().mask->gameObject().activeSelf()) << bad;
        EXPECT_TRUE(h.Logged(engine::LogLevel::Warning, "Stored mask " + std::to_string(bad) + " is not among the 8 masks; no mask is worn"));
    }
}

TEST(MaskTest, SetMaskStoresTheIndexAndKeepsTheWornMask) {
    GameHarness h;
    // The count is taken first because only the one save made by SetMask matters, not those made
    // before it.
    const int saves = h.persistence_.SaveCount();
    h.pm().SetMask(hop::art::Mask(3));
    EXPECT_EQ(h.store_.GetInt("MASK"), 3);
    EXPECT_TRUE(h.Logged(engine::LogLevel::Info, "mask 3"));
    EXPECT_EQ(h.persistence_.SaveCount(), saves + 1);
    EXPECT_FALSE(h.pm().mask->gameObject().activeSelf()) << "put on at the next load";
    h.pm().SetMask(nullptr);
    // The default of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(h.store_.GetInt("MASK", -1), 0);
    EXPECT_TRUE(h.Logged(engine::LogLevel::Info, "mask 0"));
    // An unknown sprite leaves the stored 0 alone and logs nothing, which shows only once the
    // earlier lines are cleared.
    h.logs.clear();
    h.pm().SetMask(engine::MakeSprite("not_a_mask"));
    EXPECT_EQ(h.store_.GetInt("MASK", -1), 0);
    EXPECT_TRUE(h.logs.empty());
}
