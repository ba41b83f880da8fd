// Scores, lives and the stored colour format.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/base/Log.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStorePersistence.h"
#include "game/run/Item.h"
#include "game/run/PlayerPrefsX.h"
#include "game/run/Score.h"

using engine::Color;
using hop::PlayerPrefsX;

namespace {

// Gives each test an empty in-memory store and makes it the main one, because Score, Item and
// PlayerPrefsX are never handed a store and reach it through that global. The tests then write
// keys straight into the store, run the game class and read the keys back. The main store and the
// log sink are process-wide, so SetUp keeps the earlier ones and TearDown puts them back.
class ProgressStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = engine::KeyValueStore::SetMain(&store);
        // Only errors are collected, so a test can expect an exact number of them whatever else is
        // logged. The sink holds this fixture's pointer and must not stay installed after the
        // test.
        sink_ = engine::Log::SetSink([this](engine::LogLevel l, std::string_view t) {
            if (l == engine::LogLevel::Error) errors.emplace_back(t);
        });
    }
    void TearDown() override {
        engine::Log::SetSink(sink_);
        engine::KeyValueStore::SetMain(previous_);
    }
    // Declared before the store, which is built on it and must be destroyed first.
    engine::MemoryStorePersistence persistence;
    engine::KeyValueStore store{persistence};
    std::vector<std::string> errors;

private:
    engine::KeyValueStore* previous_ = nullptr;
    engine::LogSink sink_;
};

}  // namespace

// The 3 given to Item is the count for a player with nothing stored. It is returned but not
// written.
TEST_F(ProgressStoreTest, FirstLaunchDefaults) {
    hop::Score score;
    hop::Item lives(hop::ItemType::LIFE, 3);
    EXPECT_EQ(score.GetLast(), 0);
    EXPECT_EQ(score.GetBest(), 0);
    EXPECT_EQ(lives.GetCount(), 3);
    EXPECT_FALSE(store.HasKey("LIFE")) << "reading writes nothing";
}

TEST_F(ProgressStoreTest, ScoreSaveWritesTheBestOnlyWhenBeaten) {
    struct Case {
        int best, point;
        bool beat;
    };
    // Equal, higher and lower than the best: a score of 5 against a best of 5 does not beat it, 6
    // does.
    for (const Case c : {Case{5, 5, false}, Case{5, 6, true}, Case{5, 2, false}}) {
        store.DeleteAll();
        // The best must be stored before Score is created, since that is when it is read.
        store.SetInt("SCORE_BEST", c.best);
        hop::Score score;
        score.SetPoint(c.point);
        EXPECT_EQ(score.Save(), c.beat);
        EXPECT_EQ(score.lastIsBest, c.beat);
        EXPECT_EQ(store.GetInt("SCORE"), c.point);
        EXPECT_EQ(store.GetInt("SCORE_BEST"), c.beat ? c.point : c.best);
        EXPECT_EQ(score.GetBest(), c.best) << "memory keeps the best read at creation";
    }
    // Save changes the store's values only; writing them out to the persistence is left to the
    // caller.
    EXPECT_EQ(persistence.SaveCount(), 0) << "no flush";
}

// The object still holds 3 after the first save has stored 4, so the second save compares 5 with 3
// and stores 5.
TEST_F(ProgressStoreTest, SavingTwiceComparesWithTheBestReadAtCreation) {
    store.SetInt("SCORE_BEST", 3);
    hop::Score score;
    score.SetPoint(4);
    EXPECT_TRUE(score.Save());
    score.AddPoint(1);
    EXPECT_TRUE(score.Save());
    EXPECT_EQ(store.GetInt("SCORE_BEST"), 5);
}

TEST_F(ProgressStoreTest, ItemCountsStoreEveryChange) {
    store.SetInt("LIFE", 1);
    hop::Item lives(hop::ItemType::LIFE, 3);
    // The stored 1 wins over the default of 3, so taking one life leaves 0. That 0 is stored as a
    // value, not removed, as the -1 default below shows.
    EXPECT_EQ(lives.AddToCount(-1), 0);
    EXPECT_EQ(store.GetInt("LIFE", -1), 0);
}

TEST_F(ProgressStoreTest, OpaqueWhiteHasItsExactStoredForm) {
    EXPECT_TRUE(PlayerPrefsX::SetColor("BACKGROUND_COLOR", Color{1, 1, 1, 1}));
    EXPECT_EQ(store.GetString("BACKGROUND_COLOR"), "AAAAgD8AAIA/AACAPwAAgD8=");
    EXPECT_EQ(PlayerPrefsX::GetColor("BACKGROUND_COLOR"), (Color{1, 1, 1, 1}));
    // 0.1 and 0.333 have no exact binary form, so a detour through rounded decimal text could
    // change them.
    const Color odd{0.1f, 0.25f, 0.333f, 0.5f};
    PlayerPrefsX::SetColor("C", odd);
    EXPECT_EQ(PlayerPrefsX::GetColor("C", Color{}), odd) << "floats survive bit for bit";
    // One marker byte and four floats of 4 bytes make 17 bytes, which base64 turns into 24
    // characters with padding.
    EXPECT_EQ(store.GetString("C").size(), 24u);
}

TEST_F(ProgressStoreTest, MalformedColoursAreRejectedWithTheirMessages) {
    struct Case {
        const char* stored;
        const char* error;  // nullptr: none
        Color result;
    };
    const Color def{0.5f, 0.5f, 0.5f, 1};
    // What cannot be read as a colour gives the default, never transparent black.
    const Case cases[] = {
        {"AA==", "BACKGROUND_COLOR holds 0 floats, not a colour", def},  // the marker alone
        {"BwAAgD8AAIA/AACAPwAAgD8=", "BACKGROUND_COLOR is not a Float array", def},  // marker 7
        {"AAAAgD8AAA==", "Corrupt preference file for BACKGROUND_COLOR", def},       // 8 bytes
        {"not base64!", "Corrupt preference file for BACKGROUND_COLOR", def},
        {"", "Corrupt preference file for BACKGROUND_COLOR", def},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Each case must log exactly one error, so those of the case before are dropped.
        errors.clear();
        store.SetString("BACKGROUND_COLOR", c.stored);
        EXPECT_EQ(PlayerPrefsX::GetColor("BACKGROUND_COLOR", def), c.result);
        if (c.error) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], c.error);
        } else {
            EXPECT_TRUE(errors.empty());
        }
    }
    // A missing key gives the default as well. It differs from a key that holds an empty string,
    // which the last case above treats as corrupt.
    store.DeleteKey("BACKGROUND_COLOR");
    EXPECT_EQ(PlayerPrefsX::GetColor("BACKGROUND_COLOR", def), def);
}

// Five floats are enough for a colour and the fifth is ignored, while an array with fewer than
// four is refused.
TEST_F(ProgressStoreTest, LongerArraysGiveTheirFirstFourFloats) {
    PlayerPrefsX::SetFloatArray("K", {0.25f, 0.5f, 0.75f, 1.0f, 9.0f});
    EXPECT_EQ(PlayerPrefsX::GetFloatArray("K").size(), 5u);
    EXPECT_EQ(PlayerPrefsX::GetColor("K"), (Color{0.25f, 0.5f, 0.75f, 1.0f}));
}

// Every stored colour that cannot be used logs its error and gives the default (the palette's
// first colour), never a transparent or NaN background.
TEST_F(ProgressStoreTest, AnUnusableStoredColourLogsItsErrorAndGivesTheDefault) {
    const Color def{0.2f, 0.4f, 0.6f, 1};
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<float> floats;
        const char* error;
    };
    // The bad values sit in red, green and alpha, so a check of the first channel alone would not
    // pass. Infinity is tried with both signs.
    const Case cases[] = {
        {"three floats", {1, 1, 1}, "BACKGROUND_COLOR holds 3 floats, not a colour"},
        {"NaN", {nan, 0, 0, 1}, "not a finite number"},
        {"infinite", {0, inf, 0, 1}, "not a finite number"},
        {"minus infinite", {0, 0, 0, -inf}, "not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        PlayerPrefsX::SetFloatArray("BACKGROUND_COLOR", std::span<const float>(c.floats.data(), c.floats.size()));
        const Color got = PlayerPrefsX::GetColor("BACKGROUND_COLOR", def);
        // Compared channel by channel, so a failure names the one that differs. A NaN that got
        // through would fail too, as it equals nothing.
        EXPECT_EQ(got.r, def.r);
        EXPECT_EQ(got.g, def.g);
        EXPECT_EQ(got.b, def.b);
        EXPECT_EQ(got.a, def.a);
        ASSERT_EQ(errors.size(), 1u);
        // The cases give only a part of the message for values that are not finite, so the text is
        // searched, not compared whole.
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
    }
}
