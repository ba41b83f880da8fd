#pragma once
// hopscale-server as a library: the HTTP routes (server/README.md) over the storage, the boards,
// the verification pool, the rate limits and the metrics. main.cpp runs one; the tests run one
// in-process on a real socket, with their own clock.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "server/RunRules.h"

namespace hop::server {

struct ServerConfig {
    std::string host = "127.0.0.1";
    int port = 8090;              // 0: any free port (port() tells which)
    std::string db;               // empty: sqlite in the data folder
    std::string dataDir = "hopscale-server-data";
    int threads = 128;
    int verifyThreads = 1;
    std::optional<std::string> webRoot;
    double rate = 200;            // requests a second per client address; 0: none
    double playerRate = 2;        // tickets and posts a second per player; 0: none
    int dailyAttempts = 5;
    bool verbose = false;
    std::string workerProgram;    // run as `workerProgram --verify-worker`
    double verifyBaseSeconds = 5, verifySecondsPerFrame = 0.0002;  // the deadline of one play
    int pollMs = 50;              // how often the boards read what other processes wrote
    RunLimits limits;
    std::function<int64_t()> now;  // milliseconds since 1970; empty: the system clock
    std::function<void(const std::string&)> log;  // one line each; empty: standard error
};

class Server {
public:
    // Opens the data folder (made 0700 if missing), its secret, the database (migrated), loads
    // the boards and starts the workers. Throws std::runtime_error with a message on failure.
    explicit Server(ServerConfig config);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds (throws when it cannot), then serves until Stop().
    void Bind();
    void Serve();
    // From any thread or a signal-watching thread: stops taking connections; Serve returns once
    // the requests under way are answered.
    void Stop();
    int port() const { return port_; }

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
};

// The secret in `dir`/secret.key: made (32 random bytes, mode 0600) on first use.
std::string LoadOrMakeSecret(const std::string& dir);

}  // namespace hop::server
