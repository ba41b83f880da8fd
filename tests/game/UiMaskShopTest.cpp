// The mask shop: the carousel's wrapping, slots and turns, buying and selecting masks.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/ui/CountingText.h"
#include "game/ui/MaskIcon.h"
#include "game/ui/SelectMaskLogic.h"
#include "tests/game/UiHarness.h"

using hop::uitest::UiHarness;

namespace {

// Drives the mask shop through the test harness with button presses and simulated time, then
// checks the carousel, the stored preferences and the recorded events. Most tests begin with
// OpenShop, because the shop button sits on the game-over screen and the run has to end first. At
// reads where a list entry stands, ExpectAt checks it against multiples of kP, and SlotEntries
// turns the carousel's five slot pointers back into list indexes. Forget is called before a press
// whose records are to be counted, so that earlier writes and events do not mix in.
constexpr float kP = 340;  // the scene's slot spacing

// Ends the run and opens the shop, once its carousel has set itself up.
hop::SelectMaskLogic& OpenShop(UiHarness& h) {
    h.Frame();
    h.GameOver();
    h.ClickNow("ButtonMask");
    h.Seconds(1.3);
    return h.get<hop::SelectMaskLogic>("Carousel");
}

std::string Slot(int i) { return "MaskSlot" + std::to_string(i); }

struct Placed {
    float x, scale;
};
Placed At(UiHarness& h, int entry) {
    engine::Transform& t = h.must(Slot(entry)).transform();
    return {t.localPosition().x, t.localScale().x};
}

void ExpectAt(UiHarness& h, int entry, float x, float scale) {
    Placed p = At(h, entry);
    EXPECT_NEAR(p.x, x, 1e-3) << "entry " << entry;
    EXPECT_NEAR(p.scale, scale, 1e-4) << "entry " << entry;
    EXPECT_TRUE(h.active(Slot(entry))) << "entry " << entry;
}

// Compares pointers to find which list index each slot holds, from far left to far right. A slot
// that matches no entry adds nothing, so the result is then shorter than five and fails the
// comparison with the expected list.
std::vector<int> SlotEntries(const hop::SelectMaskLogic& c) {
    std::vector<int> out;
    for (const auto* slot : {&c.previousPrevious, &c.previous, &c.current, &c.next, &c.nextNext}) {
        for (int i = 0; i < static_cast<int>(c.listMask.size()); ++i)
            if (c.listMask[static_cast<size_t>(i)].get() == slot->get()) out.push_back(i);
    }
    return out;
}

}  // namespace

TEST(UiMaskShopTest, PositionsWrapIntoTheListBothWays) {
    UiHarness h;
    auto& c = OpenShop(h);
    ASSERT_EQ(c.listMask.size(), 8u);
    // The wrap has to give an index from 0 to 7 for negative positions too. In C++ -9 % 8 is -1,
    // which must become 7, while -8 and -16 leave 0 and must stay 0, not turn into 8. 25 is three
    // rounds of 8 plus 1.
    const int cases[][2] = {{0, 0}, {7, 7}, {8, 0}, {10, 2}, {-1, 7}, {-8, 0}, {-9, 7}, {-16, 0}, {-17, 7}, {25, 1}};
    for (auto& [p, want] : cases) EXPECT_EQ(c.GetPosition(p), c.listMask[static_cast<size_t>(want)].get()) << p;
}

TEST(UiMaskShopTest, TheFiveSlotsAreSetUpAndATurnBringsTheLeftNeighbourToTheMiddle) {
    UiHarness h;
    auto& c = OpenShop(h);
    EXPECT_EQ(SlotEntries(c), (std::vector<int>{6, 7, 0, 1, 2}));
    ExpectAt(h, 6, -2 * kP, 0);
    ExpectAt(h, 7, -kP, 0.5f);
    ExpectAt(h, 0, 0, 1);
    ExpectAt(h, 1, kP, 0.5f);
    ExpectAt(h, 2, 2 * kP, 0);
    for (int i : {3, 4, 5}) EXPECT_FALSE(h.active(Slot(i))) << i;

    h.ClickNow("ButtonNext");
    EXPECT_FALSE(c.buttonNext->enabled());
    EXPECT_FALSE(c.buttonPrevious->enabled());
    // ButtonNext lowers the position: with -1 in the middle the slots cover -3 to 1, which wrap to
    // 5, 6, 7, 0, 1.
    EXPECT_EQ(c.position, -1);
    EXPECT_EQ(SlotEntries(c), (std::vector<int>{5, 6, 7, 0, 1}));
    h.Seconds(0.2);
    EXPECT_TRUE(c.buttonNext->enabled());
    EXPECT_TRUE(c.buttonPrevious->enabled());
    h.Seconds(0.15);
    ExpectAt(h, 6, -kP, 0.5f);
    ExpectAt(h, 7, 0, 1);
    ExpectAt(h, 0, kP, 0.5f);
    ExpectAt(h, 1, 2 * kP, 0);
    ExpectAt(h, 2, 2 * kP, 0);  // left where it was, active, outside the slots
    EXPECT_TRUE(h.active(Slot(5)));
    EXPECT_NEAR(At(h, 5).scale, 0, 1e-6) << "the new far slot keeps the scale it had";

    // And back the other way.
    h.ClickNow("ButtonPrevious");
    h.Seconds(0.35);
    EXPECT_EQ(c.position, 0);
    EXPECT_EQ(SlotEntries(c), (std::vector<int>{6, 7, 0, 1, 2}));
    ExpectAt(h, 7, -kP, 0.5f);
    ExpectAt(h, 0, 0, 1);
    ExpectAt(h, 1, kP, 0.5f);
    ExpectAt(h, 2, 2 * kP, 0);
}

TEST(UiMaskShopTest, ATurnBeforeTheLastEndedStartsFromWhereTheLastWouldHaveLeftEachEntry) {
    UiHarness h;
    auto& c = OpenShop(h);
    h.ClickNow("ButtonNext");
    h.Frame(3);
    h.ClickNow("ButtonNext");  // 0.08 s later: the arrows are off, this press is ignored
    EXPECT_EQ(c.position, -1);
    h.Frame(10);
    c.OnClickedNext();  // 0.25 s after the first, before its tweens end
    EXPECT_EQ(c.position, -2);
    // Set at once to the start of its new tween: where the first turn is taking it.
    ExpectAt(h, 6, -kP, 0.5f);
    h.Seconds(0.4);
    // Position -2 in the middle gives positions -4 to 0, entries 4, 5, 6, 7, 0, and entry 6 ends
    // at full size after two turns.
    EXPECT_EQ(SlotEntries(c), (std::vector<int>{4, 5, 6, 7, 0}));
    ExpectAt(h, 5, -kP, 0.5f);
    ExpectAt(h, 6, 0, 1);
    ExpectAt(h, 7, kP, 0.5f);
    ExpectAt(h, 0, 2 * kP, 0);
}

TEST(UiMaskShopTest, ABalanceEqualToThePriceBuysAndSelectsTheMaskOnce) {
    UiHarness h({.prefs = {{"DIAMOND", 100}}});
    OpenShop(h);
    auto& cap = h.get<hop::MaskIcon>("mask_cap");
    EXPECT_EQ(h.text("SelectCaption1"), "UNLOCK 100");
    EXPECT_TRUE(h.active("MaskLock1"));
    EXPECT_FLOAT_EQ(h.get<engine::UIImage>("mask_cap").color.a, 0.5f);
    EXPECT_FLOAT_EQ(h.get<engine::UIText>("MaskTitle1").color.a, 0.5f);
    // Every refresh attaches the handler once more.
    cap.Logic();
    // One handler comes from showing the shop and one from the call above. The press below
    // therefore runs with two handlers attached and must still debit once.
    EXPECT_EQ(cap.button->onClick.listenerCount(), 2);
    h.Forget();
    h.ClickNow("ButtonSelect1");  // the right neighbour, at half size
    EXPECT_EQ(h.store.GetInt("DIAMOND"), 0);
    EXPECT_EQ(h.store.GetInt("mask_cap"), 1);
    EXPECT_EQ(h.Count("event", "GameManager.OnSetDiamond 0"), 1) << "bought once";
    EXPECT_GE(h.Find("store", "flush", h.Find("store", "set_int mask_cap=1")), 0);
    // The purchase is one save: its first flush already holds both the debit and the unlock.
    const int debit = h.Find("store", "set_int DIAMOND=0"), unlock = h.Find("store", "set_int mask_cap=1");
    ASSERT_GE(debit, 0);
    ASSERT_GE(unlock, 0);
    // Find gives the first flush, and it must come after the later of the two writes. A flush
    // between the debit and the unlock could leave a store with the diamonds gone and the mask
    // still locked.
    EXPECT_GT(h.Find("store", "flush"), std::max(debit, unlock));
    EXPECT_EQ(h.store.GetInt("MASK"), 1);
    EXPECT_EQ(h.text("SelectCaption1"), "SELECT");
    EXPECT_FALSE(h.active("MaskLock1"));
    EXPECT_FLOAT_EQ(h.get<engine::UIImage>("mask_cap").color.a, 1);
    EXPECT_FLOAT_EQ(h.get<engine::UIText>("MaskTitle1").color.a, 1);
    h.Seconds(hop::CountingText::kCountTime);  // the counter has counted down to it
    EXPECT_EQ(h.text("DiamondText"), "X 0");
    EXPECT_GE(h.Find("audio", "play_oneshot fx diamond"), 0);
    // Selecting changes the look from the next scene load only.
    EXPECT_FALSE(h.pm().mask->gameObject().activeSelf());

    h.ClickNow("ButtonCloseMask");
    h.Seconds(1.2);
    h.ClickNow("ButtonRestartGameOver");
    h.Seconds(1.2);
    // Forget dropped the record of the scene's first load, so the one load counted here is the
    // restart's.
    ASSERT_EQ(h.Count("scene", "load"), 1);
    ASSERT_TRUE(h.pm().mask->sprite);
    EXPECT_EQ(h.pm().mask->sprite->name, "mask_cap");
    EXPECT_TRUE(h.pm().mask->gameObject().activeSelf());
}

// 99 is one short of the price of 100. The refusal must leave no trace in the store: no debit, no
// unlock key, no selection and no flush.
TEST(UiMaskShopTest, TooFewDiamondsShakeTheEntryAndChangeNothing) {
    UiHarness h({.prefs = {{"DIAMOND", 99}}});
    OpenShop(h);
    engine::Transform& entry = h.must("mask_cap").transform();
    const engine::Vec3 home = entry.localPosition();
    h.Forget();
    h.ClickNow("ButtonSelect1");
    h.Frame(3);
    EXPECT_NE(entry.localPosition(), home);
    h.Seconds(0.4);
    h.ClickNow("ButtonSelect1");  // again while it still shakes
    h.Seconds(1.2);
    // Exact equality: a second shake that took the shaken position as its home would leave the
    // entry displaced for good.
    EXPECT_EQ(entry.localPosition(), home);
    EXPECT_EQ(h.store.GetInt("DIAMOND"), 99);
    EXPECT_FALSE(h.store.HasKey("mask_cap"));
    EXPECT_FALSE(h.store.HasKey("MASK"));
    EXPECT_EQ(h.Find("store", "flush"), -1);
    EXPECT_EQ(h.text("SelectCaption1"), "UNLOCK 100");
    EXPECT_TRUE(h.active("MaskLock1"));
}

TEST(UiMaskShopTest, TheFreeMaskIsStoredAsUnlockedAtItsFirstShowingAndSelectsNoMask) {
    UiHarness h({.prefs = {{"MASK", 3}, {"mask_ninja", 1}}});
    h.Frame();
    EXPECT_FALSE(h.store.HasKey("mask_none"));
    OpenShop(h);
    EXPECT_EQ(h.store.GetInt("mask_none"), 1);
    EXPECT_EQ(h.text("SelectCaption0"), "SELECT");
    EXPECT_FALSE(h.active("MaskLock0"));
    EXPECT_FLOAT_EQ(h.get<engine::UIImage>("mask_none").color.a, 1);
    EXPECT_EQ(h.text("SelectCaption2"), "UNLOCK 250");
    h.ClickNow("ButtonSelect0");
    EXPECT_EQ(h.store.GetInt("MASK"), 0);
    EXPECT_NE(std::find(h.logs.begin(), h.logs.end(), "mask 0"), h.logs.end());
    // An unlocked mask is selected without paying.
    for (int turn = 0; turn < 3; ++turn) {
        // Each press raises the position by one, so three turns take entry 3 from outside the
        // slots to the middle, where its button can be pressed.
        h.ClickNow("ButtonPrevious");
        h.Seconds(0.35);
    }
    EXPECT_EQ(h.text("SelectCaption3"), "SELECT");
    h.ClickNow("ButtonSelect3");
    EXPECT_EQ(h.store.GetInt("MASK"), 3);
    EXPECT_EQ(h.store.GetInt("DIAMOND"), 0);
}

// OpenShop is not used here because Forget has to fall between the game over, which flushes counts
// of its own, and the press that shows the shop.
TEST(UiMaskShopTest, TheFreeMaskAlreadyStoredIsNeitherWrittenNorFlushedAgain) {
    UiHarness h({.prefs = {{"mask_none", 1}}});
    h.Frame();
    h.GameOver();
    h.Forget();
    h.ClickNow("ButtonMask");
    h.Seconds(1.3);
    EXPECT_EQ(h.text("SelectCaption0"), "SELECT");
    EXPECT_EQ(h.Count("store", "set_int mask_none=1"), 0);
    EXPECT_EQ(h.Count("store", "flush"), 0);
}

TEST(UiMaskShopTest, TheWornMarkFollowsTheStoredChoiceAtOnce) {
    UiHarness h({.prefs = {{"DIAMOND", 300}, {"mask_ninja", 1}}});
    OpenShop(h);
    // Both captions are read by their alpha, with anything above one half taken as shown, so a
    // caption that is faded out rather than deactivated counts as hidden.
    auto worn = [&](int i) { return h.get<engine::UIText>("WornCaption" + std::to_string(i)).color.a > 0.5f; };
    auto offered = [&](int i) { return h.get<engine::UIText>("SelectCaption" + std::to_string(i)).color.a > 0.5f; };
    EXPECT_TRUE(worn(0));
    EXPECT_FALSE(offered(0));
    // Buying selects: the bought mask is the worn one, the old one is offered again.
    h.ClickNow("ButtonSelect1");
    h.Frame();
    ASSERT_EQ(h.store.GetInt("MASK"), 1);
    EXPECT_TRUE(worn(1));
    EXPECT_FALSE(offered(1));
    EXPECT_FALSE(worn(0));
    EXPECT_TRUE(offered(0));
    // Selecting an unlocked mask moves the mark back.
    h.ClickNow("ButtonSelect0");
    h.Frame();
    EXPECT_EQ(h.store.GetInt("MASK"), 0);
    EXPECT_TRUE(worn(0));
    EXPECT_FALSE(worn(1));
}

// The right arrow is wired to buttonPrevious, and it raises the position. From 0 it goes to 1, so
// the slots cover -1 to 3: entries 7, 0, 1, 2, 3.
TEST(UiMaskShopTest, TheRightArrowBringsTheRightNeighbourInFromTheRight) {
    UiHarness h;
    auto& c = OpenShop(h);
    ASSERT_TRUE(h.active("ArrowRight"));
    ASSERT_EQ(c.buttonPrevious.get(), &h.get<engine::Button>("ButtonPrevious"));
    h.ClickNow("ButtonPrevious");  // the ">" arrow
    h.Frame(6);
    EXPECT_GT(At(h, 1).x, 0) << "on its way from the right";
    EXPECT_LT(At(h, 1).x, kP);
    h.Seconds(0.35);
    EXPECT_EQ(SlotEntries(c), (std::vector<int>{7, 0, 1, 2, 3}));
    ExpectAt(h, 1, 0, 1);
    ExpectAt(h, 2, kP, 0.5f);
}
