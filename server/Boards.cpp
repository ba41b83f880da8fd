/*
 * Holds four rank indexes and a table of names in memory behind one shared mutex. Load rebuilds
 * them from a snapshot, Apply and ApplyRun pass new runs to OfferLocked, and Roll empties boards
 * whose day or week has ended. Queries hold the shared lock throughout, so the count, rows and
 * names in an answer agree. The private helpers take no lock themselves and rely on the caller's.
 */
#include "server/Boards.h"

#include <mutex>
#include <utility>

#include "server/Periods.h"

namespace hop::server {

// An unknown word returns false and leaves the output untouched.
bool ParseBoard(std::string_view t, Board& out) {
    if (t == "best") out = Board::Best;
    else if (t == "daily") out = Board::Daily;
    else return false;
    return true;
}
bool ParsePeriod(std::string_view t, Period& out) {
    if (t == "day") out = Period::Day;
    else if (t == "week") out = Period::Week;
    else if (t == "all") out = Period::All;
    else return false;
    return true;
}
const char* BoardName(Board b) { return b == Board::Best ? "best" : "daily"; }
const char* PeriodName(Period p) { return p == Period::Day ? "day" : p == Period::Week ? "week" : "all"; }

void Boards::Load(const BoardSnapshot& s, int64_t day, int64_t week) {
    std::unique_lock lock(mutex_);
    // Raised while the exclusive lock is held: a reader that sees the new number and then asks for
    // rows waits until the change is complete, so it cannot pair the new version with old rows.
    version_.fetch_add(1, std::memory_order_release);
    bestAll_.Clear();
    bestWeek_.Clear();
    bestDay_.Clear();
    dailyDay_.Clear();
    names_.clear();
    day_ = day;
    week_ = week;
    // Stored periods are text keys: day 19800 is "d19800".
    const std::string d = "d" + std::to_string(day), w = "w" + std::to_string(week);
    for (const auto& e : s.entries) {
        // Stays null for an entry of another day or week, which is then skipped.
        RankIndex* index = nullptr;
        if (e.board == "daily" && e.period == d) index = &dailyDay_;
        else if (e.board == "best" && e.period == "all") index = &bestAll_;
        else if (e.board == "best" && e.period == w) index = &bestWeek_;
        else if (e.board == "best" && e.period == d) index = &bestDay_;
        if (index) index->Offer({e.score, e.seq, e.player});
    }
    for (const auto& n : s.names) names_[n.player] = n.name;
    seq_ = s.seq;
}

// Needs the exclusive lock. A run that arrives late, after its day has ended, still counts for all
// time, and for the week if that is still current, but not for today.
void Boards::OfferLocked(const RunEvent& run) {
    const RankEntry e{run.score, run.seq, run.player};
    if (run.board == "daily") {
        if (run.day == day_) dailyDay_.Offer(e);
        // Daily runs stay out of the best boards.
        return;
    }
    bestAll_.Offer(e);
    if (run.week == week_) bestWeek_.Offer(e);
    if (run.day == day_) bestDay_.Offer(e);
}

void Boards::Apply(const Changes& changes) {
    std::unique_lock lock(mutex_);
    // Changes without names or runs keep the version, so answers already built remain good.
    if (!changes.names.empty() || !changes.runs.empty()) version_.fetch_add(1, std::memory_order_release);
    for (const auto& n : changes.names) names_[n.player] = n.name;
    for (const auto& r : changes.runs) OfferLocked(r);
    // The mark only moves forward; an older set of changes cannot take it back.
    if (changes.seq > seq_) seq_ = changes.seq;
}

void Boards::ApplyRun(const RunEvent& run) {
    std::unique_lock lock(mutex_);
    version_.fetch_add(1, std::memory_order_release);
    // seq_ is left alone: it marks how far Apply has brought the boards, and jumping to this run's
    // number could pass over other processes' runs not yet read.
    OfferLocked(run);
}

void Boards::ApplyName(int64_t player, const std::string& name) {
    std::unique_lock lock(mutex_);
    version_.fetch_add(1, std::memory_order_release);
    names_[player] = name;
}

void Boards::Roll(int64_t day, int64_t week) {
    std::unique_lock lock(mutex_);
    // The week is compared only after the day has changed, since a new week always begins with a
    // new day.
    if (day == day_) return;
    version_.fetch_add(1, std::memory_order_release);
    day_ = day;
    bestDay_.Clear();
    dailyDay_.Clear();
    if (week != week_) {
        week_ = week;
        bestWeek_.Clear();
    }
}

int64_t Boards::seq() const {
    std::shared_lock lock(mutex_);
    return seq_;
}
int64_t Boards::day() const {
    std::shared_lock lock(mutex_);
    return day_;
}

const RankIndex& Boards::Index(Board b, Period p) const {
    // The daily board has one index, whatever the period; Valid tells which pairs exist.
    if (b == Board::Daily) return dailyDay_;
    return p == Period::All ? bestAll_ : p == Period::Week ? bestWeek_ : bestDay_;
}
RankIndex& Boards::Index(Board b, Period p) { return const_cast<RankIndex&>(std::as_const(*this).Index(b, p)); }

BoardRow Boards::RowOf(const RankedRow& r) const {
    auto it = names_.find(r.entry.player);
    // A player without a known name keeps the row, with an empty name.
    return {r.rank, r.entry.player, it == names_.end() ? std::string() : it->second, r.entry.score, r.entry.seq};
}

int64_t Boards::SinceDay(Period p) const { return p == Period::All ? 0 : p == Period::Week ? FirstDayOfWeek(week_) : day_; }

BoardPage Boards::Top(Board b, Period p, const std::optional<RankEntry>& after, size_t limit) const {
    std::shared_lock lock(mutex_);
    const RankIndex& index = Index(b, p);
    BoardPage page;
    page.entries = static_cast<int64_t>(index.size());
    page.sinceDay = SinceDay(p);
    // One row beyond the limit shows whether more follow. With a limit of 10 and 11 rows found,
    // the last is dropped and the tenth becomes the cursor for the next page. The limit must be at
    // least 1, so that a row remains.
    auto rows = index.After(after, limit + 1);
    const bool more = rows.size() > limit;
    if (more) rows.pop_back();
    for (const auto& r : rows) page.rows.push_back(RowOf(r));
    if (more) page.next = rows.back().entry;
    return page;
}

std::optional<BoardPage> Boards::Around(Board b, Period p, int64_t player, size_t limit) const {
    std::shared_lock lock(mutex_);
    const RankIndex& index = Index(b, p);
    auto own = index.Find(player);
    if (!own) return std::nullopt;
    BoardPage page;
    page.entries = static_cast<int64_t>(index.size());
    page.sinceDay = SinceDay(p);
    // Puts the player in the middle: rank 50 with a limit of 11 starts at 45 and ends at 55. For
    // rank 99 of 100, the start of 94 is then pulled back to 90, which fills the page.
    int64_t first = own->rank - static_cast<int64_t>(limit / 2);
    // Near the bottom, show the rows above instead of a short page.
    first = std::min(first, page.entries - static_cast<int64_t>(limit) + 1);
    // Must come after the pull back, which goes below 1 when the board is shorter than the page: 8
    // entries with a limit of 20 give -11.
    if (first < 1) first = 1;
    auto rows = index.FromRank(first, limit);
    for (const auto& r : rows) page.rows.push_back(RowOf(r));
    // A cursor is given only when the last row shown is not the bottom of the board.
    if (!rows.empty() && rows.back().rank < page.entries) page.next = rows.back().entry;
    return page;
}

std::optional<BoardRow> Boards::Rank(Board b, Period p, int64_t player) const {
    std::shared_lock lock(mutex_);
    auto own = Index(b, p).Find(player);
    if (!own) return std::nullopt;
    return RowOf(*own);
}

std::optional<RankEntry> Boards::Leader(Board b, Period p) const {
    std::shared_lock lock(mutex_);
    auto rows = Index(b, p).After(std::nullopt, 1);
    // An empty board has no leader.
    if (rows.empty()) return std::nullopt;
    return rows.front().entry;
}

size_t Boards::Entries(Board b, Period p) const {
    std::shared_lock lock(mutex_);
    return Index(b, p).size();
}

}  // namespace hop::server
