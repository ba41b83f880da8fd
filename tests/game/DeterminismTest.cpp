// The same seed, frame step and touches give the same play, byte for byte, over a play that
// goes through everything that keeps time or state of its own: a rewarded ad, the mask shop, a
// continue, a restart with an interstitial, and the new run after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/game/SimRun.h"

using nlohmann::json;

namespace {

// The time of the `nth` (from 1) raise of `event`, or -1.
double TimeOf(const std::vector<json>& lines, const std::string& event, int nth) {
    for (const json& l : lines)
        if (l["kind"] == "event" && l["name"] == event && --nth == 0) return l["t"].get<double>();
    return -1;
}

std::string At(double t, const std::string& what) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f:", t);
    return buf + what;
}

bool Has(const std::vector<json>& lines, const json& fields) {
    return std::any_of(lines.begin(), lines.end(), [&](const json& l) {
        for (auto& [k, v] : fields.items())
            if (!l.contains(k) || l[k] != v) return false;
        return true;
    });
}

TEST(DeterminismTest, AdsShopContinueAndRestartPlayTheSameEveryTime) {
    // No lives, diamonds enough for a mask: the game-over screen offers the rewarded ad for lives.
    std::vector<std::string> args = {"--seed", "3", "--pref", "LIFE=0", "--pref", "DIAMOND=500", "--ads",
                                     "fill=1,rewarded=watch", "--tap", "0.5:right"};
    auto with = [&args](std::vector<std::string> more) {
        std::vector<std::string> all = args;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // Where the screens come up depends on the game; the script waits for them.
    const double over1 = TimeOf(hop::test::RunSim(with({"--seconds", "60"})), "GameManager.OnGameOverEnded", 1);
    ASSERT_GT(over1, 0) << "the first run never ended";
    args = with({"--click", At(over1 + 1.5, "ButtonGet3Life"), "--click", At(over1 + 9, "ButtonMask"), "--click",
                 At(over1 + 11, "ButtonSelect1"), "--click", At(over1 + 13, "ButtonCloseMask"), "--click",
                 At(over1 + 15, "ButtonContinueWithLife"), "--tap", At(over1 + 15.5, "right")});
    const double over2 = TimeOf(hop::test::RunSim(with({"--seconds", "120"})), "GameManager.OnGameOverEnded", 2);
    ASSERT_GT(over2, 0) << "the run after the continue never ended";
    // An interstitial comes with a restart 180 s (of the play's wall clock) after the last one,
    // though not with the first restart after a rewarded ad: the second restart brings it.
    const double restart1 = std::max(over2 + 1.5, 185.0);
    args = with({"--click", At(restart1, "ButtonRestartGameOver"), "--tap", At(restart1 + 6, "right")});
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", restart1 + 120);
    const double over3 = TimeOf(hop::test::RunSim(with({"--seconds", seconds})), "GameManager.OnGameOverEnded", 3);
    ASSERT_GT(over3, 0) << "the run after the restart never ended";
    std::snprintf(seconds, sizeof seconds, "%.3f", over3 + 15);
    args = with({"--click", At(over3 + 1.5, "ButtonRestartGameOver"), "--tap", At(over3 + 9, "right"), "--seconds", seconds});

    const std::string record = hop::test::TempPath("determinism.jsonl");
    const auto a = hop::test::RunSimWithStats(with({"--record", record}));
    const auto b = hop::test::RunSimWithStats(args);
    const auto replayed = hop::test::RunSimWithStats({"--replay", record});

    // The play went through all of it.
    EXPECT_TRUE(Has(a.lines, {{"kind", "ad"}, {"ad", "rewarded"}, {"op", "earned"}}));
    EXPECT_TRUE(Has(a.lines, {{"kind", "ad"}, {"ad", "interstitial"}, {"op", "opened"}}));
    EXPECT_TRUE(Has(a.lines, {{"kind", "store"}, {"key", "MASK"}, {"value", 1}}));
    EXPECT_EQ(a.stats["continues"], 1);
    EXPECT_EQ(a.stats["restarts"], 2);
    EXPECT_GE(a.stats["hops"].get<int>(), 3);

    EXPECT_TRUE(a.bytes == b.bytes) << "two plays of the same seed and touches differ";
    EXPECT_TRUE(a.bytes == replayed.bytes) << "the replay differs from the play";
}

}  // namespace
