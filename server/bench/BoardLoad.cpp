// Load for the server's figures (driven by server/bench/*.sh; 127.0.0.1 only, bounded counts):
//
//   board_load seed DB_URL N
//       fills a new database with N players, each with a best row today, this week and all time
//       (a server started on it then holds N entries per period)
//   board_load posts N CLIENTS URL [URL2]
//       makes N players and tickets, records an honest run for each (the bot plays), waits until
//       every run's length has passed, then posts them all from CLIENTS threads at once and
//       prints the accepted posts a second; with URL2 tickets and posts alternate between the two
//       servers, and then 30 more runs, posted one at a time through URL, measure how long after
//       the answer URL2's board shows them
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "server/Crypto.h"
#include "server/Periods.h"
#include "server/SqlConnection.h"
#include "server/tests/RecordRun.h"

namespace {

using namespace hop::server;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

int Seed(const std::string& url, int64_t n) {
    auto storage = OpenStorage(url, 1);
    storage->Migrate();
    auto c = url.rfind("sqlite:", 0) == 0 ? OpenSqlite(url.substr(7)) : OpenPostgres(url);
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const int64_t day = DayOf(now), week = WeekOf(day);
    std::mt19937_64 rng(7);
    const int64_t batch = 10000;
    for (int64_t first = 1; first <= n; first += batch) {
        Transaction t(*c, true);
        for (int64_t i = first; i < first + batch && i <= n; ++i) {
            c->Run("INSERT INTO players (id, token_hash, name, created_at, name_seq) VALUES (?, ?, ?, 0, ?)",
                   {i, Hex(RandomBytes(16)), "Seed " + std::to_string(i), i});
            const int64_t score = static_cast<int64_t>(rng() % 5000);
            for (const std::string& period : {std::string("all"), "w" + std::to_string(week), "d" + std::to_string(day)})
                c->Run("INSERT INTO bests (board, period, player_id, score, seq, run_id) VALUES ('best', ?, ?, ?, ?, ?)",
                       {period, i, score, i, "seed" + std::to_string(i)});
        }
        t.Commit();
    }
    Transaction t(*c, true);
    c->Run("UPDATE counters SET value = ? WHERE name = 'seq'", {n});
    if (c->dialect() == Dialect::Postgres) c->Run("SELECT setval('players_id_seq', ?)", {n});
    t.Commit();
    std::printf("seeded %lld players\n", static_cast<long long>(n));
    return 0;
}

struct Target {
    std::string host;
    int port;
};

Target Parse(const std::string& url) {
    const auto hostAt = url.find("://") + 3, colon = url.rfind(':');
    return {url.substr(hostAt, colon - hostAt), std::stoi(url.substr(colon + 1))};
}

json Call(const Target& t, const std::string& method, const std::string& path, const std::string& body = "",
          const std::string& token = "", int* status = nullptr) {
    httplib::Client c(t.host, t.port);
    c.set_read_timeout(120, 0);
    httplib::Headers h;
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    auto r = method == "GET" ? c.Get(path, h) : c.Post(path, h, body, "application/json");
    if (status) *status = r ? r->status : 0;
    return r ? json::parse(r->body, nullptr, false) : json();
}

struct Run {
    Target post;
    std::string token, path, body;
    int64_t player = 0;
    Clock::time_point ready;
};

std::vector<Run> Prepare(int n, const std::vector<Target>& targets) {
    std::vector<Run> runs;
    for (int i = 0; static_cast<int>(runs.size()) < n && i < n * 3; ++i) {
        const Target& t = targets[i % targets.size()];
        const json p = Call(t, "POST", "/v1/players", "{}");
        const std::string token = p["token"];
        const json ticket = Call(t, "POST", "/v1/runs", R"({"board":"best"})", token);
        test::RecordSetup s;
        s.seed = ticket["seed"];
        s.clock = ticket["replay"]["clock"];
        s.bot.rate = 2;
        s.maxSeconds = 15;
        const test::RecordedRun r = test::RecordRun(s);
        if (!r.gameOver) continue;
        Run run;
        run.post = targets[(i + 1) % targets.size()];  // posted through the other one, when two
        run.token = token;
        run.player = p["player_id"];
        run.path = "/v1/runs/" + ticket["run_id"].get<std::string>();
        run.body = json{{"ticket", ticket["ticket"]}, {"score", r.points}, {"replay", r.replay}}.dump();
        run.ready = Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(r.frames * 1000 / 60) + 50);
        runs.push_back(std::move(run));
    }
    return runs;
}

int Posts(int n, int clients, const std::vector<Target>& targets) {
    std::vector<Run> runs = Prepare(n, targets);
    Clock::time_point ready = Clock::now();
    for (const auto& r : runs) ready = std::max(ready, r.ready);
    std::this_thread::sleep_until(ready);
    std::atomic<size_t> next{0};
    std::atomic<int> accepted{0}, other{0};
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&] {
            for (size_t i; (i = next++) < runs.size();) {
                int status = 0;
                Call(runs[i].post, "POST", runs[i].path, runs[i].body, runs[i].token, &status);
                (status == 200 ? accepted : other)++;
            }
        });
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("posted %zu runs from %d clients in %.2f s: %d accepted, %d not; %.1f accepted posts/s\n", runs.size(),
                clients, seconds, accepted.load(), other.load(), accepted / seconds);

    if (targets.size() > 1) {
        // Visibility on the other server: a run accepted through one, its row read from the other.
        std::vector<Run> more = Prepare(30, {targets[0]});
        std::vector<double> ms;
        for (auto& r : more) {
            r.post = targets[0];
            std::this_thread::sleep_until(r.ready);
            int status = 0;
            Call(r.post, "POST", r.path, r.body, r.token, &status);
            const auto answered = Clock::now();
            if (status != 200) continue;
            const std::string rank = "/v1/boards/best/rank/" + std::to_string(r.player) + "?period=day";
            int seen = 0;
            while (Clock::now() - answered < std::chrono::seconds(5)) {
                Call(targets[1], "GET", rank, "", "", &seen);
                if (seen == 200) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - answered).count());
        }
        std::sort(ms.begin(), ms.end());
        if (!ms.empty())
            std::printf("visible on the other server after the answer: median %.1f ms, max %.1f ms (%zu runs)\n",
                        ms[ms.size() / 2], ms.back(), ms.size());
    }
    return accepted > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 3 && a[0] == "seed") return Seed(a[1], std::stoll(a[2]));
    if ((a.size() == 4 || a.size() == 5) && a[0] == "posts") {
        std::vector<Target> targets = {Parse(a[3])};
        if (a.size() == 5) targets.push_back(Parse(a[4]));
        return Posts(std::stoi(a[1]), std::stoi(a[2]), targets);
    }
    std::fprintf(stderr, "usage: board_load seed DB_URL N | board_load posts N CLIENTS URL [URL2]\n");
    return 2;
}
