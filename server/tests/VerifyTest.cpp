// Posted runs against the real server: honest runs recorded by the bot are accepted with the
// score that playing them again reaches; every kind of forgery is refused with its reason, and
// nothing refused reaches the board or the player's progress.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

#include "server/Storage.h"
#include "server/tests/ReplayEdit.h"
#include "server/tests/TestServer.h"

namespace hop::server::test {
namespace {

int64_t LengthMs(const std::string& replay);

// A good bot: runs of a minute or more, hundreds of points.
RecordSetup GoodBot() {
    RecordSetup s;
    s.bot.rate = 3;
    s.maxSeconds = 600;
    return s;
}

TEST(Verify, HonestRunIsAcceptedRankedAndMovesTheProgress) {
    TestServer server;
    const PlayerKey p = server.NewPlayer();
    const json ticket = server.Ticket(p);
    EXPECT_EQ(ticket["replay"]["store"], json::object());
    EXPECT_EQ(ticket["replay"]["ads"], "init=fail");
    const RecordedRun run = server.Play(ticket, GoodBot());
    ASSERT_TRUE(run.gameOver);
    ASSERT_GT(run.points, 10);

    const Answer a = server.PostRun(p, ticket, run.points, run.replay);
    ASSERT_EQ(a.status, 200) << a.text;
    EXPECT_EQ(a.body["status"], "accepted");
    EXPECT_EQ(a.body["score"], run.points);
    EXPECT_EQ(a.body["rank"], (json{{"all", 1}, {"week", 1}, {"day", 1}}));

    const Answer board = server.Get("/v1/boards/best?period=day");
    ASSERT_EQ(board.body["rows"].size(), 1u);
    EXPECT_EQ(board.body["rows"][0]["player_id"], p.id);
    EXPECT_EQ(board.body["rows"][0]["score"], run.points);
    EXPECT_EQ(server.Get("/v1/runs/" + ticket["run_id"].get<std::string>() + "/replay").text, run.replay);

    // The next run starts from the progress this one ended with.
    const Answer me = server.Get("/v1/players/me", p.token);
    EXPECT_NE(me.body["store"], json::object());
    EXPECT_EQ(server.Ticket(p)["replay"]["store"], me.body["store"]);
}

struct Case {
    const char* name;
    const char* reason;
    // Makes the post from a fresh ticket: the replay, the claimed score and how long to wait.
    std::function<void(TestServer&, const json& ticket, std::string& replay, int& score, int64_t& waitMs)> make;
};

int64_t LengthMs(const std::string& replay) {
    const auto lines = Lines(replay);
    return static_cast<int64_t>(json::parse(lines.back())["frames"].get<double>() * 1000.0 / 60.0);
}

TEST(Verify, ForgeriesAreRefusedWithTheirReasonAndRankNothing) {
    TestServer server;
    const PlayerKey p = server.NewPlayer();
    const auto honest = [](TestServer& s, const json& t, std::string& replay, int& score, int64_t& wait) {
        const RecordedRun run = s.Play(t, GoodBot());
        ASSERT_TRUE(run.gameOver);
        ASSERT_GT(run.points, 10);
        replay = run.replay;
        score = run.points;
        wait = LengthMs(replay) + 500;
    };
    const std::vector<Case> cases = {
        {"edited score", "mismatch",
         [&](TestServer& s, const json& t, std::string& r, int& score, int64_t& w) { honest(s, t, r, score, w), score += 5; }},
        {"edited touches, checksum made again", "mismatch",
         [&](TestServer& s, const json& t, std::string& r, int& score, int64_t& w) {
             honest(s, t, r, score, w);
             auto lines = Lines(r);
             const uint64_t frames = json::parse(lines.back())["frames"];
             // Only the first tap is left: the run starts and ends within a hop or two.
             std::vector<std::string> body(lines.begin() + 1, lines.begin() + 3);
             r = Reseal(lines.front(), body, frames);
         }},
        {"edited touches, checksum left", "bad_replay",
         [&](TestServer& s, const json& t, std::string& r, int& score, int64_t& w) {
             honest(s, t, r, score, w);
             const auto at = r.find("\"x\":", r.find('\n'));
             r[at + 4] = r[at + 4] == '1' ? '2' : '1';
         }},
        {"wrong seed", "wrong_seed",
         [&](TestServer& s, const json& t, std::string& r, int& score, int64_t& w) {
             json other = t;
             other["seed"] = t["seed"].get<uint64_t>() + 1;
             const RecordedRun run = s.Play(other, GoodBot());
             r = run.replay, score = run.points, w = LengthMs(r) + 500;
         }},
        {"forged store", "forged_store",
         [&](TestServer& s, const json& t, std::string& r, int& score, int64_t& w) {
             json rich = t;
             rich["replay"]["store"] = {{"LIFE", 50}, {"DIAMOND", 5000}};
             RecordSetup setup = GoodBot();
             setup.bot.continueRuns = true;
             const RecordedRun run = s.Play(rich, setup);
             r = run.replay, score = run.points, w = LengthMs(r) + 500;
         }},
        {"ads that could pay for continues", "bad_settings",
         [&](TestServer& s, const json& t, std::string& r, int& score, int64_t& w) {
             RecordSetup setup = GoodBot();
             setup.ads = "init=ok,fill=1,latency=0.5,rewarded=watch,viewer=auto";
             setup.bot.continueRuns = true;
             const RecordedRun run = s.Play(t, setup);
             r = run.replay, score = run.points, w = LengthMs(r) + 500;
         }},
        {"posted too soon after its ticket", "too_fast",
         [&](TestServer& s, const json& t, std::string& r, int& score, int64_t& w) { honest(s, t, r, score, w), w = 1000; }},
        {"posted after the late window", "expired",
         [&](TestServer& s, const json& t, std::string& r, int& score, int64_t& w) {
             honest(s, t, r, score, w), w = (7 * 24 * 60 + 1) * 60 * 1000;
         }},
        {"cut short", "bad_replay",
         [&](TestServer& s, const json& t, std::string& r, int& score, int64_t& w) {
             honest(s, t, r, score, w), r.resize(r.size() / 2);
         }},
        {"another version", "bad_version",
         [&](TestServer& s, const json& t, std::string& r, int& score, int64_t& w) {
             honest(s, t, r, score, w);
             r.replace(r.find("\"version\":1"), 11, "\"version\":2");
         }},
        {"not at a game over", "not_over",
         [&](TestServer& s, const json& t, std::string& r, int& score, int64_t& w) {
             honest(s, t, r, score, w);
             auto lines = Lines(r);
             // The first few taps and half a second after them: the run is still going.
             std::vector<std::string> body(lines.begin() + 1, lines.begin() + 9);
             const uint64_t lastFrame = json::parse(body.back())["frame"];
             r = Reseal(lines.front(), body, lastFrame + 30);
             score = 0;
             w = LengthMs(r) + 500;
         }},
        {"two runs in one replay", "restarted",
         [&](TestServer& s, const json& t, std::string& r, int& score, int64_t& w) {
             RecordSetup setup;  // a weak bot, quick runs
             setup.bot.rate = 2;
             setup.bot.restarts = 1;
             const RecordedRun run = s.Play(t, setup);
             r = run.replay, score = run.points, w = LengthMs(r) + 500;
         }},
        {"a run longer than allowed", "too_long",
         [&](TestServer& s, const json& t, std::string& r, int& score, int64_t& w) {
             honest(s, t, r, score, w);
             auto lines = Lines(r);
             r = Reseal(lines.front(), std::vector<std::string>(lines.begin() + 1, lines.end() - 1), 200000);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json ticket = server.Ticket(p);
        std::string replay;
        int score = 0;
        int64_t wait = 0;
        c.make(server, ticket, replay, score, wait);
        server.now += wait;
        const Answer a = server.PostRun(p, ticket, score, replay, false);
        EXPECT_EQ(a.status, 422) << a.text;
        EXPECT_EQ(a.body.value("error", ""), "refused");
        EXPECT_EQ(a.body.value("reason", ""), c.reason) << a.text;
    }
    EXPECT_EQ(server.Get("/v1/boards/best").body["entries"], 0);
    EXPECT_EQ(server.Get("/v1/players/me", p.token).body["store"], json::object());
    // Each refusal is counted by its reason.
    const std::string metrics = server.Get("/metrics").text;
    EXPECT_NE(metrics.find("hopscale_refusals_total{reason=\"mismatch\"} 2"), std::string::npos) << metrics;
    EXPECT_NE(metrics.find("hopscale_refusals_total{reason=\"bad_replay\"} 2"), std::string::npos);
}

TEST(Verify, TicketsAreUsedOnceByTheirOwnPlayer) {
    TestServer server;
    const PlayerKey p = server.NewPlayer(), other = server.NewPlayer();
    const json ticket = server.Ticket(p);
    RecordSetup quick;
    quick.bot.rate = 2.5;
    const RecordedRun run = server.Play(ticket, quick);
    ASSERT_TRUE(run.gameOver);

    json forged = ticket;
    std::string text = ticket["ticket"];
    text.back() = text.back() == '0' ? '1' : '0';
    forged["ticket"] = text;
    server.now += LengthMs(run.replay) + 500;
    EXPECT_EQ(server.PostRun(p, forged, run.points, run.replay, false).body["reason"], "bad_ticket");
    EXPECT_EQ(server.PostRun(other, ticket, run.points, run.replay, false).body["reason"], "bad_ticket");
    const Answer first = server.PostRun(p, ticket, run.points, run.replay, false);
    EXPECT_EQ(first.status, 200) << first.text;
    // The same post again (its answer was lost) gets the first answer; another body is refused.
    const Answer again = server.PostRun(p, ticket, run.points, run.replay, false);
    EXPECT_EQ(again.status, 200) << again.text;
    EXPECT_EQ(again.body, first.body);
    EXPECT_EQ(server.PostRun(p, ticket, run.points + 1, run.replay, false).body["reason"], "reused_ticket");
    EXPECT_EQ(server.Get("/v1/boards/best").body["entries"], 1);

    // A refusal is the ticket's verdict too: the same post gets it again, another is reused_ticket.
    const json t2 = server.Ticket(p);
    const RecordedRun r2 = server.Play(t2, quick);
    server.now += LengthMs(r2.replay) + 500;
    EXPECT_EQ(server.PostRun(p, t2, r2.points + 7, r2.replay, false).body["reason"], "mismatch");
    EXPECT_EQ(server.PostRun(p, t2, r2.points + 7, r2.replay, false).body["reason"], "mismatch");
    EXPECT_EQ(server.PostRun(p, t2, r2.points, r2.replay, false).body["reason"], "reused_ticket");
    EXPECT_EQ(server.Get("/v1/boards/best").body["entries"], 1);
}

TEST(Verify, ProgressSpentByOneRunCannotBeSpentAgain) {
    TestServer server;
    const PlayerKey p = server.NewPlayer();
    // The first run sets some progress; two tickets are then taken from it.
    const json t0 = server.Ticket(p);
    const RecordedRun r0 = server.Play(t0, GoodBot());
    ASSERT_EQ(server.PostRun(p, t0, r0.points, r0.replay).status, 200);
    const json a = server.Ticket(p), b = server.Ticket(p);
    ASSERT_EQ(a["replay"]["store"], b["replay"]["store"]);
    const RecordedRun ra = server.Play(a, GoodBot()), rb = server.Play(b, GoodBot());
    EXPECT_EQ(server.PostRun(p, a, ra.points, ra.replay).status, 200);
    server.now = b["issued_at"].get<int64_t>() + LengthMs(rb.replay) + 500;
    const Answer second = server.PostRun(p, b, rb.points, rb.replay, false);
    EXPECT_EQ(second.body["reason"], "stale_store") << second.text;
    // The answer carries the ledger, so the game can say its progress differs.
    EXPECT_EQ(second.body["store"], server.Get("/v1/players/me", p.token).body["store"]);
}

// The rows that need a database the test names run on both: SQLite and the PostgreSQL of the
// test command.
class VerifyOn : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() != "postgresql") return;
        db_ = FreshPostgresDatabase();
        if (db_.empty()) GTEST_SKIP() << "no PostgreSQL: run through ./scripts/test.sh (HS_TEST_POSTGRES_URL)";
    }
    std::string db_;  // empty: a new SQLite file
};

json StoreOf(const engine::KeyValueStore::Entries& entries) {
    json o = json::object();
    for (const auto& [k, v] : entries) {
        if (auto* i = std::get_if<int>(&v)) o[k] = *i;
        else o[k] = std::get<std::string>(v);
    }
    return o;
}

TEST_P(VerifyOn, RunsEndingWithTheirRestartChainOnSpareTickets) {
    TestServer server(db_);
    const PlayerKey p = server.NewPlayer();
    const json first = server.Ticket(p);
    RecordSetup restartAtEnd = GoodBot();
    restartAtEnd.bot.restarts = 1;
    restartAtEnd.endAtRestart = true;
    const RecordedRun r1 = server.Play(first, restartAtEnd);
    ASSERT_TRUE(r1.gameOver);
    ASSERT_TRUE(r1.storeAtRestart.contains("BACKGROUND_COLOR"));
    server.now += LengthMs(r1.replay) + 500;
    // A spare taken before the run is verified carries the progress the run started from.
    const json spare = server.Ticket(p);
    const Answer a1 = server.PostRun(p, first, r1.points, r1.replay, false);
    ASSERT_EQ(a1.status, 200) << a1.text;
    EXPECT_EQ(a1.body["score"], r1.points);
    // The ledger is the store the restart left, the one the game's next run starts from.
    const json ledger = server.Get("/v1/players/me", p.token).body["store"];
    EXPECT_EQ(ledger, StoreOf(r1.storeAtRestart));

    // The spare still carries the old copy: its run starts from the game's own store, the ledger.
    json second = spare;
    second["replay"]["store"] = ledger;
    const RecordedRun r2 = server.Play(second, restartAtEnd);
    const Answer a2 = server.PostRun(p, spare, r2.points, r2.replay);
    ASSERT_EQ(a2.status, 200) << a2.text;
    EXPECT_EQ(server.Get("/v1/players/me", p.token).body["store"], StoreOf(r2.storeAtRestart));

    // A restart before the last frame is still two runs in one replay.
    const json third = server.Ticket(p);
    RecordSetup twoRuns = restartAtEnd;
    twoRuns.bot.rate = 2;
    twoRuns.endAtRestart = false;
    const RecordedRun r3 = server.Play(third, twoRuns);
    EXPECT_EQ(server.PostRun(p, third, r3.points, r3.replay).body["reason"], "restarted");
}

TEST_P(VerifyOn, APostTheServerNeverAnsweredCanBePostedAgain) {
    TestServer failing(db_, [](ServerConfig& c) { c.workerProgram = "/bin/false"; });
    const PlayerKey p = failing.NewPlayer();
    const json ticket = failing.Ticket(p);
    const RecordedRun run = failing.Play(ticket, GoodBot());
    const Answer lost = failing.PostRun(p, ticket, run.points, run.replay);
    ASSERT_EQ(lost.status, 503) << lost.text;
    // Another server of the same database and secret, whose runs can be played.
    const std::string dir = failing.dataDir();
    TestServer server(db_, [&](ServerConfig& c) { c.dataDir = dir; });
    server.now = failing.now.load();
    const Answer a = server.PostRun(p, ticket, run.points, run.replay, false);
    ASSERT_EQ(a.status, 200) << a.text;
    EXPECT_EQ(a.body["rank"]["all"], 1);
    EXPECT_EQ(server.PostRun(p, ticket, run.points, run.replay, false).body, a.body);
    EXPECT_EQ(server.Get("/v1/boards/best").body["entries"], 1);
}

TEST_P(VerifyOn, ASpareTicketWaitsUntilItsExpiryAndALatePostOnlyMovesTheProgress) {
    TestServer server(db_);
    const PlayerKey p = server.NewPlayer();
    // A spare that waited 20 minutes in the game's pool before its run: ranked.
    const json waited = server.Ticket(p);
    server.now += 20 * 60 * 1000;
    const RecordedRun r1 = server.Play(waited, GoodBot());
    const Answer a1 = server.PostRun(p, waited, r1.points, r1.replay);
    ASSERT_EQ(a1.status, 200) << a1.text;
    EXPECT_EQ(a1.body["ranked"], true);
    const json ledger1 = server.Get("/v1/players/me", p.token).body["store"];

    // Played offline, posted from the outbox two hours later: judged, kept for the progress only.
    json late = server.Ticket(p);
    const RecordedRun r2 = server.Play(late, GoodBot());
    server.now += 2 * 3600 * 1000;
    const Answer a2 = server.PostRun(p, late, r2.points, r2.replay, false);
    ASSERT_EQ(a2.status, 200) << a2.text;
    EXPECT_EQ(a2.body["status"], "accepted");
    EXPECT_EQ(a2.body["ranked"], false);
    EXPECT_EQ(a2.body["reason"], "late");
    EXPECT_FALSE(a2.body.contains("rank"));
    const json ledger2 = server.Get("/v1/players/me", p.token).body["store"];
    EXPECT_NE(ledger2, ledger1);
    const Answer board = server.Get("/v1/boards/best");
    EXPECT_EQ(board.body["entries"], 1);
    EXPECT_EQ(board.body["rows"][0]["score"], r1.points);
    EXPECT_EQ(server.Get("/v1/runs/" + late["run_id"].get<std::string>() + "/replay").status, 404);
    // A late post is judged like any other: a forged one is refused, with the ledger to compare.
    json forged = server.Ticket(p);
    forged["replay"]["store"] = {{"LIFE", 50}, {"DIAMOND", 5000}};
    const RecordedRun r3 = server.Play(forged, GoodBot());
    server.now += 3 * 3600 * 1000;
    const Answer a3 = server.PostRun(p, forged, r3.points, r3.replay, false);
    EXPECT_EQ(a3.body["reason"], "forged_store") << a3.text;
    EXPECT_EQ(a3.body["store"], ledger2);
    EXPECT_EQ(server.Get("/v1/players/me", p.token).body["store"], ledger2);
}

INSTANTIATE_TEST_SUITE_P(Databases, VerifyOn, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

TEST(Verify, AStopAnswersThePostsUnderWay) {
    TestServer server;
    struct Post {
        PlayerKey player;
        json ticket;
        RecordedRun run;
    };
    std::vector<Post> posts;
    for (int i = 0; i < 8; ++i) {
        Post p{server.NewPlayer(), {}, {}};
        p.ticket = server.Ticket(p.player);
        p.run = server.Play(p.ticket, GoodBot());  // a minute or more each: each takes a while to verify
        posts.push_back(std::move(p));
    }
    server.now += 10 * 60 * 1000;
    std::vector<std::future<Answer>> answers;
    for (auto& p : posts)
        answers.push_back(std::async(std::launch::async, [&] {
            const json body = {{"ticket", p.ticket["ticket"]}, {"score", p.run.points}, {"replay", p.run.replay}};
            return server.Post("/v1/runs/" + p.ticket["run_id"].get<std::string>(), body.dump(), p.player.token);
        }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    server.Stop();
    int accepted = 0;
    for (auto& a : answers) {
        const Answer r = a.get();
        // Taken before the stop: answered in full. Not yet taken: refused at the door (no answer).
        EXPECT_TRUE(r.status == 200 || r.status == 0) << r.status << " " << r.text;
        accepted += r.status == 200;
    }
    EXPECT_GT(accepted, 0);
    EXPECT_EQ(OpenStorage("sqlite:" + server.dataDir() + "/board.sqlite", 1)->AllRuns().size(),
              static_cast<size_t>(accepted));
}

TEST(Verify, DailyClimbSharesOneSeedAndLimitsAttempts) {
    TestServer server({}, [](ServerConfig& c) { c.dailyAttempts = 2; });
    const PlayerKey p = server.NewPlayer(), q = server.NewPlayer();
    const Answer daily = server.Get("/v1/daily");
    ASSERT_EQ(daily.status, 200);
    EXPECT_EQ(daily.body["best_run_id"], nullptr);
    EXPECT_FALSE(daily.body.contains("attempts_left")) << "asked by nobody";
    EXPECT_EQ(server.Get("/v1/daily", p.token).body["attempts_left"], 2);
    EXPECT_EQ(server.Get("/v1/daily", "not-a-token").status, 401);
    const json tp = server.Ticket(p, "daily"), tq = server.Ticket(q, "daily");
    EXPECT_EQ(server.Get("/v1/daily", p.token).body["attempts_left"], 1);
    EXPECT_EQ(tp["seed"], daily.body["seed"]);
    EXPECT_EQ(tq["seed"], daily.body["seed"]);
    EXPECT_EQ(tp["replay"]["store"], json::object());
    server.Ticket(p, "daily");
    const Answer third = server.Post("/v1/runs", R"({"board":"daily"})", p.token);
    EXPECT_EQ(third.status, 409);
    EXPECT_EQ(third.body["error"], "daily_limit");
    EXPECT_EQ(server.Get("/v1/daily", p.token).body["attempts_left"], 0) << "a refused ticket uses no attempt";
    EXPECT_EQ(server.Get("/v1/daily", q.token).body["attempts_left"], 1);

    const RecordedRun run = server.Play(tp, GoodBot());
    const Answer a = server.PostRun(p, tp, run.points, run.replay);
    ASSERT_EQ(a.status, 200) << a.text;
    EXPECT_EQ(a.body["rank"], (json{{"day", 1}}));
    EXPECT_EQ(server.Get("/v1/daily").body["best_run_id"], tp["run_id"]);
    EXPECT_EQ(server.Get("/v1/boards/daily").body["rows"][0]["score"], run.points);
    // A daily run is not the player's best-board progress nor on the best board.
    EXPECT_EQ(server.Get("/v1/boards/best").body["entries"], 0);
    EXPECT_EQ(server.Get("/v1/players/me", p.token).body["store"], json::object());
    // The next day has another seed and new attempts.
    server.now += 86400000;
    EXPECT_NE(server.Get("/v1/daily").body["seed"], daily.body["seed"]);
    EXPECT_EQ(server.Get("/v1/daily", p.token).body["attempts_left"], 2);
    EXPECT_EQ(server.Post("/v1/runs", R"({"board":"daily"})", p.token).status, 201);
}

}  // namespace
}  // namespace hop::server::test
