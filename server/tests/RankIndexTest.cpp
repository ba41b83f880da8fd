// The rank index against a plain sorted list, over random offers that split and empty blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "server/RankIndex.h"

namespace hop::server {
namespace {

TEST(RankIndex, AgreesWithASortedListOverRandomOffers) {
    std::mt19937_64 rng(5);
    RankIndex index;
    std::map<int64_t, RankEntry> best;  // the model: each player's best
    int64_t seq = 0;
    for (int step = 0; step < 20000; ++step) {
        const int64_t player = static_cast<int64_t>(rng() % 3000);
        const RankEntry e{static_cast<int>(rng() % 500), ++seq, player};  // many equal scores
        const bool changed = index.Offer(e);
        auto it = best.find(player);
        const bool better = it == best.end() || RanksAbove(e, it->second);
        EXPECT_EQ(changed, better);
        if (better) best[player] = e;
        EXPECT_FALSE(index.Offer(best[player]));  // the same row again changes nothing
    }
    std::vector<RankEntry> sorted;
    for (const auto& [p, e] : best) sorted.push_back(e);
    std::sort(sorted.begin(), sorted.end(), RanksAbove);
    ASSERT_EQ(index.size(), sorted.size());
    for (size_t i = 0; i < sorted.size(); i += 37) {
        auto row = index.Find(sorted[i].player);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->rank, static_cast<int64_t>(i + 1));
    }
    // Pages after a cursor walk the whole order once.
    std::optional<RankEntry> after;
    size_t seen = 0;
    for (;;) {
        auto page = index.After(after, 100);
        if (page.empty()) break;
        for (const auto& r : page) {
            ASSERT_EQ(r.entry.player, sorted[seen].player);
            ASSERT_EQ(r.rank, static_cast<int64_t>(++seen));
        }
        after = page.back().entry;
    }
    EXPECT_EQ(seen, sorted.size());
    auto mid = index.FromRank(1000, 5);
    ASSERT_EQ(mid.size(), 5u);
    EXPECT_EQ(mid[0].entry.player, sorted[999].player);
    EXPECT_TRUE(index.FromRank(static_cast<int64_t>(sorted.size()) + 1, 5).empty());
    EXPECT_FALSE(index.Find(999999));
}

TEST(RankIndex, EqualScoresRankTheEarlierRunFirst) {
    RankIndex index;
    index.Offer({100, 7, 1});
    index.Offer({100, 3, 2});
    index.Offer({101, 9, 3});
    EXPECT_EQ(index.Find(3)->rank, 1);
    EXPECT_EQ(index.Find(2)->rank, 2);
    EXPECT_EQ(index.Find(1)->rank, 3);
    // A later run with the same score does not move a player up.
    EXPECT_FALSE(index.Offer({100, 10, 2}));
}

}  // namespace
}  // namespace hop::server
