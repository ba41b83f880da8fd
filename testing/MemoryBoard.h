/*
 * Answers requests in place of a server: Send matches method and path against fixed routes and
 * builds the response at once, but parks it until the next Poll, so callers still go through the
 * send, poll, match-by-id cycle. Posts to a single run are also kept for the test to inspect. The
 * static helpers build the same ticket and account documents, so a test can start from a stored
 * account whose tickets agree with the ones handed out here.
 */
#pragma once
// A board answered in memory, for tests of what the client records and posts without a network:
// tickets with seeds counting up, every post kept and answered "accepted".
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/services/HttpClient.h"

namespace hop::test {

class MemoryBoard final : public engine::HttpClient {
public:
    // runId is what follows "/v1/runs/" in the path, body the parsed JSON that was sent.
    struct Post {
        std::string runId;
        nlohmann::json body;
    };

    // Ids start at 1 and the returned one is also in the response, which is how a caller pairs the
    // two.
    uint64_t Send(engine::HttpRequest request) override {
        engine::HttpResponse r;
        r.id = nextId_++;
        const std::string& path = request.path;
        if (request.method == "POST" && path == "/v1/players") {
            r.status = 201;
            r.body = R"({"player_id":1,"name":"Hopper 1","token":"t0k"})";
        } else if (request.method == "GET" && path == "/v1/players/me") {
            r.status = 200;
            r.body = R"({"player_id":1,"name":"Hopper 1","store":{}})";
        } else if (request.method == "POST" && path == "/v1/runs") {
            r.status = 201;
            // The first ticket has seed 500 and run id "run-500", the next 501.
            r.body = Ticket(nextSeed_++).dump();
        } else if (request.method == "POST" && path.rfind("/v1/runs/", 0) == 0) {
            // "/v1/runs/" is 9 characters long, so "/v1/runs/run-500" leaves "run-500".
            const std::string id = path.substr(9);
            // A body that is not valid JSON makes parse throw out of Send, before anything is kept
            // or queued.
            posts.push_back({id, nlohmann::json::parse(request.body)});
            r.status = 200;
            r.body = nlohmann::json{{"status", "accepted"}, {"run_id", id}, {"score", posts.back().body["score"]}}.dump();
        } else {
            r.status = 404;
            r.body = R"({"error":"not_found","message":"no such route"})";
        }
        done_.push_back(std::move(r));
        return done_.back().id;
    }
    // Appends to `out` without clearing it, and empties the queue so that an answer is delivered
    // once.
    void Poll(std::vector<engine::HttpResponse>& out) override {
        answered += done_.size();
        for (auto& r : done_) out.push_back(std::move(r));
        done_.clear();
    }

    // Depends on the seed alone: seed 500 gives "run-500", "signed-run-500" and issued_at
    // 1798886400500.
    static nlohmann::json Ticket(uint64_t seed) {
        const std::string id = "run-" + std::to_string(seed);
        return {{"run_id", id},
                {"board", "best"},
                {"seed", seed},
                {"issued_at", 1798886400000 + static_cast<int64_t>(seed)},
                {"expires_at", 4102444800000},
                {"ticket", "signed-" + id},
                {"replay", {{"clock", "2027-01-02T18:40:00"}, {"ads", "init=fail"}, {"store", nlohmann::json::object()}}}};
    }

    // The same ticket as the service keeps it among its spares (OnlineAccount.h).
    static nlohmann::json StoredTicket(uint64_t seed) {
        nlohmann::json t = Ticket(seed);
        // Copied before the erase, which would destroy the fields that the loop then lifts to the
        // top level.
        const nlohmann::json replay = t["replay"];
        t.erase("replay");
        for (auto it = replay.begin(); it != replay.end(); ++it) t[it.key()] = it.value();
        return t;
    }
    // An account document with a player and spare tickets on these seeds.
    static std::string Account(std::initializer_list<uint64_t> seeds) {
        // An explicit array, so that no seeds give [] and not null.
        nlohmann::json tickets = nlohmann::json::array();
        for (uint64_t seed : seeds) tickets.push_back(StoredTicket(seed));
        return nlohmann::json{{"version", 1}, {"player_id", 1}, {"name", "Hopper 1"}, {"token", "t0k"}, {"tickets", tickets}}.dump();
    }

    std::vector<Post> posts;
    size_t answered = 0;  // answers handed out by Poll

private:
    std::vector<engine::HttpResponse> done_;
    // Seeds below 500 passed to Account cannot clash with tickets issued through Send.
    uint64_t nextId_ = 1, nextSeed_ = 500;
};

}  // namespace hop::test
