// The HTTP interface as a client meets it: every route's bad requests get their status and error
// code and change nothing; names, pages, ranks, limits, metrics and the pages served.
#include <gtest/gtest.h>

#include <map>

#include "server/Requests.h"
#include "server/StaticFiles.h"
#include "server/Storage.h"
#include "server/tests/TestServer.h"

namespace hop::server::test {
namespace {

// What a request could have changed: every player with their name and progress, every run.
std::string Everything(TestServer& server) {
    // Reads the database file directly instead of asking over HTTP, so the text shows what was
    // stored rather than what a route chooses to report.
    auto storage = OpenStorage("sqlite:" + server.dataDir() + "/board.sqlite", 1);
    std::string out;
    // The empty prefix lists every player, but only up to 1000, so a test with more players than
    // that would compare a cut list.
    for (const auto& p : storage->FindPlayers("", 1000)) {
        const auto row = storage->Player(p.player);
        out += std::to_string(p.player) + " " + row->name + " " + row->store + "\n";
    }
    for (const auto& [id, score] : storage->AllRuns()) out += id + " " + std::to_string(score) + "\n";
    return out;
}

// Sends one table of bad requests to a single server holding one real player and one open ticket,
// and compares the stored state from before the first request with that after the last. The ticket
// is then used for a good post, which shows that the refused posts did not spend it.
TEST(Api, BadRequestsOfEveryRouteGetAClearErrorAndChangeNothing) {
    TestServer server;
    const PlayerKey p = server.NewPlayer();
    const json ticket = server.Ticket(p);
    const std::string run = "/v1/runs/" + ticket["run_id"].get<std::string>();
    // Taken after the player and ticket are made, so that this setup does not count as a change.
    const std::string before = Everything(server);
    struct Bad {
        const char* method;
        std::string path, body, token;
        int status;
        const char* error;
    };
    const std::string t = p.token;
    // Some rows also fix the order of the checks. A name of 5000 letters gets 413, not bad_name,
    // so size is judged before content, and the malformed run id gets 404 although its body would
    // be a 400. "seventeen letters" is itself 17 characters long, one more than the longest name
    // the next test accepts. The %25 in a query is an escaped percent sign, so that prefix reads
    // "a%".
    const std::vector<Bad> cases = {
        {"POST", "/v1/players", "[1]", "", 400, "bad_request"},
        {"POST", "/v1/players", "{\"name\":\"x\"}", "", 400, "bad_request"},
        {"GET", "/v1/players/me", "", "", 401, "unauthorized"},
        {"GET", "/v1/players/me", "", "not-a-token", 401, "unauthorized"},
        {"PATCH", "/v1/players/me", "{\"name\":\"Ok\"}", "", 401, "unauthorized"},
        {"PATCH", "/v1/players/me", "not json", t, 400, "bad_request"},
        {"PATCH", "/v1/players/me", "{\"name\":5}", t, 400, "bad_request"},
        {"PATCH", "/v1/players/me", "{\"name\":\"\"}", t, 400, "bad_name"},
        {"PATCH", "/v1/players/me", "{\"name\":\"seventeen letters\"}", t, 400, "bad_name"},
        {"PATCH", "/v1/players/me", "{\"name\":\" padded\"}", t, 400, "bad_name"},
        {"PATCH", "/v1/players/me", "{\"name\":\"<b>x</b>\"}", t, 400, "bad_name"},
        {"PATCH", "/v1/players/me", "{\"name\":\"caf\u00e9\"}", t, 400, "bad_name"},
        {"PATCH", "/v1/players/me", "{\"name\":\"" + std::string(5000, 'a') + "\"}", t, 413, "too_large"},
        {"GET", "/v1/players?name=", "", "", 400, "bad_name"},
        {"GET", "/v1/players?name=a%25", "", "", 400, "bad_name"},
        {"GET", "/v1/players?name=a&limit=0", "", "", 400, "bad_request"},
        {"POST", "/v1/runs", "{\"board\":\"best\"}", "", 401, "unauthorized"},
        {"POST", "/v1/runs", "{\"board\":\"weekly\"}", t, 400, "bad_board"},
        {"POST", "/v1/runs", "{\"board\":3}", t, 400, "bad_board"},
        {"POST", "/v1/runs", "\"best\"", t, 400, "bad_request"},
        {"POST", run, "{}", t, 400, "bad_request"},
        {"POST", run, "{\"ticket\":\"x\",\"score\":\"1\",\"replay\":\"\"}", t, 400, "bad_request"},
        {"POST", run, "{\"ticket\":\"x\",\"score\":1,\"replay\":\"\"}", "", 401, "unauthorized"},
        {"POST", "/v1/runs/nothex", "{}", t, 404, "not_found"},
        {"POST", run, "{\"ticket\":\"" + std::string(5u << 20, 'x') + "\"}", t, 413, "too_large"},
        {"GET", run + "/replay", "", "", 404, "not_found"},
        {"GET", "/v1/boards/weekly", "", "", 400, "bad_board"},
        {"GET", "/v1/boards/best?period=month", "", "", 400, "bad_period"},
        {"GET", "/v1/boards/daily?period=week", "", "", 400, "bad_period"},
        {"GET", "/v1/boards/best?limit=101", "", "", 400, "bad_request"},
        {"GET", "/v1/boards/best?limit=x", "", "", 400, "bad_request"},
        {"GET", "/v1/boards/best?after=12", "", "", 400, "bad_request"},
        {"GET", "/v1/boards/best/rank/abc", "", "", 400, "bad_request"},
        {"GET", "/v1/boards/best/rank/" + std::to_string(p.id), "", "", 404, "not_ranked"},
        {"GET", "/v1/boards/best/around/" + std::to_string(p.id), "", "", 404, "not_ranked"},
        {"GET", "/v1/nothing", "", "", 404, "not_found"},
        {"DELETE", "/v1/players/me", "", t, 404, "not_found"},
    };
    for (const Bad& c : cases) {
        // Both texts are cut because one body is over 5 MiB and would swamp the failure message.
        SCOPED_TRACE(std::string(c.method) + " " + c.path.substr(0, 80) + " " + c.body.substr(0, 60));
        Answer a;
        const std::string m = c.method;
        if (m == "GET") a = server.Get(c.path, c.token);
        else if (m == "POST") a = server.Post(c.path, c.body, c.token);
        else if (m == "PATCH") a = server.Patch(c.path, c.body, c.token);
        else {
            httplib::Client client("127.0.0.1", server.port());
            auto r = client.Delete(c.path.c_str());
            // No answer at all becomes status 0, which no row expects, so a dropped connection
            // fails the status check below.
            a.status = r ? r->status : 0;
            a.body = json::parse(r ? r->body : "", nullptr, false);
        }
        EXPECT_EQ(a.status, c.status);
        EXPECT_EQ(a.body.value("error", ""), c.error);
        EXPECT_FALSE(a.body.value("message", "").empty());
    }
    // Compared once after the whole table: a failure here says that some row changed the store,
    // not which one.
    EXPECT_EQ(Everything(server), before);
    // The ticket those bad posts named is still good.
    RecordSetup quick;
    const RecordedRun r = server.Play(ticket, quick);
    EXPECT_EQ(server.PostRun(p, ticket, r.points, r.replay).status, 200);
}

// Checks that a generated name passes the same rule as a chosen one, then that a rename is read
// back unchanged and can be searched for.
TEST(Api, NamesAreGeneratedChangedAndFound) {
    TestServer server;
    const PlayerKey p = server.NewPlayer();
    const Answer me = server.Get("/v1/players/me", p.token);
    EXPECT_TRUE(ValidName(me.body["name"].get<std::string>()));
    // The accepted names cover both ends of the length range, 1 and 16 characters, and the space,
    // hyphen and underscore.
    for (const char* good : {"A", "Mara-7_x y", "0123456789abcdef"}) {
        const Answer a = server.Patch("/v1/players/me", json{{"name", good}}.dump(), p.token);
        EXPECT_EQ(a.status, 200) << good;
        EXPECT_EQ(server.Get("/v1/players/me", p.token).body["name"], good);
    }
    server.Patch("/v1/players/me", R"({"name":"Zed Hopper"})", p.token);
    // The search is "zed h" in lower case against "Zed Hopper", so it has to match a prefix
    // without regard to case, across the space.
    const Answer found = server.Get("/v1/players?name=zed%20h");
    ASSERT_EQ(found.body["players"].size(), 1u);
    EXPECT_EQ(found.body["players"][0]["player_id"], p.id);
}

// Posts one run for each of seven players, reads the board page by page, then asks the rank,
// around and replay routes about every row. Since each player has a single fresh run, the week's
// board and the all-time one must agree.
TEST(Api, BoardsPageAroundAndRankAgree) {
    TestServer server;
    RecordSetup quick;  // from a few points to a few hundred
    quick.maxSeconds = 600;
    std::vector<std::pair<PlayerKey, int>> players;
    std::map<int64_t, std::pair<std::string, std::string>> runs;  // by player: the run id, its replay
    for (int i = 0; i < 7; ++i) {
        const PlayerKey p = server.NewPlayer();
        // Rates go from 2 for the first player to 3.5 for the seventh, which spreads the scores.
        quick.bot.rate = 2 + 0.25 * i;
        const json t = server.Ticket(p);
        const RecordedRun r = server.Play(t, quick);
        const Answer posted = server.PostRun(p, t, r.points, r.replay);
        ASSERT_EQ(posted.status, 200) << posted.text;
        players.emplace_back(p, r.points);
        runs[p.id] = {t["run_id"].get<std::string>(), r.replay};
    }
    // Three pages of three, by cursor, give the whole board in order.
    std::vector<json> rows;
    std::string path = "/v1/boards/best?period=week&limit=3";
    // Seven entries at three a page come as 3, 3 and 1. The bound on pages also ends the loop if
    // the cursor never runs out.
    for (int page = 0; page < 3; ++page) {
        const Answer a = server.Get(path);
        ASSERT_EQ(a.status, 200) << a.text;
        EXPECT_EQ(a.body["entries"], 7);
        for (const auto& r : a.body["rows"]) rows.push_back(r);
        // Must come before the cursor is read as a string, which would throw on null.
        if (a.body["next"].is_null()) break;
        path = "/v1/boards/best?period=week&limit=3&after=" + a.body["next"].get<std::string>();
    }
    ASSERT_EQ(rows.size(), 7u);
    for (size_t i = 0; i < rows.size(); ++i) {
        // Ranks run 1 to 7 without gaps or repeats, so players with equal scores still get
        // different ranks; the score check below allows such ties.
        EXPECT_EQ(rows[i]["rank"], static_cast<int>(i + 1));
        if (i > 0) {
            EXPECT_GE(rows[i - 1]["score"].get<int>(), rows[i]["score"].get<int>());
        }
        const std::string id = std::to_string(rows[i]["player_id"].get<int64_t>());
        const Answer rank = server.Get("/v1/boards/best/rank/" + id + "?period=all");
        EXPECT_EQ(rank.body["rank"], rows[i]["rank"]);
        EXPECT_EQ(rank.body["score"], rows[i]["score"]);
        const Answer around = server.Get("/v1/boards/best/around/" + id + "?limit=3");
        bool present = false;
        for (const auto& r : around.body["rows"]) {
            present |= r["player_id"] == rows[i]["player_id"];
            EXPECT_EQ(r["run_id"], runs[r["player_id"].get<int64_t>()].first);
        }
        EXPECT_TRUE(present);
        // Each row names the run that set its score, whose replay can be watched.
        const auto& [runId, replay] = runs[rows[i]["player_id"].get<int64_t>()];
        // Stops the test on a mismatch, as the replay fetched next is looked up by this id.
        ASSERT_EQ(rows[i]["run_id"], runId);
        EXPECT_EQ(server.Get("/v1/runs/" + runId + "/replay").text, replay);
        // Three rows are expected even at the ends of the board. Centred on rank 1 the window
        // would hold only ranks 1 and 2, so it has to be filled up with rank 3.
        EXPECT_EQ(around.body["rows"].size(), 3u);
    }
}

// Sends 30 requests back to back against a rate of 5. It asks for at least one refusal, not an
// exact number, because how many get through depends on how fast the loop runs.
TEST(Api, RateLimitsAnswer429WithRetryAfter) {
    TestServer server({}, [](ServerConfig& c) {
        c.rate = 5;
        c.playerRate = 1;
    });
    int limited = 0;
    std::string retry;
    for (int i = 0; i < 30; ++i) {
        const Answer a = server.Get("/v1/boards/best");
        if (a.status == 429) {
            ++limited;
            EXPECT_EQ(a.body["error"], "rate_limited");
            for (const auto& [k, v] : a.headers)
                if (k == "Retry-After") retry = v;
        }
    }
    EXPECT_GT(limited, 0);
    // A missing header is read as "0", which fails the check instead of making stoi throw on an
    // empty string.
    EXPECT_GE(std::stoi(retry.empty() ? "0" : retry), 1);
}

TEST(Api, MetricsHealthAndPages) {
    TestServer server;
    // One good and one refused request to the same route. The counts below are exact, so another
    // board request added before the metrics are read would break them.
    server.Get("/v1/boards/best");
    server.Get("/v1/boards/nope");
    EXPECT_EQ(server.Get("/healthz").body["status"], "ok");
    const std::string m = server.Get("/metrics").text;
    // The label holds the route's pattern, not the path asked for, so "best" and "nope" are
    // counted under one route and differ only by status.
    EXPECT_NE(m.find("hopscale_http_requests_total{route=\"GET /v1/boards/{board}\",status=\"200\"} 1"), std::string::npos) << m;
    EXPECT_NE(m.find("hopscale_http_requests_total{route=\"GET /v1/boards/{board}\",status=\"400\"} 1"), std::string::npos);
    EXPECT_NE(m.find("hopscale_verify_queue_depth 0"), std::string::npos);
    // Histogram buckets are cumulative, so the +Inf one counts both requests, 1 + 1 = 2, whatever
    // their status.
    EXPECT_NE(m.find("hopscale_http_request_seconds_bucket{route=\"GET /v1/boards/{board}\",le=\"+Inf\"} 2"), std::string::npos);

    httplib::Client c("127.0.0.1", server.port());
    // Leaves bodies as they were sent; otherwise the client would unpack the gzip one and the size
    // comparison at the end would see equal lengths.
    c.set_decompress(false);
    auto plain = c.Get("/boards/");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->status, 200);
    EXPECT_NE(plain->body.find("<title>Hopscale boards</title>"), std::string::npos);
    EXPECT_EQ(plain->get_header_value("Content-Security-Policy"), StaticFiles::kContentSecurityPolicy);
    // Looks for the directive by its own text, because the comparison above would still pass if it
    // were dropped from the constant.
    EXPECT_NE(plain->get_header_value("Content-Security-Policy").find("frame-ancestors 'none'"), std::string::npos);
    EXPECT_EQ(plain->get_header_value("X-Frame-Options"), "DENY");
    auto gz = c.Get("/boards/boards.js", {{"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(gz);
    EXPECT_EQ(gz->get_header_value("Content-Encoding"), "gzip");
    EXPECT_LT(gz->body.size(), c.Get("/boards/boards.js")->body.size());
}

TEST(Api, ServesTheGameFolderAtTheRoot) {
    // Declared before the server so that it is destroyed after it, and the folder outlives the
    // server that reads it.
    TempDir web;
    {
        std::FILE* f = std::fopen((web.path + "/index.html").c_str(), "w");
        std::fputs("<!doctype html><title>game</title>", f);
        std::fclose(f);
    }
    TestServer server({}, [&](ServerConfig& c) { c.webRoot = web.path; });
    const Answer a = server.Get("/");
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.text, "<!doctype html><title>game</title>");
    // A path that climbs above the folder gets the same 404 as a file that does not exist.
    EXPECT_EQ(server.Get("/../etc/passwd").status, 404);
    EXPECT_EQ(server.Get("/missing.js").status, 404);
}

}  // namespace
}  // namespace hop::server::test
