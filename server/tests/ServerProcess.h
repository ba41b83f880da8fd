#pragma once
// The real hopscale-server program, started as a child process on 127.0.0.1 (for the crash and
// several-process tests): started, waited for, killed or stopped.
#include <string>
#include <vector>

namespace hop::server::test {

// A free TCP port on 127.0.0.1 (closed again: the server binds it next).
int FreePort();

class ServerProcess {
public:
    ServerProcess(int port, std::vector<std::string> args) : port_(port), args_(std::move(args)) {}
    ~ServerProcess() { Kill(); }
    // Starts the program and waits (up to 60 s) until /healthz answers; false if it did not.
    bool Start();
    void Kill();       // SIGKILL, and wait for it
    int Terminate();   // SIGTERM, and its exit status
    int port() const { return port_; }
    bool running() const { return pid_ > 0; }

private:
    int port_;
    std::vector<std::string> args_;
    int pid_ = -1;
};

}  // namespace hop::server::test
