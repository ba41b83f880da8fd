#pragma once
// Everything the server keeps, behind one interface with two databases under it: SQLite (the
// default, a file in the data folder) and PostgreSQL (several server processes on one board).
// Every method is one transaction and may be called from any thread; a method that cannot reach
// or use its database throws StorageError (the request is answered 503, nothing half-written).
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace hop::server {

struct StorageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct PlayerRow {
    int64_t id = 0;
    std::string name;
    std::string store = "{}";  // the progress a best run starts from (JSON object)
    int64_t ledgerVersion = 0;  // counts the accepted best runs that set `store`
};

struct TicketRow {
    std::string runId;
    int64_t player = 0;
    std::string board;
    uint64_t seed = 0;
    int64_t issuedMs = 0, expiresMs = 0;
    int64_t ledgerVersion = 0;  // the player's, when the ticket was issued
    std::string store = "{}";   // the player's progress when the ticket was issued
    bool used = false;          // judged: `verdict` holds the first answer
    std::string bodyHash;       // of the post that was judged
    std::string verdict;        // that answer's JSON (without what is read at answer time)
};

// A verified run to rank. `newStore`: the player's progress after it (best runs only).
struct AcceptedRun {
    std::string runId;
    int64_t player = 0;
    std::string board;
    int score = 0;
    int64_t verifiedMs = 0;
    int64_t day = 0, week = 0;
    std::string replay;
    std::optional<std::string> newStore;
    bool ranked = true;        // false: only the player's progress moves (a late post)
    std::string bodyHash;      // the post's, kept with the ticket's verdict
    std::string verdict;       // the answer kept with the ticket
    std::string staleVerdict;  // kept instead when the ledger moved since the run was judged
    int64_t ledgerVersion = 0;  // the ledger's the run was judged against: it must not have moved since
};

// One row of a board and period: "all", "w<week>" or "d<day>".
struct BestEntry {
    std::string board, period;
    int64_t player = 0;
    int score = 0;
    int64_t seq = 0;  // the order of verification: equal scores rank the smaller first
};

struct RunEvent {
    int64_t seq = 0;
    std::string board;
    int64_t player = 0;
    int score = 0;
    int64_t day = 0, week = 0;
};

struct NameEvent {
    int64_t seq = 0;
    int64_t player = 0;
    std::string name;
};

// The boards of the periods asked for and every player's name, at one moment (`seq`).
struct BoardSnapshot {
    int64_t seq = 0;
    std::vector<BestEntry> entries;
    std::vector<NameEvent> names;
};

// What changed after a moment: runs accepted, players made or renamed, in order.
struct Changes {
    int64_t seq = 0;  // the moment they bring the reader to
    std::vector<RunEvent> runs;
    std::vector<NameEvent> names;
};

class Storage {
public:
    virtual ~Storage() = default;

    // Brings the schema to the current version (several processes may start at once).
    virtual void Migrate() = 0;
    virtual int SchemaVersion() = 0;
    virtual bool Ping() = 0;

    virtual PlayerRow CreatePlayer(const std::string& tokenHash, const std::string& name, int64_t nowMs) = 0;
    virtual std::optional<PlayerRow> PlayerByToken(const std::string& tokenHash) = 0;
    virtual std::optional<PlayerRow> Player(int64_t id) = 0;
    virtual bool Rename(int64_t id, const std::string& name) = 0;
    // Players whose lower-cased name begins with `prefix` (lower case, name characters only).
    virtual std::vector<NameEvent> FindPlayers(const std::string& prefix, int limit) = 0;

    enum class Issue { Issued, DailyLimit };
    // Keeps a ticket; a daily one counts towards the player's attempts of `day`.
    virtual Issue IssueTicket(const TicketRow& ticket, int dailyLimit, int64_t day) = 0;
    // The daily tickets the player has taken on `day`.
    virtual int DailyTicketsTaken(int64_t player, int64_t day) = 0;

    enum class Find { Found, Unknown, NotYours };
    // Reads a ticket of the player (changes nothing: a ticket is used by the write of its verdict).
    virtual Find FindTicket(const std::string& runId, int64_t player, TicketRow& out) = 0;
    // Uses an unused ticket with a refusal's answer and the post's hash, in one transaction; false
    // when a verdict was written first (by another post of it, here or in another process).
    virtual bool RecordVerdict(const std::string& runId, const std::string& bodyHash, const std::string& verdict) = 0;

    enum class Accept { Accepted, StaleStore, Reused };
    // Ranks a verified run, in one transaction: its ticket used with its verdict (Reused, and
    // nothing written, when a verdict came first), the player's new store (StaleStore, the ticket
    // used with `staleVerdict`, when the ledger moved since), its row and its bests (when ranked).
    Accept AcceptRun(const AcceptedRun& run, int64_t& seq);
    // Several runs in one transaction (one commit, one flush to disk), each as AcceptRun would,
    // in order: `results` and `seqs` (0 for a stale one) follow `runs`.
    virtual void AcceptRuns(const std::vector<AcceptedRun>& runs, std::vector<Accept>& results,
                            std::vector<int64_t>& seqs) = 0;

    virtual BoardSnapshot LoadBoards(int64_t day, int64_t week) = 0;
    virtual Changes ChangesSince(int64_t seq, int limit) = 0;
    // Forgets tickets that expired before `ms` (they can only be refused); how many went.
    virtual int64_t DeleteTicketsBefore(int64_t ms) = 0;
    virtual std::optional<std::string> Replay(const std::string& runId) = 0;
    virtual std::optional<std::string> RunIdAt(int64_t seq) = 0;
    // The run ids of accepted runs by their seq (board rows), in one read; unknown ones left out.
    virtual std::unordered_map<int64_t, std::string> RunIdsAt(const std::vector<int64_t>& seqs) = 0;
    // Every accepted run's id and score (tests and tools; not for a request).
    virtual std::vector<std::pair<std::string, int>> AllRuns() = 0;
};

// "sqlite:PATH" or "postgresql://..." (also "postgres://"); throws StorageError on a bad URL or a
// database that cannot be opened. `threads`: how many connections may be open at once.
std::unique_ptr<Storage> OpenStorage(const std::string& url, int threads);

}  // namespace hop::server
