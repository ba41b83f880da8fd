// The storage interface on either database: the statements are shared, written in the SQL both
// understand (upserts, RETURNING, lower()); only the schema's id column differs (Migrations.cpp).
//
// Ordering across processes: every write that a board reader must see (an accepted run, a new
// or renamed player) takes the next value of the one `counters` row inside its transaction. The
// row stays locked until the commit, so those writes commit in the order of their numbers, and a
// reader that has seen number N and asks for "after N" misses nothing.
#include <nlohmann/json.hpp>

#include "server/Migrations.h"
#include "server/Periods.h"
#include "server/SqlConnection.h"
#include "server/Storage.h"

namespace hop::server {

// Stores players, tickets, runs and board bests through SQL on pooled connections, with
// OpenStorage choosing the database from the URL. Each method leases a connection for its own
// duration; where several statements must hold together it opens a Transaction after the lease, so
// the rollback comes before the connection returns to the pool. A run goes from IssueTicket
// through FindTicket to RecordVerdict or AcceptRuns, where the ticket's used flag lets one post
// through. LoadBoards gives a reader its starting state, and ChangesSince continues from that
// state's sequence number. Migrate comes first, since it runs the schema scripts.
int64_t SqlResult::Int(size_t row, size_t column) const {
    const auto& v = rows.at(row).at(column);
    return v ? std::stoll(*v) : 0;
}
const std::string& SqlResult::Text(size_t row, size_t column) const {
    // A reference must be returned even for NULL, so the empty string is static. Otherwise the
    // reference points into this result and dies with it.
    static const std::string empty;
    const auto& v = rows.at(row).at(column);
    return v ? *v : empty;
}

ConnectionPool::Lease ConnectionPool::Take() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(c));
        }
    }
    // Opened after the lock is released, so a slow connect does not hold up threads that could
    // reuse an idle connection.
    return Lease(*this, factory_());
}

void ConnectionPool::Give(std::unique_ptr<SqlConnection> c) {
    // A broken connection is destroyed here as the pointer goes out of scope, and the next Take
    // reuses another or opens a new one.
    if (!c || !c->healthy()) return;
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(c));
}

// A batch of one. AcceptRuns sizes both vectors to the batch, so index 0 exists; seq comes back as
// 0 unless the run was accepted and ranked.
Storage::Accept Storage::AcceptRun(const AcceptedRun& run, int64_t& seq) {
    std::vector<Accept> results;
    std::vector<int64_t> seqs;
    AcceptRuns({run}, results, seqs);
    seq = seqs[0];
    return results[0];
}

namespace {

// Adds one and reads the new value in one statement: 41 stored gives 42. Call it inside a write
// transaction, whose rollback also takes the increment back.
int64_t NextSeq(SqlConnection& c) {
    return c.Run("UPDATE counters SET value = value + 1 WHERE name = 'seq' RETURNING value").Int();
}

// Needs at least one row, with the columns in the order id, name, store, ledger_version. The
// queries in CreatePlayer, PlayerByToken and Player must keep that order.
PlayerRow ReadPlayer(const SqlResult& r) {
    PlayerRow p;
    p.id = r.Int(0, 0);
    p.name = r.Text(0, 1);
    p.store = r.Text(0, 2);
    p.ledgerVersion = r.Int(0, 3);
    return p;
}

class SqlStorage final : public Storage {
public:
    explicit SqlStorage(ConnectionPool::Factory factory) : pool_(std::move(factory)) {}

    void Migrate() override {
        // One migration per round, each in its own transaction. If version 3 fails, version 2
        // stays committed and the next start resumes from there.
        for (;;) {
            auto c = pool_.Take();
            Transaction t(*c, true);
            const bool pg = c->dialect() == Dialect::Postgres;
            // Two processes starting on one database: one migrates, the other waits and finds it done.
            if (pg) c->Run("SELECT pg_advisory_xact_lock(7340033)");
            // Comes after the lock because in PostgreSQL two simultaneous CREATE TABLE IF NOT
            // EXISTS statements can still collide.
            c->Run("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
            auto r = c->Run("SELECT max(version) FROM schema_version");
            // On a fresh database max() over no rows is NULL, which Int() reads as 0, so migration
            // 1 is next.
            const int current = static_cast<int>(r.Int());
            const Migration* next = nullptr;
            for (const auto& m : Migrations())
                if (m.version == current + 1) next = &m;
            // Nothing follows the current version: the schema is either up to date or newer than
            // this program knows. This relies on the list having consecutive versions with the
            // highest last.
            if (!next) {
                if (current > Migrations().back().version)
                    throw StorageError("the database's schema (version " + std::to_string(current) +
                                       ") is newer than this server's");
                t.Commit();
                return;
            }
            c->Script(pg ? next->postgres : next->sqlite);
            // Recorded in the same transaction as the script, so a crash between them leaves
            // neither. Rows are added, not replaced, hence the max() above.
            c->Run("INSERT INTO schema_version (version) VALUES (?)", {int64_t{next->version}});
            t.Commit();
        }
    }

    int SchemaVersion() override {
        auto c = pool_.Take();
        return static_cast<int>(c->Run("SELECT max(version) FROM schema_version").Int());
    }

    bool Ping() override {
        try {
            // The lease is taken inside the try, so a StorageError while connecting also counts as
            // a failed ping.
            auto c = pool_.Take();
            return c->Run("SELECT 1").Int() == 1;
        } catch (const StorageError&) {
            return false;
        }
    }

    PlayerRow CreatePlayer(const std::string& tokenHash, const std::string& name, int64_t nowMs) override {
        auto c = pool_.Take();
        Transaction t(*c, true);
        const int64_t seq = NextSeq(*c);
        auto r = c->Run(
            "INSERT INTO players (token_hash, name, created_at, name_seq) VALUES (?, ?, ?, ?) "
            "RETURNING id, name, store, ledger_version",
            {tokenHash, name, nowMs, seq});
        t.Commit();
        return ReadPlayer(r);
    }

    std::optional<PlayerRow> PlayerByToken(const std::string& tokenHash) override {
        auto c = pool_.Take();
        auto r = c->Run("SELECT id, name, store, ledger_version FROM players WHERE token_hash = ?", {tokenHash});
        if (r.rows.empty()) return std::nullopt;
        return ReadPlayer(r);
    }

    std::optional<PlayerRow> Player(int64_t id) override {
        auto c = pool_.Take();
        auto r = c->Run("SELECT id, name, store, ledger_version FROM players WHERE id = ?", {id});
        if (r.rows.empty()) return std::nullopt;
        return ReadPlayer(r);
    }

    bool Rename(int64_t id, const std::string& name) override {
        auto c = pool_.Take();
        Transaction t(*c, true);
        const int64_t seq = NextSeq(*c);
        auto r = c->Run("UPDATE players SET name = ?, name_seq = ? WHERE id = ?", {name, seq, id});
        // No such player: returning without Commit rolls back, which also returns the sequence
        // number taken above.
        if (r.changed != 1) return false;
        t.Commit();
        return true;
    }

    // The prefix is compared as given with lower(name), so it must arrive in lower case where LIKE
    // is case-sensitive, as in PostgreSQL. An empty prefix matches every player, up to the limit.
    std::vector<NameEvent> FindPlayers(const std::string& prefix, int limit) override {
        // '_' is a LIKE wildcard; the other name characters are plain.
        std::string pattern;
        for (char ch : prefix) {
            // The backslash is escaped too, being the escape character itself: a_b becomes a\_b%
            // once the final wildcard is added.
            if (ch == '_' || ch == '\\' || ch == '%') pattern.push_back('\\');
            pattern.push_back(ch);
        }
        pattern.push_back('%');
        auto c = pool_.Take();
        auto r = c->Run("SELECT id, name, name_seq FROM players WHERE lower(name) LIKE ? ESCAPE '\\' ORDER BY lower(name), id LIMIT ?",
                        {pattern, int64_t{limit}});
        std::vector<NameEvent> out;
        for (size_t i = 0; i < r.rows.size(); ++i) out.push_back({r.Int(i, 2), r.Int(i, 0), r.Text(i, 1)});
        return out;
    }

    int DailyTicketsTaken(int64_t player, int64_t day) override {
        auto c = pool_.Take();
        // The stored count belongs to daily_day alone, so for any other day the answer is 0
        // without a reset being written.
        auto r = c->Run("SELECT CASE WHEN daily_day = ? THEN daily_count ELSE 0 END FROM players WHERE id = ?", {day, player});
        return r.rows.empty() ? 0 : static_cast<int>(r.Int());
    }

    Issue IssueTicket(const TicketRow& k, int dailyLimit, int64_t day) override {
        auto c = pool_.Take();
        Transaction t(*c, true);
        if (k.board == "daily") {
            // Counts first and checks afterwards, so simultaneous requests cannot both take the
            // last place. The first ticket of a new day restarts the count at 1.
            auto r = c->Run(
                "UPDATE players SET daily_count = CASE WHEN daily_day = ? THEN daily_count + 1 ELSE 1 END, daily_day = ? "
                "WHERE id = ? RETURNING daily_count",
                {day, day, k.player});
            // With a limit of 5, the sixth request raises the count to 6 and leaves without
            // Commit, so it falls back to 5. An unknown player gets the same answer.
            if (r.rows.empty() || r.Int() > dailyLimit) return Issue::DailyLimit;
        }
        // The unsigned seed is stored as a signed integer with the same bits, so values from 2^63
        // up appear negative in the table; FindTicket casts them back.
        c->Run(
            "INSERT INTO tickets (run_id, player_id, board, seed, issued_at, expires_at, ledger_version, store) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {k.runId, k.player, k.board, static_cast<int64_t>(k.seed), k.issuedMs, k.expiresMs, k.ledgerVersion, k.store});
        t.Commit();
        return Issue::Issued;
    }

    Find FindTicket(const std::string& runId, int64_t player, TicketRow& out) override {
        auto c = pool_.Take();
        auto r = c->Run(
            "SELECT run_id, player_id, board, seed, issued_at, expires_at, ledger_version, store, used, body_hash, verdict "
            "FROM tickets WHERE run_id = ?",
            {runId});
        if (r.rows.empty()) return Find::Unknown;
        out.runId = r.Text(0, 0);
        out.player = r.Int(0, 1);
        out.board = r.Text(0, 2);
        out.seed = static_cast<uint64_t>(r.Int(0, 3));
        out.issuedMs = r.Int(0, 4);
        out.expiresMs = r.Int(0, 5);
        out.ledgerVersion = r.Int(0, 6);
        out.store = r.Text(0, 7);
        out.used = r.Int(0, 8) != 0;
        out.bodyHash = r.Text(0, 9);
        out.verdict = r.Text(0, 10);
        // The ticket is already copied to out at this point, so callers must check the result
        // before using it. On Unknown, out is left untouched.
        if (out.player != player) return Find::NotYours;
        return Find::Found;
    }

    // Closes a ticket without storing a run, touching the player or taking a sequence number.
    // False means the run id is unknown or its ticket was already used.
    bool RecordVerdict(const std::string& runId, const std::string& bodyHash, const std::string& verdict) override {
        auto c = pool_.Take();
        Transaction t(*c, true);
        // The update decides: of two posts at once, one changes the row.
        auto u = c->Run("UPDATE tickets SET used = 1, body_hash = ?, verdict = ? WHERE run_id = ? AND used = 0",
                        {bodyHash, verdict, runId});
        if (u.changed != 1) return false;
        t.Commit();
        return true;
    }

    // The whole batch shares one transaction. If anything throws, none of it is kept, and results
    // and seqs must be ignored even where already filled in.
    void AcceptRuns(const std::vector<AcceptedRun>& runs, std::vector<Accept>& results, std::vector<int64_t>& seqs) override {
        results.assign(runs.size(), Accept::Reused);
        seqs.assign(runs.size(), 0);
        if (runs.empty()) return;
        auto c = pool_.Take();
        Transaction t(*c, true);
        for (size_t i = 0; i < runs.size(); ++i) {
            const AcceptedRun& run = runs[i];
            auto u = c->Run("UPDATE tickets SET used = 1, body_hash = ?, verdict = ? WHERE run_id = ? AND used = 0",
                            {run.bodyHash, run.verdict, run.runId});
            // Keeps the preset Reused. The same run id twice in one batch ends here the second
            // time, since the first update is visible within the transaction.
            if (u.changed != 1) continue;
            if (run.newStore) {
                // The version check stops a run from overwriting a store that changed since its
                // ticket. Of two runs issued at version 7, the first moves the player to 8 and the
                // second matches no row.
                auto r = c->Run(
                    "UPDATE players SET store = ?, ledger_version = ledger_version + 1 WHERE id = ? AND ledger_version = ?",
                    {*run.newStore, run.player, run.ledgerVersion});
                if (r.changed != 1) {
                    // The ticket stays used, but its verdict is replaced, so a later FindTicket
                    // returns the stale one. Other runs in the batch go on.
                    c->Run("UPDATE tickets SET verdict = ? WHERE run_id = ?", {run.staleVerdict, run.runId});
                    results[i] = Accept::StaleStore;
                    continue;
                }
            }
            results[i] = Accept::Accepted;
            // An unranked run still spends its ticket and keeps its store change, but gets no row
            // in runs or bests and its seq stays 0.
            if (!run.ranked) continue;
            const int64_t seq = NextSeq(*c);
            c->Run(
                "INSERT INTO runs (seq, run_id, player_id, board, score, day, week, verified_at, replay) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {seq, run.runId, run.player, run.board, int64_t{run.score}, run.day, run.week, run.verifiedMs, run.replay});
            // A best run on day 20000 of week 2857 competes in d20000, w2857 and all; a run on
            // another board only in d20000.
            std::vector<std::string> periods = {"d" + std::to_string(run.day)};
            if (run.board == "best") {
                periods.push_back("w" + std::to_string(run.week));
                periods.push_back("all");
            }
            // Only a strictly higher score replaces a best. Against a stored 120, another 120
            // changes nothing, so the earlier run keeps its seq, while 121 replaces score, seq and
            // run id together.
            for (const auto& period : periods)
                c->Run(
                    "INSERT INTO bests (board, period, player_id, score, seq, run_id) VALUES (?, ?, ?, ?, ?, ?) "
                    "ON CONFLICT (board, period, player_id) DO UPDATE SET score = excluded.score, seq = excluded.seq, "
                    "run_id = excluded.run_id WHERE excluded.score > bests.score",
                    {run.board, period, run.player, int64_t{run.score}, seq, run.runId});
            seqs[i] = seq;
        }
        t.Commit();
    }

    BoardSnapshot LoadBoards(int64_t day, int64_t week) override {
        auto c = pool_.Take();
        // One snapshot keeps the counter and the rows in step. A write committed meanwhile is
        // missing from both and arrives later through ChangesSince with this seq.
        Transaction t(*c, false);
        BoardSnapshot s;
        s.seq = c->Run("SELECT value FROM counters WHERE name = 'seq'").Int();
        const std::string d = "d" + std::to_string(day), w = "w" + std::to_string(week);
        // Placeholders are filled by position, so the day is bound twice: once for the best board
        // and once for daily.
        auto r = c->Run(
            "SELECT board, period, player_id, score, seq FROM bests WHERE (board = 'best' AND period IN ('all', ?, ?)) "
            "OR (board = 'daily' AND period = ?)",
            {w, d, d});
        s.entries.reserve(r.rows.size());
        for (size_t i = 0; i < r.rows.size(); ++i)
            s.entries.push_back({r.Text(i, 0), r.Text(i, 1), r.Int(i, 2), static_cast<int>(r.Int(i, 3)), r.Int(i, 4)});
        auto n = c->Run("SELECT name_seq, id, name FROM players");
        s.names.reserve(n.rows.size());
        for (size_t i = 0; i < n.rows.size(); ++i) s.names.push_back({n.Int(i, 0), n.Int(i, 1), n.Text(i, 2)});
        t.Commit();
        return s;
    }

    Changes ChangesSince(int64_t seq, int limit) override {
        auto c = pool_.Take();
        Transaction t(*c, false);
        Changes ch;
        ch.seq = c->Run("SELECT value FROM counters WHERE name = 'seq'").Int();
        auto r = c->Run("SELECT seq, board, player_id, score, day, week FROM runs WHERE seq > ? ORDER BY seq LIMIT ?",
                        {seq, int64_t{limit}});
        for (size_t i = 0; i < r.rows.size(); ++i)
            ch.runs.push_back({r.Int(i, 0), r.Text(i, 1), r.Int(i, 2), static_cast<int>(r.Int(i, 3)), r.Int(i, 4), r.Int(i, 5)});
        // The limit applies to each list separately. A player renamed twice since seq appears
        // once, under the latest name, because name_seq is overwritten.
        auto n = c->Run("SELECT name_seq, id, name FROM players WHERE name_seq > ? ORDER BY name_seq LIMIT ?",
                        {seq, int64_t{limit}});
        for (size_t i = 0; i < n.rows.size(); ++i) ch.names.push_back({n.Int(i, 0), n.Int(i, 1), n.Text(i, 2)});
        // Cut at a page's end, the reader comes back for the rest from where both lists are whole.
        if (static_cast<int>(r.rows.size()) == limit) ch.seq = std::min(ch.seq, ch.runs.back().seq);
        // The limit must be at least 1, since back() needs a row.
        if (static_cast<int>(n.rows.size()) == limit) ch.seq = std::min(ch.seq, ch.names.back().seq);
        // With limit 2 and the counter at 20, runs 11 and 14 fill their page, so seq becomes 14.
        // Names 12 and 17 were read; 17 is dropped here and returns when the reader asks after 14.
        std::erase_if(ch.runs, [&](const RunEvent& e) { return e.seq > ch.seq; });
        std::erase_if(ch.names, [&](const NameEvent& e) { return e.seq > ch.seq; });
        t.Commit();
        return ch;
    }

    int64_t DeleteTicketsBefore(int64_t ms) override {
        auto c = pool_.Take();
        // Used and unused tickets go alike, and one expiring exactly at ms stays. A deleted ticket
        // is Unknown to FindTicket.
        return c->Run("DELETE FROM tickets WHERE expires_at < ?", {ms}).changed;
    }

    std::optional<std::string> Replay(const std::string& runId) override {
        auto c = pool_.Take();
        auto r = c->Run("SELECT replay FROM runs WHERE run_id = ?", {runId});
        if (r.rows.empty()) return std::nullopt;
        return r.Text();
    }

    std::optional<std::string> RunIdAt(int64_t seq) override {
        auto c = pool_.Take();
        // Name changes draw from the same counter, so a valid number may have no run.
        auto r = c->Run("SELECT run_id FROM runs WHERE seq = ?", {seq});
        if (r.rows.empty()) return std::nullopt;
        return r.Text();
    }

    std::unordered_map<int64_t, std::string> RunIdsAt(const std::vector<int64_t>& seqs) override {
        std::unordered_map<int64_t, std::string> out;
        // PostgreSQL rejects an empty IN () list, so no query is built for it.
        if (seqs.empty()) return out;
        std::string sql = "SELECT seq, run_id FROM runs WHERE seq IN (";
        std::vector<SqlParam> params;
        for (int64_t seq : seqs) {
            // The parameters double as the first-item test: three numbers give ?, ?, ?. The list
            // can be no longer than the database's limit on bound parameters.
            sql += params.empty() ? "?" : ", ?";
            params.emplace_back(seq);
        }
        sql += ")";
        auto c = pool_.Take();
        auto r = c->Run(sql, params);
        for (size_t i = 0; i < r.rows.size(); ++i) out.emplace(r.Int(i, 0), r.Text(i, 1));
        return out;
    }

    std::vector<std::pair<std::string, int>> AllRuns() override {
        auto c = pool_.Take();
        // Reads the entire table into memory, in the order the runs were numbered.
        auto r = c->Run("SELECT run_id, score FROM runs ORDER BY seq");
        std::vector<std::pair<std::string, int>> out;
        for (size_t i = 0; i < r.rows.size(); ++i) out.emplace_back(r.Text(i, 0), static_cast<int>(r.Int(i, 1)));
        return out;
    }

private:
    ConnectionPool pool_;
};

}  // namespace

// Nothing is opened or migrated here. The factory keeps its own copy of the path or URL and first
// runs at the first Take, so a database that cannot be reached shows up then.
std::unique_ptr<Storage> OpenStorage(const std::string& url, int /*threads*/) {
    if (url.rfind("sqlite:", 0) == 0) {
        const std::string path = url.substr(7);
        if (path.empty()) throw StorageError("the database URL 'sqlite:' names no file");
        auto storage = std::make_unique<SqlStorage>([path] { return OpenSqlite(path); });
        return storage;
    }
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0)
        return std::make_unique<SqlStorage>([url] { return OpenPostgres(url); });
    throw StorageError("the database URL must begin with sqlite: or postgresql://");
}

}  // namespace hop::server
