#pragma once
// The exact order of one board and period, in memory: each player's best (score, and the order
// in which the run was verified), highest score first, equal scores by the earlier run. Exact
// ranks, pages after a row and the rows around a player, in a few microseconds at a million
// entries: the rows are kept sorted in blocks of at most kMaxBlock, so a rank is a binary search
// for the block, a count of the rows in the blocks before it and a search inside it.
//
// Not thread-safe: the boards guard it (Boards.h).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace hop::server {

struct RankEntry {
    int score = 0;
    int64_t seq = 0;
    int64_t player = 0;
};

// True when `a` ranks above `b`.
inline bool RanksAbove(const RankEntry& a, const RankEntry& b) {
    return a.score != b.score ? a.score > b.score : a.seq < b.seq;
}

struct RankedRow {
    int64_t rank = 0;  // 1 for the top
    RankEntry entry;
};

class RankIndex {
public:
    static constexpr size_t kMaxBlock = 1024;

    // A player's new run: kept when it ranks above the player's row (or the player has none).
    // True when the row changed.
    bool Offer(const RankEntry& entry);
    std::optional<RankedRow> Find(int64_t player) const;
    // Up to `limit` rows after `after` (from the top when none), in order.
    std::vector<RankedRow> After(const std::optional<RankEntry>& after, size_t limit) const;
    // Up to `limit` rows from rank `first` (1-based).
    std::vector<RankedRow> FromRank(int64_t first, size_t limit) const;
    size_t size() const { return players_.size(); }
    void Clear();

private:
    // Block and offset of the first row that does not rank above `e`.
    std::pair<size_t, size_t> LowerBound(const RankEntry& e) const;
    int64_t RowsBefore(size_t block) const;
    void Insert(const RankEntry& e);
    void Erase(const RankEntry& e);

    std::vector<std::vector<RankEntry>> blocks_;
    std::unordered_map<int64_t, RankEntry> players_;
};

}  // namespace hop::server
