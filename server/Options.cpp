/*
 * Turns the command line into a ServerConfig in two stages: CLI11 parses and range-checks the
 * options, then the code checks what it cannot express, the listen address and the database
 * prefix. Most options write straight into the config, so after a failure it may be partly
 * changed.
 */
#include "server/Options.h"

#include <CLI/CLI.hpp>

#include <thread>

#include "app/tools/CommandLine.h"

namespace hop::server {

bool ParseOptions(int argc, char** argv, ServerConfig& c, std::string& error, bool& help) {
    CLI::App app("hopscale-server: the game's online board; every run is played again before it is ranked");
    std::string listen = "127.0.0.1:8090", webRoot;
    // hardware_concurrency may return 0 when the count is unknown; there must be at least one
    // worker.
    c.verifyThreads = std::max(1u, std::thread::hardware_concurrency());
    app.add_option("--listen", listen, "ADDR:PORT to listen on (default 127.0.0.1:8090)");
    app.add_option("--db", c.db, "sqlite:PATH or postgresql://... (default: sqlite in the data folder)");
    app.add_option("--data-dir", c.dataDir, "the server's folder: its secret and the default database");
    app.add_option("--threads", c.threads, "HTTP threads (default 128)")->check(CLI::Range(1, 1024));
    app.add_option("--verify-threads", c.verifyThreads, "verification workers (default: the cores)")->check(CLI::Range(1, 256));
    app.add_option("--web-root", webRoot, "serve this folder (the browser game) at /");
    app.add_option("--rate", c.rate, "requests a second per client address (0: no limit)")->check(CLI::Range(0.0, 1e9));
    app.add_option("--player-rate", c.playerRate, "tickets and posts a second per player (0: no limit)")->check(CLI::Range(0.0, 1e9));
    app.add_option("--daily-attempts", c.dailyAttempts, "daily-climb tickets a player may take a day")->check(CLI::Range(1, 1000));
    app.add_flag("--verbose", c.verbose, "log the start-up and each verification too");
    if (!app::ParseOrHelp(app, argc, argv, error, help)) return false;
    if (help) return true;
    // The last colon splits off the port, so an IPv6 address keeps its own: "[::1]:8090" gives
    // "[::1]" and 8090.
    const auto colon = listen.rfind(':');
    int port = -1;
    if (colon != std::string::npos && colon > 0) {
        try {
            size_t used = 0;
            port = std::stoi(listen.substr(colon + 1), &used);
            // stoi stops quietly at the first character that is no digit. For "80x" it uses 2 of 3
            // characters, so the port is refused; an empty or huge number throws and is refused
            // too.
            if (used != listen.size() - colon - 1) port = -1;
        } catch (...) {
            port = -1;
        }
    }
    if (port < 0 || port > 65535) {
        error = "--listen '" + listen + "' must be ADDR:PORT (a port from 0 to 65535)";
        return false;
    }
    c.host = listen.substr(0, colon);
    // The brackets serve to part an IPv6 address from its port; the host is kept without them.
    if (c.host.size() > 2 && c.host.front() == '[' && c.host.back() == ']') c.host = c.host.substr(1, c.host.size() - 2);
    c.port = port;
    if (!webRoot.empty()) c.webRoot = webRoot;
    // rfind with position 0 tests for a prefix. An empty value passes and stays empty.
    if (!c.db.empty() && c.db.rfind("sqlite:", 0) != 0 && c.db.rfind("postgresql://", 0) != 0 && c.db.rfind("postgres://", 0) != 0) {
        error = "--db '" + c.db + "' must begin with sqlite: or postgresql://";
        return false;
    }
    return true;
}

}  // namespace hop::server
