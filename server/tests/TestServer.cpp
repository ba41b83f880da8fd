/*
 * Runs a server inside the test process and talks to it over HTTP as a client would. The
 * constructor configures and binds the server, then serves on its own thread until Stop joins it.
 * A test usually makes a player, takes a ticket, records a run from it and posts that run. Server
 * time is the `now` field, which moves only when a test or PostRun changes it.
 */
#include "server/tests/TestServer.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "app/tools/Replay.h"
#include "server/Crypto.h"

namespace hop::server::test {

TempDir::TempDir() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/hs-server-test-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
    path = pattern;
}
TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string PostgresUrl() {
    const char* url = std::getenv("HS_TEST_POSTGRES_URL");
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    return url ? url : "";
}

std::string FreshPostgresDatabase() {
    const std::string base = PostgresUrl();
    if (base.empty()) return "";
    PGconn* c = PQconnectdb(base.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        // Copied before PQfinish, which frees the message along with the connection.
        std::string why = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error("cannot reach the test PostgreSQL: " + why);
    }
    const std::string name = "hs_" + Hex(RandomBytes(6));
    PGresult* r = PQexec(c, ("CREATE DATABASE " + name).c_str());  // a name made here, not outside input
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    PQfinish(c);
    if (!ok) throw std::runtime_error("cannot make a test database");
    // The URL's last path segment names the database.
    const auto slash = base.rfind('/');
    // Only the database name is swapped: a URL ending in "/main?x=1" ends in "/hs_...?x=1".
    const auto query = base.find('?', slash);
    return base.substr(0, slash + 1) + name + (query == std::string::npos ? "" : base.substr(query));
}

std::string Bearer(const std::string& token) { return "Bearer " + token; }

TestServer::TestServer(std::string db, std::function<void(ServerConfig&)> adjust) {
    ServerConfig c;
    c.port = 0;
    c.db = std::move(db);
    c.dataDir = dir_.path;
    c.threads = 8;
    c.verifyThreads = 2;
    c.rate = 0;
    c.playerRate = 0;
    c.workerProgram = HS_SERVER_PROGRAM;
    // Server threads read the clock while the test moves it, hence the atomic.
    c.now = [this] { return now.load(); };
    c.log = [](const std::string&) {};
    // The sanitized build plays many times slower.
    c.verifySecondsPerFrame = 0.005;
    // Runs after the defaults so a test can override any of them, such as dataDir to share another
    // server's folder.
    if (adjust) adjust(c);
    server_ = std::make_unique<Server>(c);
    server_->Bind();
    serving_ = std::thread([this] { server_->Serve(); });
}

TestServer::~TestServer() {
    Stop();
    server_.reset();
}

void TestServer::Stop() {
    // After a join the thread is no longer joinable, so the destructor can follow an explicit
    // Stop.
    if (!serving_.joinable()) return;
    server_->Stop();
    serving_.join();
}

namespace {
Answer Take(const httplib::Result& r) {
    Answer a;
    // With no response the status stays 0, which tests read as "not answered".
    if (!r) return a;
    a.status = r->status;
    a.text = r->body;
    a.headers = r->headers;
    // With exceptions off, text that isn't JSON gives a discarded value, and the caller still has
    // `text`.
    a.body = json::parse(r->body, nullptr, false);
    return a;
}
httplib::Headers Auth(const std::string& token) {
    if (token.empty()) return {};
    return {{"Authorization", Bearer(token)}};
}
}  // namespace

Answer TestServer::Get(const std::string& path, const std::string& token) {
    httplib::Client c("127.0.0.1", port());
    return Take(c.Get(path, Auth(token)));
}

Answer TestServer::Post(const std::string& path, const std::string& body, const std::string& token) {
    httplib::Client c("127.0.0.1", port());
    // The answer to a posted run comes only after its replay is verified, which can be slow.
    c.set_read_timeout(120, 0);
    return Take(c.Post(path, Auth(token), body, "application/json"));
}

Answer TestServer::Patch(const std::string& path, const std::string& body, const std::string& token) {
    httplib::Client c("127.0.0.1", port());
    return Take(c.Patch(path, Auth(token), body, "application/json"));
}

PlayerKey TestServer::NewPlayer() {
    const Answer a = Post("/v1/players", "{}");
    if (a.status != 201) throw std::runtime_error("no player: " + a.text);
    return {a.body["player_id"].get<int64_t>(), a.body["token"].get<std::string>()};
}

json TestServer::Ticket(const PlayerKey& p, const std::string& board) {
    const Answer a = Post("/v1/runs", json{{"board", board}}.dump(), p.token);
    if (a.status != 201) throw std::runtime_error("no ticket: " + a.text);
    return a.body;
}

// The ticket overrides seed, clock and store, while the bot and other settings stay the caller's.
// An edited ticket therefore records a run that doesn't match the one issued.
RecordedRun TestServer::Play(const json& ticket, RecordSetup s) {
    s.seed = ticket["seed"].get<uint64_t>();
    s.clock = ticket["replay"]["clock"].get<std::string>();
    s.store.clear();
    for (const auto& [k, v] : ticket["replay"]["store"].items()) {
        if (v.is_number_integer()) s.store[k] = v.get<int>();
        else s.store[k] = v.get<std::string>();
    }
    return RecordRun(s);
}

Answer TestServer::PostRun(const PlayerKey& p, const json& ticket, int score, const std::string& replay, bool wait) {
    if (wait) {
        auto parsed = app::ParseReplay(replay);
        const uint64_t frames = parsed.replay ? parsed.replay->frames : 0;
        // 7200 frames at 60 a second move the clock 120000 + 500 ms. A replay that doesn't parse
        // counts as 0 frames and moves it 500 ms.
        now += static_cast<int64_t>(static_cast<double>(frames) * 1000.0 / 60.0) + 500;
    }
    const json body = {{"ticket", ticket["ticket"]}, {"score", score}, {"replay", replay}};
    return Post("/v1/runs/" + ticket["run_id"].get<std::string>(), body.dump(), p.token);
}

}  // namespace hop::server::test
