// The path generator's guarantees, checked over many seeds on the real scene.
#include <gtest/gtest.h>

#include <map>

#include "game/run/DiamondLogic.h"
#include "game/run/PlatformLogic.h"
#include "tests/game/GameHarness.h"

using hop::test::GameHarness;

namespace {

// The observer is a plain function with no object of its own, so Record finds the live recorder
// through this pointer. Only one SlotRecorder may exist at a time.
std::vector<hop::SlotLaid>* g_slots = nullptr;
void Record(const hop::SlotLaid& s) { g_slots->push_back(s); }

// Build it before the harness: slots are already laid while the scene loads, and a later recorder
// would miss slot 0 onwards. Its destructor detaches the observer before the vector goes away.
struct SlotRecorder {
    std::vector<hop::SlotLaid> slots;
    SlotRecorder() {
        g_slots = &slots;
        hop::GameManager::slotObserver = Record;
    }
    ~SlotRecorder() { hop::GameManager::slotObserver = nullptr; }
};

}  // namespace

TEST(GeneratorTest, GuaranteesHoldOverManySeeds) {
    int diamonds = 0, eligible = 0;
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        SlotRecorder rec;
        GameHarness h({.seed = seed, .prefs = {{"SCORE", 37}, {"SCORE_BEST", 61}}});
        // Keep laying: every extra call lays at least one slot.
        for (int i = 0; i < 120; ++i) h.gm().DoSpawn();
        const auto& s = rec.slots;
        ASSERT_GE(s.size(), 150u);
        int best = 0, last = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            // Index equals position in the record, so no slot is skipped, repeated or laid out of
            // order.
            ASSERT_EQ(s[i].index, static_cast<int>(i));
            if (i < 5) { EXPECT_TRUE(s[i].platform) << "slot " << i; }
            if (i > 0 && !s[i - 1].platform) { EXPECT_TRUE(s[i].platform) << "two gaps at " << i; }
            if (s[i].index % 30 == 0) { EXPECT_FALSE(s[i].diamond) << "slot " << i; }
            // The stored scores need a platform to carry their markers, so these two slots may not
            // be gaps.
            if (s[i].index == 37 || s[i].index == 61) { EXPECT_TRUE(s[i].platform); }
            best += s[i].best;
            last += s[i].last;
            if (s[i].best) { EXPECT_EQ(s[i].index, 61); }
            if (s[i].last) { EXPECT_EQ(s[i].index, 37); }
            // Slots 0, 30, 60 and so on never carry a diamond; counting them would pull the
            // measured share below the real chance.
            if (s[i].platform && s[i].index % 30 != 0) {
                ++eligible;
                diamonds += s[i].diamond;
            }
            // Each slot steps 3 along x and 2 along y, gaps included: slot 10 lies at (30, 20).
            EXPECT_FLOAT_EQ(s[i].position.x, 3.0f * static_cast<float>(i));
            EXPECT_FLOAT_EQ(s[i].position.y, 2.0f * static_cast<float>(i));
        }
        EXPECT_EQ(best, 1);
        EXPECT_EQ(last, 1);
        EXPECT_EQ(h.gm().positionDisplayedBest, 61);
        EXPECT_EQ(h.gm().positionDisplayedLast, 37);
    }
    const double share = static_cast<double>(diamonds) / eligible;
    // Sixty seeds of at least 150 slots, with no two gaps in a row, give more than 4000 eligible
    // platforms. The standard error is then about 0.006, so the 0.03 tolerance is wide enough for
    // chance and still catches a changed rate.
    EXPECT_NEAR(share, 0.2, 0.03) << "one platform in five carries a diamond";
}

TEST(GeneratorTest, MarkersOnFirstLaunchAndWhenLastEqualsBest) {
    struct Case {
        int last, best;
        int bestAt, lastAt;
    };
    // -1 means no marker was placed. When both scores are equal, as in 12 and 12, only the best
    // marker appears; 5 and 9 give one each. With nothing stored above zero, the best marker sits
    // on slot 0.
    for (const Case c : {Case{0, 0, 0, -1}, Case{12, 12, 12, -1}, Case{5, 9, 9, 5}}) {
        SlotRecorder rec;
        GameHarness h({.prefs = {{"SCORE", c.last}, {"SCORE_BEST", c.best}}});
        EXPECT_EQ(h.gm().positionDisplayedBest, c.bestAt);
        EXPECT_EQ(h.gm().positionDisplayedLast, c.lastAt);
        // The marker is shown on the platform of that slot only.
        int shownBest = 0;
        for (auto* p : h.gm().obstacleRectanglePrefabList) shownBest += p->bestScore->activeSelf();
        EXPECT_EQ(shownBest, 1);
    }
}

TEST(GeneratorTest, AFarBestScoreIsMarkedWhenItsSlotIsLaidDuringTheRun) {
    SlotRecorder rec;
    GameHarness h({.prefs = {{"SCORE_BEST", 100}}});
    // Slot 100 lies beyond what loading lays, so the marker is still pending here.
    EXPECT_EQ(h.gm().positionDisplayedBest, -1);
    while (h.gm().countSpawn <= 100) h.gm().DoSpawn();
    EXPECT_EQ(h.gm().positionDisplayedBest, 100);
    // The loop ends once countSpawn reaches 101, so the record has an entry at index 100.
    EXPECT_TRUE(rec.slots[100].platform);
    EXPECT_TRUE(rec.slots[100].best);
}

TEST(GeneratorTest, LoadLaysFiftyPlatformsAndEachLaterCallLaysOneSlot) {
    SlotRecorder rec;
    GameHarness h;
    EXPECT_EQ(h.gm().GetCount(), 50);
    EXPECT_EQ(h.gm().obstacleRectanglePrefabList.size(), 50u) << "the pool grew from 10 to 50 while loading";
    const int before = h.gm().countSpawn;
    h.gm().DoSpawn();
    EXPECT_EQ(h.gm().countSpawn, before + 1);
    EXPECT_EQ(rec.slots.size(), static_cast<size_t>(before + 1));
}

TEST(GeneratorTest, ARecycledPlatformComesBackWithoutMarkerOrDiamond) {
    GameHarness h({.prefs = {{"SCORE_BEST", 3}}});
    hop::PlatformLogic* marked = nullptr;
    for (auto* p : h.gm().obstacleRectanglePrefabList)
        if (p->bestScore->activeSelf()) marked = p;
    ASSERT_NE(marked, nullptr);
    // Gives the platform a diamond beside its marker, so that switching it off has both to clear.
    marked->ActivateDiamond();
    marked->gameObject().SetActive(false);
    EXPECT_FALSE(marked->bestScore->activeSelf());
    EXPECT_FALSE(marked->diamond->gameObject().activeSelf());
    h.gm().DoSpawn();  // hands the freed platform out again, at a new slot
    EXPECT_TRUE(marked->gameObject().activeSelf());
    // The object is the same but the slot is new, so a marker here would be left over from slot 3.
    EXPECT_FALSE(marked->bestScore->activeSelf()) << "the best marker is placed once per load";
}
