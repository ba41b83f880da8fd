// One table of storage behaviour, run on a SQLite file and on the real PostgreSQL the test
// command started (HS_TEST_POSTGRES_URL; without it the PostgreSQL rows are skipped, saying so).
#include <gtest/gtest.h>

#include <thread>

#include "server/Storage.h"
#include "server/tests/TestServer.h"

namespace hop::server::test {
namespace {

// Each test gets a new fixture, and so a database of its own, on the engine its parameter names.
// Tests can therefore reuse ids and token hashes such as "t1" and "h1" without meeting each
// other's rows.
class StorageTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "postgresql") {
            url_ = FreshPostgresDatabase();
            // Skipping in SetUp also skips the test's body, which would otherwise use a null
            // storage_.
            if (url_.empty()) GTEST_SKIP() << "no PostgreSQL: run through ./scripts/test.sh (HS_TEST_POSTGRES_URL)";
        } else {
            url_ = "sqlite:" + dir_.path + "/board.sqlite";
        }
        storage_ = OpenStorage(url_, 4);
        storage_->Migrate();
    }

    // Only fills in a row; the caller issues it. Without an id it is named by a counter, run1,
    // run2 and so on, so repeated calls do not clash.
    TicketRow Ticket(int64_t player, const std::string& board = "best", const std::string& id = "") {
        TicketRow t;
        t.runId = id.empty() ? "run" + std::to_string(++tickets_) : id;
        t.player = player;
        t.board = board;
        t.seed = 7;
        t.issuedMs = 1000;
        t.expiresMs = 2000;
        return t;
    }

    // A run of a new ticket of its id.
    AcceptedRun Run(const std::string& id, int64_t player, int score, const std::string& board = "best") {
        // The ticket has to be issued first, since a run is accepted by giving its ticket a
        // verdict. This throws because gtest's ASSERT macros work only in functions returning
        // void.
        if (storage_->IssueTicket(Ticket(player, board, id), 100, 1) != Storage::Issue::Issued)
            throw std::runtime_error("no ticket " + id);
        AcceptedRun a;
        a.bodyHash = "hash of " + id;
        a.verdict = R"({"status":"accepted"})";
        // Both possible answers travel with the run, and the storage keeps the one that fits how
        // the accept came out.
        a.staleVerdict = R"({"reason":"stale_store"})";
        a.runId = id;
        a.player = player;
        a.board = board;
        a.score = score;
        a.day = 20000;
        a.week = 2857;
        a.replay = "replay of " + id;
        return a;
    }

    // Declared before storage_, so the storage is destroyed first, while the folder of its SQLite
    // file still exists.
    TempDir dir_;
    std::string url_;
    std::unique_ptr<Storage> storage_;
    int tickets_ = 0;
};

TEST_P(StorageTest, MigratesOnceAndAgainFindsItDone) {
    EXPECT_EQ(storage_->SchemaVersion(), 2);
    // A second storage on the same database must find the schema in place and leave it at the same
    // version.
    auto again = OpenStorage(url_, 2);
    again->Migrate();
    EXPECT_EQ(again->SchemaVersion(), 2);
    EXPECT_TRUE(again->Ping());
}

TEST_P(StorageTest, PlayersAreFoundByTokenHashRenamedAndSearchedByPrefix) {
    const PlayerRow a = storage_->CreatePlayer("hash-a", "Mara_1", 5);
    const PlayerRow b = storage_->CreatePlayer("hash-b", "Marathon", 6);
    storage_->CreatePlayer("hash-c", "Theo", 7);
    EXPECT_EQ(storage_->PlayerByToken("hash-a")->id, a.id);
    EXPECT_EQ(storage_->PlayerByToken("hash-a")->store, "{}");
    EXPECT_FALSE(storage_->PlayerByToken("hash-x"));
    // Tokens are unique: a second player with the same hash is refused by the database.
    EXPECT_THROW(storage_->CreatePlayer("hash-a", "Again", 8), StorageError);

    // The lower-case search finds both "Mara_1" and "Marathon", so case does not count.
    auto found = storage_->FindPlayers("mara", 10);
    ASSERT_EQ(found.size(), 2u);
    // '_' is a plain character in a search, not a wildcard.
    found = storage_->FindPlayers("mara_", 10);
    // As a wildcard, '_' would match the 't' of "Marathon" too and give two rows.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].player, a.id);
    EXPECT_TRUE(storage_->FindPlayers("mara%", 10).empty());

    EXPECT_TRUE(storage_->Rename(b.id, "Juno"));
    EXPECT_EQ(storage_->Player(b.id)->name, "Juno");
    EXPECT_FALSE(storage_->Rename(99999, "Nobody"));
    // A rename is a change that a reader after the earlier ones sees.
    const Changes ch = storage_->ChangesSince(0, 100);
    // Three creations and one rename give three names, not four: the renamed player is listed
    // once, last, under the new name.
    ASSERT_EQ(ch.names.size(), 3u);
    EXPECT_EQ(ch.names.back().name, "Juno");
}

TEST_P(StorageTest, ATicketIsUsedByItsVerdictOnceAndOnlyByItsPlayer) {
    const PlayerRow p = storage_->CreatePlayer("h1", "P", 0), q = storage_->CreatePlayer("h2", "Q", 0);
    ASSERT_EQ(storage_->IssueTicket(Ticket(p.id, "best", "t1"), 5, 1), Storage::Issue::Issued);
    TicketRow out;
    EXPECT_EQ(storage_->FindTicket("nope", p.id, out), Storage::Find::Unknown);
    EXPECT_EQ(storage_->FindTicket("t1", q.id, out), Storage::Find::NotYours);
    // Reading it (a post that never got its verdict) leaves it unused.
    ASSERT_EQ(storage_->FindTicket("t1", p.id, out), Storage::Find::Found);
    ASSERT_EQ(storage_->FindTicket("t1", p.id, out), Storage::Find::Found);
    EXPECT_EQ(out.seed, 7u);
    EXPECT_FALSE(out.used);
    EXPECT_TRUE(storage_->RecordVerdict("t1", "hash", R"({"reason":"mismatch"})"));
    // The first verdict stays: the second call returns false, and the hash and reason read below
    // are still the first ones.
    EXPECT_FALSE(storage_->RecordVerdict("t1", "other", R"({"reason":"too_fast"})"));
    ASSERT_EQ(storage_->FindTicket("t1", p.id, out), Storage::Find::Found);
    EXPECT_TRUE(out.used);
    EXPECT_EQ(out.bodyHash, "hash");
    EXPECT_EQ(out.verdict, R"({"reason":"mismatch"})");
    // A run of a ticket judged already is not written.
    AcceptedRun late = Run("t3", p.id, 10);
    // Run needs an id with no ticket yet, so the run is built on t3 and then pointed at the judged
    // t1.
    late.runId = "t1";
    int64_t seq = 0;
    EXPECT_EQ(storage_->AcceptRun(late, seq), Storage::Accept::Reused);
    EXPECT_EQ(seq, 0);
    EXPECT_FALSE(storage_->Replay("t1"));
    EXPECT_EQ(storage_->DeleteTicketsBefore(2000), 0);  // expires at 2000: not before it
    // Both t1, which is used, and t3, which is not, expire at 2000, so age alone decides.
    EXPECT_EQ(storage_->DeleteTicketsBefore(2001), 2);
    EXPECT_EQ(storage_->FindTicket("t1", p.id, out), Storage::Find::Unknown);

    // Verdicts at once from many threads, refusals and accepts: exactly one is written.
    const AcceptedRun run = Run("t2", p.id, 20);
    std::atomic<int> won{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            int64_t s = 0;
            // Odd threads record a refusal and even ones accept the run, four of each, all for the
            // ticket t2. Which one wins is left to timing, so the run may or may not be stored: at
            // most one row, never two.
            if (i % 2 ? storage_->RecordVerdict("t2", "h", "{}") : storage_->AcceptRun(run, s) == Storage::Accept::Accepted)
                ++won;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(won.load(), 1);
    EXPECT_LE(storage_->AllRuns().size(), 1u);
}

TEST_P(StorageTest, DailyTicketsCountPerDay) {
    const PlayerRow p = storage_->CreatePlayer("h1", "P", 0);
    EXPECT_EQ(storage_->IssueTicket(Ticket(p.id, "daily"), 2, 10), Storage::Issue::Issued);
    EXPECT_EQ(storage_->IssueTicket(Ticket(p.id, "daily"), 2, 10), Storage::Issue::Issued);
    // The limit is 2 and the day 10, so the third daily ticket is refused. A "best" ticket on that
    // day does not count towards it, and day 11 starts a new count.
    EXPECT_EQ(storage_->IssueTicket(Ticket(p.id, "daily"), 2, 10), Storage::Issue::DailyLimit);
    EXPECT_EQ(storage_->IssueTicket(Ticket(p.id, "best"), 2, 10), Storage::Issue::Issued);
    EXPECT_EQ(storage_->IssueTicket(Ticket(p.id, "daily"), 2, 11), Storage::Issue::Issued);
}

TEST_P(StorageTest, AcceptedRunsKeepEachPlayersBestAndTheEarlierOfEqualScores) {
    const PlayerRow p = storage_->CreatePlayer("h1", "P", 0), q = storage_->CreatePlayer("h2", "Q", 0);
    int64_t s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    ASSERT_EQ(storage_->AcceptRun(Run("a", p.id, 50), s1), Storage::Accept::Accepted);
    ASSERT_EQ(storage_->AcceptRun(Run("b", p.id, 40), s2), Storage::Accept::Accepted);  // not a best
    ASSERT_EQ(storage_->AcceptRun(Run("c", q.id, 50), s3), Storage::Accept::Accepted);
    ASSERT_EQ(storage_->AcceptRun(Run("d", q.id, 50), s4), Storage::Accept::Accepted);  // equal: kept c
    // Run b is no best and d only equals one, yet each gets a later number than the run before it.
    EXPECT_LT(s1, s2);
    EXPECT_LT(s3, s4);
    // These are the day and week that Run stamps on each run, so the bests show in all three
    // periods.
    const BoardSnapshot snap = storage_->LoadBoards(20000, 2857);
    // The snapshot reaches up to the last accepted run, d, though d itself is not on the board. A
    // reader can go on from there with ChangesSince.
    EXPECT_EQ(snap.seq, s4);
    int rows = 0;
    for (const auto& e : snap.entries) {
        if (e.board != "best") continue;
        ++rows;
        EXPECT_EQ(e.score, 50);
        // The number tells which run was kept: a for p, and c rather than the equal d for q.
        EXPECT_EQ(e.seq, e.player == p.id ? s1 : s3);
    }
    EXPECT_EQ(rows, 6);  // two players, three periods
    EXPECT_EQ(*storage_->Replay("b"), "replay of b");
    EXPECT_EQ(*storage_->RunIdAt(s3), "c");
    // No run has the number s4 + 100, so it is left out of the answer and causes no error.
    auto ids = storage_->RunIdsAt({s1, s3, s4 + 100});
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[s1], "a");
    EXPECT_EQ(ids[s3], "c");
    // A run id is accepted once: its ticket has its verdict.
    AcceptedRun again = Run("e", p.id, 60);
    again.runId = "a";
    EXPECT_EQ(storage_->AcceptRun(again, s1), Storage::Accept::Reused);
    // Runs that were not a best, b and d, are stored as well; the refused one is not.
    EXPECT_EQ(storage_->AllRuns().size(), 4u);

    // The start is exclusive: asking from s2 gives s3 and s4, and the returned seq is where the
    // next call starts.
    const Changes ch = storage_->ChangesSince(s2, 100);
    ASSERT_EQ(ch.runs.size(), 2u);
    EXPECT_EQ(ch.runs[0].seq, s3);
    EXPECT_EQ(ch.seq, s4);
}

TEST_P(StorageTest, AStoreIsSpentByOneRunOnly) {
    const PlayerRow p = storage_->CreatePlayer("h1", "P", 0);
    AcceptedRun a = Run("a", p.id, 10);
    a.newStore = R"({"DIAMOND":30})";
    // The version of the player's progress that the run started from. An accept needs it to equal
    // the stored one and then raises that by one: a takes it from 0 to 1, b still says 0 and is
    // stale, and c says 1 and takes it to 2.
    a.ledgerVersion = 0;
    int64_t seq = 0;
    ASSERT_EQ(storage_->AcceptRun(a, seq), Storage::Accept::Accepted);
    AcceptedRun b = Run("b", p.id, 90);
    b.newStore = R"({"DIAMOND":0})";
    b.ledgerVersion = 0;  // started from the same progress as a
    EXPECT_EQ(storage_->AcceptRun(b, seq), Storage::Accept::StaleStore);
    const PlayerRow now = *storage_->Player(p.id);
    EXPECT_EQ(now.store, R"({"DIAMOND":30})");
    EXPECT_EQ(now.ledgerVersion, 1);
    // Nothing of the stale run was kept but its verdict.
    EXPECT_FALSE(storage_->Replay("b"));
    TicketRow t;
    ASSERT_EQ(storage_->FindTicket("b", p.id, t), Storage::Find::Found);
    EXPECT_TRUE(t.used);
    EXPECT_EQ(t.verdict, b.staleVerdict);

    // A late run moves the progress and ranks nothing.
    AcceptedRun c = Run("c", p.id, 500);
    c.newStore = R"({"DIAMOND":45})";
    c.ledgerVersion = 1;
    c.ranked = false;
    EXPECT_EQ(storage_->AcceptRun(c, seq), Storage::Accept::Accepted);
    // An unranked run gets no number in the order of changes, so the out value is 0, and no replay
    // is kept for it.
    EXPECT_EQ(seq, 0);
    EXPECT_EQ(storage_->Player(p.id)->store, R"({"DIAMOND":45})");
    EXPECT_EQ(storage_->Player(p.id)->ledgerVersion, 2);
    EXPECT_FALSE(storage_->Replay("c"));
    // The 500 of run c would top each period if it were ranked; the boards still show a's 10.
    for (const auto& e : storage_->LoadBoards(20000, 2857).entries) EXPECT_EQ(e.score, 10);
}

TEST_P(StorageTest, ChangesComeInPagesWithoutGaps) {
    const PlayerRow p = storage_->CreatePlayer("h1", "P", 0);
    int64_t seq = 0;
    // The scores rise from 0 to 24, so each run is a new best for the player.
    for (int i = 0; i < 25; ++i) storage_->AcceptRun(Run("r" + std::to_string(i), p.id, i), seq);
    int64_t at = 0;
    int runs = 0, pages = 0;
    for (;;) {
        const Changes ch = storage_->ChangesSince(at, 10);
        runs += static_cast<int>(ch.runs.size()) + 0;
        ++pages;
        // A page that leaves the position where it was means the reader has caught up; without
        // this the loop would not end.
        if (ch.seq == at) break;
        at = ch.seq;
    }
    // A gap between pages would make the sum smaller than 25, and an overlap larger.
    EXPECT_EQ(runs, 25);
    // Runs come at most 10 to a page, so 25 take three (10, 10 and 5), and the page that ends the
    // loop is counted too.
    EXPECT_GE(pages, 3);
}

// The parameter also serves as the test's name suffix, where gtest allows only letters, digits and
// underscores. That is why it is a plain word and SetUp works out the URL.
INSTANTIATE_TEST_SUITE_P(Databases, StorageTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace hop::server::test
