/*
 * Answers the client's requests from a thread of its own and records what arrived. The constructor
 * registers the routes, binds the port and returns once the server runs; the destructor stops it
 * and joins the thread. Most handlers take mutex_ and work on the public fields: they count
 * players and tickets and list posts, while replays, keptRuns, onPost and onBoard let a test
 * choose the answers. A test sets its handlers before the client sends anything that needs them.
 * Creating a player hands out the token that the routes for the player, tickets and posts then
 * demand.
 */
#pragma once
// A small real HTTP server on 127.0.0.1 that speaks the board's routes the client uses, for tests
// of the client's transport and state machine (the real server has tests of its own, and the
// end-to-end tests run the client against it). What each post is answered is up to the test.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace hop::test {

// A port nothing listens on now (bound, then let go).
inline int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and bind lets the system choose a free one, which getsockname then
    // reads back.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(fd);
    // The port is stored in network byte order and has to be turned round for use as a number.
    return ntohs(a.sin_port);
}

class TinyBoardServer {
public:
    // With an empty retryAfter no Retry-After header is sent.
    struct Answer {
        int status = 200;
        nlohmann::json body;
        std::string retryAfter;
    };
    using PostHandler = std::function<Answer(const std::string& runId, const nlohmann::json& body)>;

    // The handlers capture this object, so it must stay in place for as long as the server runs.
    explicit TinyBoardServer(int port) : port_(port) {
        server_.Post("/v1/players", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            // Needs no token, as this is where a client gets one. Each call counts as a new
            // player, though the id and token given are the same.
            ++players;
            res.status = 201;
            res.set_content(nlohmann::json{{"player_id", 7}, {"name", playerName}, {"token", kToken}}.dump(), "application/json");
        });
        server_.Get("/v1/players/me", [this](const httplib::Request& req, httplib::Response& res) {
            // A refused request has its 401 filled in already, so the handler just returns; the
            // check uses no shared field and needs no lock.
            if (!Authorised(req, res)) return;
            std::lock_guard<std::mutex> lock(mutex_);
            res.set_content(nlohmann::json{{"player_id", 7}, {"name", playerName}, {"store", nlohmann::json::object()}}.dump(),
                            "application/json");
        });
        server_.Post("/v1/runs", [this](const httplib::Request& req, httplib::Response& res) {
            if (!Authorised(req, res)) return;
            std::lock_guard<std::mutex> lock(mutex_);
            // Id, seed and ticket all follow the counter: the first is r1 with seed 1001 and
            // ticket sig-r1, the second r2 with 1002.
            const int n = ++tickets;
            const std::string id = "r" + std::to_string(n);
            // Times are milliseconds since the epoch, so 35 * 60 * 1000 makes a ticket last 35
            // minutes from now.
            const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
            res.status = 201;
            res.set_content(nlohmann::json{{"run_id", id},
                                           {"board", "best"},
                                           {"seed", 1000 + n},
                                           {"issued_at", now},
                                           {"expires_at", now + 35 * 60 * 1000},
                                           {"ticket", "sig-" + id},
                                           {"replay", {{"clock", "2027-01-02T18:40:00"}, {"ads", "init=fail"}, {"store", nlohmann::json::object()}}}}
                                .dump(),
                            "application/json");
        });
        // Ids are letters and digits only, so one with dots or slashes does not match this route.
        server_.Post(R"(/v1/runs/([A-Za-z0-9]+))", [this](const httplib::Request& req, httplib::Response& res) {
            if (!Authorised(req, res)) return;
            const std::string id = req.matches[1];
            const nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
            Answer a;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Recorded before the answer is chosen, so posts that are refused or fail are
                // counted too.
                posts.push_back(id);
                // The handler is called under the lock: it may use the fields but must not lock
                // mutex_. Without a handler the run is accepted with the score it was posted with.
                a = onPost ? onPost(id, body)
                           : Answer{200, {{"status", "accepted"}, {"run_id", id}, {"score", body["score"]}, {"rank", {{"all", 1}, {"week", 1}, {"day", 1}}}}, ""};
            }
            res.status = a.status;
            if (!a.retryAfter.empty()) res.set_header("Retry-After", a.retryAfter);
            res.set_content(a.body.dump(), "application/json");
        });
        server_.Get(R"(/v1/runs/([A-Za-z0-9]+)/replay)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            const std::string id = req.matches[1];
            // A replay's text comes first; failing that, an id in keptRuns gets a 200 with an
            // empty object, enough to show that the run exists, and others get a 404.
            if (auto it = replays.find(id); it != replays.end()) {
                res.set_content(it->second, "application/x-ndjson");
                return;
            }
            const bool kept = std::find(keptRuns.begin(), keptRuns.end(), id) != keptRuns.end();
            res.status = kept ? 200 : 404;
            res.set_content(kept ? "{}" : R"({"error":"not_found","message":"no such run"})", "application/json");
        });
        server_.Get(R"(/v1/boards/best.*)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            // The fixed answer below carries both the rows and the player's rank, so it serves the
            // list and the rank routes alike.
            if (onBoard) {
                res.set_content(onBoard(req.path).dump(), "application/json");
                return;
            }
            res.set_content(R"({"entries":1,"rows":[{"rank":1,"player_id":7,"name":"Hopper 7","score":12,"run_id":"r1"}],"rank":1,"score":12})",
                            "application/json");
        });
        server_.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            // Longer than the client test's timeout of 0.3 seconds, and slept without the lock so
            // that other routes are not held up.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            res.set_content("{}", "application/json");
        });
        server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            // Sends back what it received under an error status, so one request checks both
            // directions.
            res.status = 429;
            res.set_header("Retry-After", "7");
            res.set_content(nlohmann::json{{"method", req.method}, {"auth", req.get_header_value("Authorization")},
                                           {"body", req.body}, {"type", req.get_header_value("Content-Type")}}
                                .dump(),
                            "application/json");
        });
        // An idle connection is let go after one second.
        server_.set_keep_alive_timeout(1);
        // Bound here and not on the thread, so a port already in use throws to the test that made
        // the server.
        if (!server_.bind_to_port("127.0.0.1", port_)) throw std::runtime_error("cannot listen");
        // The wait after this keeps the constructor from returning before the server runs, so the
        // first request finds it listening.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TinyBoardServer() {
        // Stopping makes the listening call return, and only then can the join finish. Both happen
        // before the members that handlers use are destroyed.
        server_.stop();
        thread_.join();
    }

    // The one token the server accepts; tests also search the account file and the log for it.
    static constexpr const char* kToken = "5ec2e7c0ffee5ec2e7c0ffee5ec2e7c0ffee5ec2e7c0ffee5ec2e7c0ffee5ec2";
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Guards the fields below, as requests are handled on server threads while the test has its
    // own.
    std::mutex mutex_;
    int players = 0, tickets = 0;
    // Run ids in the order they arrived, repeats included, so a run sent twice shows up twice.
    std::vector<std::string> posts;
    std::vector<std::string> keptRuns;  // runs GET .../replay finds
    std::map<std::string, std::string> replays;  // and those it answers with a replay's text
    PostHandler onPost;
    // The answer to every board route (top, around, rank), by path; empty: one row of player 7.
    std::function<nlohmann::json(const std::string& path)> onBoard;
    std::string playerName = "Hopper 7";

private:
    // On false the 401 is already written, and the caller must return without touching the
    // response.
    bool Authorised(const httplib::Request& req, httplib::Response& res) {
        if (req.get_header_value("Authorization") == std::string("Bearer ") + kToken) return true;
        res.status = 401;
        res.set_content(R"({"error":"unauthorized","message":"no such player"})", "application/json");
        return false;
    }
    int port_;
    httplib::Server server_;
    std::thread thread_;
};

}  // namespace hop::test
