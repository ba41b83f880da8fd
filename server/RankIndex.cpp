/*
 * Keeps each player's best row twice: in sorted blocks, which give order and rank, and in a map by
 * player, which gives the row to look up. Offer changes both together, and the lookups depend on
 * them agreeing. LowerBound finds positions for reading and writing alike; it needs blocks that
 * are never empty and rows that do not share both score and seq.
 */
#include "server/RankIndex.h"

#include <algorithm>

namespace hop::server {

bool RankIndex::Offer(const RankEntry& e) {
    auto it = players_.find(e.player);
    if (it != players_.end()) {
        // An equal row is refused as well, so offering the same run twice changes nothing.
        if (!RanksAbove(e, it->second)) return false;
        // The old row is found by its score and seq, so it must leave the blocks before the map
        // entry is overwritten.
        Erase(it->second);
        it->second = e;
    } else {
        players_.emplace(e.player, e);
    }
    Insert(e);
    return true;
}

std::optional<RankedRow> RankIndex::Find(int64_t player) const {
    auto it = players_.find(player);
    if (it == players_.end()) return std::nullopt;
    auto [b, i] = LowerBound(it->second);
    return RankedRow{RowsBefore(b) + static_cast<int64_t>(i) + 1, it->second};
}

std::vector<RankedRow> RankIndex::After(const std::optional<RankEntry>& after, size_t limit) const {
    std::vector<RankedRow> out;
    size_t b = 0, i = 0;
    if (after) {
        // The cursor is a place in the order, not a stored row: if its player has since improved,
        // the page still goes on from the same place.
        std::tie(b, i) = LowerBound(*after);
        // Skip the cursor's own row, if it is still there.
        if (b < blocks_.size() && i < blocks_[b].size() && !RanksAbove(*after, blocks_[b][i]) &&
            !RanksAbove(blocks_[b][i], *after))
            ++i;
    }
    int64_t rank = RowsBefore(b) + static_cast<int64_t>(i) + 1;
    for (; b < blocks_.size() && out.size() < limit; ++b, i = 0)
        for (; i < blocks_[b].size() && out.size() < limit; ++i) out.push_back({rank++, blocks_[b][i]});
    return out;
}

std::vector<RankedRow> RankIndex::FromRank(int64_t first, size_t limit) const {
    std::vector<RankedRow> out;
    if (first < 1) first = 1;
    int64_t skip = first - 1;
    size_t b = 0;
    while (b < blocks_.size() && skip >= static_cast<int64_t>(blocks_[b].size())) skip -= static_cast<int64_t>(blocks_[b++].size());
    int64_t rank = first;
    for (size_t i = static_cast<size_t>(skip); b < blocks_.size() && out.size() < limit; ++b, i = 0)
        for (; i < blocks_[b].size() && out.size() < limit; ++i) out.push_back({rank++, blocks_[b][i]});
    return out;
}

void RankIndex::Clear() {
    blocks_.clear();
    players_.clear();
}

std::pair<size_t, size_t> RankIndex::LowerBound(const RankEntry& e) const {
    // The first block whose last row does not rank above e.
    auto bit = std::partition_point(blocks_.begin(), blocks_.end(),
                                    [&](const std::vector<RankEntry>& block) { return RanksAbove(block.back(), e); });
    // Every row ranks above e; this offset is no place to read or insert at, so callers check for
    // it.
    if (bit == blocks_.end()) return {blocks_.size(), 0};
    auto iit = std::partition_point(bit->begin(), bit->end(), [&](const RankEntry& r) { return RanksAbove(r, e); });
    return {static_cast<size_t>(bit - blocks_.begin()), static_cast<size_t>(iit - bit->begin())};
}

int64_t RankIndex::RowsBefore(size_t block) const {
    int64_t n = 0;
    for (size_t b = 0; b < block && b < blocks_.size(); ++b) n += static_cast<int64_t>(blocks_[b].size());
    return n;
}

void RankIndex::Insert(const RankEntry& e) {
    if (blocks_.empty()) {
        blocks_.push_back({e});
        return;
    }
    auto [b, i] = LowerBound(e);
    // The new row ranks last, so it joins the end of the last block instead of starting one of its
    // own.
    if (b == blocks_.size()) {
        b = blocks_.size() - 1;
        i = blocks_[b].size();
    }
    auto& block = blocks_[b];
    block.insert(block.begin() + static_cast<std::ptrdiff_t>(i), e);
    // The row that makes 1025 splits the block into 512 and 513, leaving both room to grow.
    if (block.size() > kMaxBlock) {
        std::vector<RankEntry> upper(block.begin() + kMaxBlock / 2, block.end());
        block.resize(kMaxBlock / 2);
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(upper));
    }
}

void RankIndex::Erase(const RankEntry& e) {
    auto [b, i] = LowerBound(e);
    if (b >= blocks_.size() || i >= blocks_[b].size()) return;
    auto& block = blocks_[b];
    block.erase(block.begin() + static_cast<std::ptrdiff_t>(i));
    // An empty block must go, because LowerBound reads the last row of the blocks it searches.
    if (block.empty()) blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
}

}  // namespace hop::server
