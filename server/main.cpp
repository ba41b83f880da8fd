// hopscale-server: see server/README.md. Run with --verify-worker it is one of its own
// verification workers (the server starts them; not for use by hand).
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include "server/Options.h"
#include "server/ReplayPlay.h"
#include "server/Server.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--verify-worker") == 0) return hop::server::RunVerifyWorker(0, 1);

    hop::server::ServerConfig config;
    std::string error;
    bool help = false;
    if (!hop::server::ParseOptions(argc, argv, config, error, help)) {
        std::fprintf(stderr, "hopscale-server: %s\n", error.c_str());
        return 2;
    }
    if (help) return 0;
    config.workerProgram = "/proc/self/exe";
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) config.workerProgram.assign(self, static_cast<size_t>(n));

    // The stop signals go to one thread that waits for them; the others never see them.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    signal(SIGPIPE, SIG_IGN);
    try {
        hop::server::Server server(config);
        server.Bind();
        std::fprintf(stderr, "hopscale-server: listening on http://%s:%d/ (boards at /boards/)\n", config.host.c_str(),
                     server.port());
        std::thread watcher([&] {
            int sig = 0;
            sigwait(&stops, &sig);
            if (sig != 0) std::fprintf(stderr, "hopscale-server: stopping\n");
            server.Stop();
        });
        server.Serve();
        // Served to the end: wake the watcher if no signal came (a bind lost).
        pthread_kill(watcher.native_handle(), SIGTERM);
        watcher.join();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hopscale-server: %s\n", e.what());
        return 1;
    }
    return 0;
}
