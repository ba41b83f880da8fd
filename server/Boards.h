#pragma once
// The boards as the server answers them: the best board (all time, this week, today) and the
// daily climb's (today), each a RankIndex, with every player's name. Filled from the database at
// start and then kept up to date from it (Apply: what this or another process has written since),
// and at once by this process's own accepted runs and renames. Readers share a lock; a writer
// holds it for one change.
#include <atomic>
#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/RankIndex.h"
#include "server/Storage.h"

namespace hop::server {

enum class Board { Best, Daily };
enum class Period { Day, Week, All };

bool ParseBoard(std::string_view text, Board& out);
bool ParsePeriod(std::string_view text, Period& out);
const char* BoardName(Board b);
const char* PeriodName(Period p);

struct BoardRow {
    int64_t rank = 0;
    int64_t player = 0;
    std::string name;
    int score = 0;
    int64_t seq = 0;
};

struct BoardPage {
    int64_t entries = 0;
    int64_t sinceDay = 0;  // the period's first day (all time: 0)
    std::vector<BoardRow> rows;
    std::optional<RankEntry> next;  // the last row, when more may follow
};

class Boards {
public:
    void Load(const BoardSnapshot& snapshot, int64_t day, int64_t week);
    // Changes read from the database; brings the boards to `changes.seq`.
    void Apply(const Changes& changes);
    // This process's own writes, shown before the database is read again (applying them twice
    // changes nothing).
    void ApplyRun(const RunEvent& run);
    void ApplyName(int64_t player, const std::string& name);
    // A new UTC day (and maybe week): its boards start empty.
    void Roll(int64_t day, int64_t week);
    int64_t seq() const;
    int64_t day() const;
    // Moves on with every change of any row or name: an answer built at one version is good
    // while the version stays.
    uint64_t version() const { return version_.load(std::memory_order_acquire); }

    // false: that board has no such period (the daily board has only today).
    bool Valid(Board board, Period period) const { return board == Board::Best || period == Period::Day; }
    BoardPage Top(Board board, Period period, const std::optional<RankEntry>& after, size_t limit) const;
    std::optional<BoardPage> Around(Board board, Period period, int64_t player, size_t limit) const;
    std::optional<BoardRow> Rank(Board board, Period period, int64_t player) const;
    std::optional<RankEntry> Leader(Board board, Period period) const;
    size_t Entries(Board board, Period period) const;

private:
    const RankIndex& Index(Board b, Period p) const;
    RankIndex& Index(Board b, Period p);
    void OfferLocked(const RunEvent& run);
    BoardRow RowOf(const RankedRow& r) const;
    int64_t SinceDay(Period p) const;

    mutable std::shared_mutex mutex_;
    RankIndex bestAll_, bestWeek_, bestDay_, dailyDay_;
    std::unordered_map<int64_t, std::string> names_;
    int64_t seq_ = 0, day_ = 0, week_ = 0;
    std::atomic<uint64_t> version_{0};
};

}  // namespace hop::server
