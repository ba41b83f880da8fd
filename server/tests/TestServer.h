#pragma once
// A real hopscale-server in the test's process, on a real socket on 127.0.0.1 (any free port),
// with a real database (a new SQLite file, or the PostgreSQL of HS_TEST_POSTGRES_URL) and real
// verification workers; only the clock is the test's, so a test can let time pass at once.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "server/Server.h"
#include "server/tests/RecordRun.h"

namespace hop::server::test {

using nlohmann::json;

// A new empty folder under /tmp, removed by the destructor.
struct TempDir {
    TempDir();
    ~TempDir();
    std::string path;
};

// The PostgreSQL the test command started (empty when none).
std::string PostgresUrl();
// A new, empty database on that server for one test (dropped by nobody: the cluster is
// throwaway); empty when there is no PostgreSQL.
std::string FreshPostgresDatabase();

struct PlayerKey {
    int64_t id = 0;
    std::string token;
};

struct Answer {
    int status = 0;
    json body;
    std::string text;
    httplib::Headers headers;
};

class TestServer {
public:
    // `db`: empty for a new SQLite file in the data folder.
    explicit TestServer(std::string db = "", std::function<void(ServerConfig&)> adjust = {});
    ~TestServer();
    // What SIGTERM does to the program: no new connections; the requests under way are answered.
    void Stop();

    std::atomic<int64_t> now{1800000000000};  // 2027-01-15T08:00:00Z
    int port() const { return server_->port(); }
    const std::string& dataDir() const { return dir_.path; }

    Answer Get(const std::string& path, const std::string& token = "");
    Answer Post(const std::string& path, const std::string& body, const std::string& token = "");
    Answer Patch(const std::string& path, const std::string& body, const std::string& token = "");

    PlayerKey NewPlayer();
    json Ticket(const PlayerKey& p, const std::string& board = "best");
    // Records an honest run from the ticket's start (the bot plays).
    RecordedRun Play(const json& ticket, RecordSetup setup = {});
    // Lets the run's length pass on the server's clock, then posts it.
    Answer PostRun(const PlayerKey& p, const json& ticket, int score, const std::string& replay, bool wait = true);

private:
    TempDir dir_;
    std::unique_ptr<Server> server_;
    std::thread serving_;
};

std::string Bearer(const std::string& token);

}  // namespace hop::server::test
