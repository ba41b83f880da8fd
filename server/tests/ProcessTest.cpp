// The real program under kills, and two programs on one PostgreSQL.
//
// Crash: clients post honest runs (and some with a wrong score) while the server is killed with
// SIGKILL at random moments and started again; afterwards every run answered "accepted" is in the
// database and on the board, none twice, and no refused run is; a post with no answer goes again
// and is judged (an honest run accepted, never reused_ticket). HS_SERVER_CRASH_KILLS sets the
// number of kills (default 6).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sys/wait.h>
#include <iostream>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "server/Storage.h"
#include "server/tests/ServerProcess.h"
#include "server/tests/TestServer.h"

namespace hop::server::test {
namespace {

using Clock = std::chrono::steady_clock;

Answer Call(int port, const std::string& method, const std::string& path, const std::string& body = "",
            const std::string& token = "") {
    httplib::Client c("127.0.0.1", port);
    c.set_connection_timeout(2, 0);
    c.set_read_timeout(60, 0);
    httplib::Headers h;
    if (!token.empty()) h.emplace("Authorization", Bearer(token));
    httplib::Result r = method == "GET"     ? c.Get(path, h)
                        : method == "PATCH" ? c.Patch(path, h, body, "application/json")
                                            : c.Post(path, h, body, "application/json");
    Answer a;
    if (!r) return a;
    a.status = r->status;
    a.text = r->body;
    a.body = json::parse(r->body, nullptr, false);
    return a;
}

// A player and an honest (or deliberately wrong) run of a fresh ticket, ready to post once its
// length has passed. Recording runs the game, so it happens on the test's own thread.
struct Pending {
    PlayerKey player;
    json ticket;
    std::string replay;
    int score = 0;
    bool honest = true;
    bool gameOver = false;
    Clock::time_point postAt;
};

std::optional<Pending> Prepare(int port, int n) {
    Answer made = Call(port, "POST", "/v1/players", "{}");
    if (made.status != 201) return std::nullopt;
    Pending p;
    p.player = {made.body["player_id"], made.body["token"]};
    Answer t = Call(port, "POST", "/v1/runs", R"({"board":"best"})", p.player.token);
    if (t.status != 201) return std::nullopt;
    p.ticket = t.body;
    RecordSetup s;  // runs of one to a few seconds
    s.bot.rate = 2;
    s.maxSeconds = 15;
    s.seed = t.body["seed"];
    s.clock = t.body["replay"]["clock"];
    const RecordedRun run = RecordRun(s);
    p.replay = run.replay;
    p.gameOver = run.gameOver;
    p.honest = n % 4 != 3;
    p.score = run.points + (p.honest ? 0 : 1);
    p.postAt = Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(run.frames * 1000 / 60) + 100);
    return p;
}

int Kills() {
    const char* k = std::getenv("HS_SERVER_CRASH_KILLS");
    return k ? std::max(1, std::atoi(k)) : 6;
}

// Runs posted while the server is killed (SIGKILL) and started again, on the database `db` (empty:
// the SQLite file in the data folder): every accepted run is kept once, no refused one is kept.
void EveryAcceptedRunSurvivesKills(const std::string& db) {
    TempDir dir;
    const int port = FreePort();
    std::vector<std::string> args = {"--data-dir", dir.path, "--verify-threads", "2", "--rate", "0", "--player-rate", "0"};
    if (!db.empty()) args.insert(args.end(), {"--db", db});
    ServerProcess server(port, args);
    ASSERT_TRUE(server.Start());

    std::mutex m;
    std::vector<std::string> accepted, refused;
    std::atomic<bool> stop{false};
    std::atomic<int> lost{0}, reposted{0};
    // Posters: each pending run is posted by its own thread at its time.
    std::vector<std::future<void>> posts;
    std::thread producer([&] {
        for (int n = 0; !stop; ++n) {
            auto p = Prepare(port, n);
            if (!p) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the server is down
                continue;
            }
            posts.push_back(std::async(std::launch::async, [&, p = std::move(*p)] {
                std::this_thread::sleep_until(p.postAt);
                const json body = {{"ticket", p.ticket["ticket"]}, {"score", p.score}, {"replay", p.replay}};
                // As the game does: no answer (killed under it, or down) or a 503, and the same
                // post goes again, until the server has judged it.
                Answer a;
                int tries = 0;
                for (const auto until = Clock::now() + std::chrono::seconds(60); Clock::now() < until;) {
                    a = Call(port, "POST", "/v1/runs/" + p.ticket["run_id"].get<std::string>(), body.dump(), p.player.token);
                    ++tries;
                    if (a.status == 200 || a.status == 422) break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                }
                std::lock_guard lock(m);
                if (a.status == 200 && !p.honest) ADD_FAILURE() << "a wrong score was accepted";
                // A post judged before its answer was lost gets that answer again, never reused_ticket;
                // one never judged is judged now: an honest finished run is accepted.
                if (a.status == 422 && a.body.value("reason", "") == "reused_ticket")
                    ADD_FAILURE() << "the same post again was refused as reused (try " << tries << ")";
                if (p.honest && p.gameOver && a.status != 200)
                    ADD_FAILURE() << "an honest run was not accepted: " << a.status << " " << a.text;
                if (a.status == 200) accepted.push_back(p.ticket["run_id"]);
                else if (a.status == 422) refused.push_back(p.ticket["run_id"]);
                else ++lost;
                reposted += tries > 1;
            }));
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    });

    std::mt19937 rng(std::random_device{}());
    for (int k = 0; k < Kills(); ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(400, 2500)(rng)));
        server.Kill();
        ASSERT_TRUE(server.Start()) << "the server did not start again after kill " << k;
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    stop = true;
    producer.join();
    for (auto& f : posts) f.wait();
    EXPECT_EQ(server.Terminate(), 0);

    ASSERT_GT(accepted.size(), 0u);
    ASSERT_GT(refused.size(), 0u);
    auto storage = OpenStorage(db.empty() ? "sqlite:" + dir.path + "/board.sqlite" : db, 1);
    std::multiset<std::string> kept;
    for (const auto& [id, score] : storage->AllRuns()) kept.insert(id);
    for (const auto& id : accepted) EXPECT_EQ(kept.count(id), 1u) << "accepted run " << id << " lost or doubled";
    for (const auto& id : refused) EXPECT_EQ(kept.count(id), 0u) << "refused run " << id << " kept";
    // And the board a new start builds shows each of them.
    ASSERT_TRUE(server.Start());
    const Answer board = Call(port, "GET", "/v1/boards/best?limit=1");
    EXPECT_EQ(board.body["entries"].get<size_t>(), std::set<std::string>(kept.begin(), kept.end()).size());
    EXPECT_EQ(lost.load(), 0) << "posts never answered within a minute";
    std::cout << "accepted " << accepted.size() << ", refused " << refused.size() << ", unanswered " << lost
              << ", posted again " << reposted << ", kills " << Kills() << "\n";
}

TEST(Process, EveryAcceptedRunSurvivesKillsAndNoRefusedRunIsKept) { EveryAcceptedRunSurvivesKills(""); }

TEST(Process, EveryAcceptedRunSurvivesKillsOnPostgres) {
    const std::string db = FreshPostgresDatabase();
    if (db.empty()) GTEST_SKIP() << "no PostgreSQL: run through ./scripts/test.sh (HS_TEST_POSTGRES_URL)";
    EveryAcceptedRunSurvivesKills(db);
}

TEST(Process, BadOptionsExit2NamingTheOption) {
    TempDir dir;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"--bogus", "--bogus"},
        {"--threads 0", "--threads"},
        {"--listen nowhere", "--listen"},
        {"--listen 127.0.0.1:99999", "--listen"},
        {"--db mysql://x", "--db"},
        {"--verify-threads x", "--verify-threads"},
        {"--rate -1", "--rate"},
    };
    for (const auto& [args, named] : cases) {
        const std::string out = dir.path + "/out.txt";
        const int status = std::system((std::string(HS_SERVER_PROGRAM) + " " + args + " >" + out + " 2>&1").c_str());
        ASSERT_TRUE(WIFEXITED(status)) << args;
        EXPECT_EQ(WEXITSTATUS(status), 2) << args;
        std::ifstream in(out);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(named), std::string::npos) << args << ": " << text;
    }
}

TEST(Process, TwoServersOnOnePostgresServeOneBoard) {
    const std::string db = FreshPostgresDatabase();
    if (db.empty()) GTEST_SKIP() << "no PostgreSQL: run through ./scripts/test.sh (HS_TEST_POSTGRES_URL)";
    TempDir dir;
    // The two share the secret, as two machines of one deployment do.
    const int pa = FreePort(), pb = FreePort();
    ServerProcess a(pa, {"--db", db, "--data-dir", dir.path, "--verify-threads", "1", "--rate", "0", "--player-rate", "0"});
    ASSERT_TRUE(a.Start());
    ServerProcess b(pb, {"--db", db, "--data-dir", dir.path, "--verify-threads", "1", "--rate", "0", "--player-rate", "0"});
    ASSERT_TRUE(b.Start());

    // Players made on either, tickets from either, posts through the other one.
    std::vector<std::future<Answer>> posts;
    std::vector<int64_t> players;
    std::string firstToken;
    for (int i = 0; i < 6; ++i) {
        const int made = i % 2 ? pb : pa, post = i % 2 ? pa : pb;
        auto p = Prepare(made, i * 4);  // all honest
        for (int again = 0; p && !p->gameOver && again < 5; ++again) p = Prepare(made, i * 4);
        ASSERT_TRUE(p && p->gameOver);
        players.push_back(p->player.id);
        if (i == 0) firstToken = p->player.token;
        posts.push_back(std::async(std::launch::async, [p = std::move(*p), post] {
            std::this_thread::sleep_until(p.postAt);
            const json body = {{"ticket", p.ticket["ticket"]}, {"score", p.score}, {"replay", p.replay}};
            return Call(post, "POST", "/v1/runs/" + p.ticket["run_id"].get<std::string>(), body.dump(), p.player.token);
        }));
    }
    for (auto& f : posts) {
        const Answer r = f.get();
        EXPECT_EQ(r.status, 200) << r.text;
    }
    // Within a moment both answer the same board, rank for rank.
    const auto until = Clock::now() + std::chrono::seconds(5);
    std::string boardA, boardB;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        boardA = Call(pa, "GET", "/v1/boards/best?limit=100").body["rows"].dump();
        boardB = Call(pb, "GET", "/v1/boards/best?limit=100").body["rows"].dump();
    } while ((boardA != boardB || json::parse(boardA).size() != players.size()) && Clock::now() < until);
    EXPECT_EQ(boardA, boardB);
    EXPECT_EQ(json::parse(boardA).size(), players.size());
    for (int64_t id : players) {
        const std::string path = "/v1/boards/best/rank/" + std::to_string(id) + "?period=day";
        EXPECT_EQ(Call(pa, "GET", path).body["rank"], Call(pb, "GET", path).body["rank"]);
    }
    // A rename through one is seen by the other's board.
    ASSERT_EQ(Call(pa, "PATCH", "/v1/players/me", R"({"name":"Renamed Here"})", firstToken).status, 200);
    const std::string rank = "/v1/boards/best/rank/" + std::to_string(players[0]);
    const auto renamed = Clock::now() + std::chrono::seconds(5);
    while (Call(pb, "GET", rank).body["name"] != "Renamed Here" && Clock::now() < renamed)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Call(pb, "GET", rank).body["name"], "Renamed Here");
    EXPECT_EQ(a.Terminate(), 0);
    EXPECT_EQ(b.Terminate(), 0);
}

}  // namespace
}  // namespace hop::server::test
