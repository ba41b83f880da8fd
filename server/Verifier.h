#pragma once
// The verification pool: a bounded queue and N threads, apart from the request threads, each
// driving one worker process (this program run with --verify-worker) that plays replays again.
// A worker that overruns its deadline is killed and replaced; so is one that dies. Processes,
// not threads, because the engine's state is process-wide, and so that a run that brings out a
// fault in the game takes down one worker, not the server.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/ReplayPlay.h"

namespace hop::server {

struct VerifyOutcome {
    enum class Kind { Played, BadReplay, Timeout, Failed } kind = Kind::Failed;
    PlayResult result;
    std::string error;
    double seconds = 0;  // time the worker took
};

class Verifier {
public:
    // `worker`: the program to run as `worker --verify-worker`.
    Verifier(std::string worker, int threads, size_t queueLimit);
    ~Verifier();  // finishes what is queued, then stops the workers
    Verifier(const Verifier&) = delete;
    Verifier& operator=(const Verifier&) = delete;

    // Queues a replay; nullopt when the queue is full. The deadline counts from when a worker
    // takes it.
    std::optional<std::future<VerifyOutcome>> Submit(std::string replay, double deadlineSeconds);
    size_t queued() const;
    size_t busy() const;

private:
    struct Job {
        std::string replay;
        double deadline;
        std::promise<VerifyOutcome> promise;
    };
    struct Worker {
        int pid = -1, in = -1, out = -1;  // in: we write requests; out: we read answers
    };
    void Loop();
    bool Spawn(Worker& w, std::string& error);
    void Kill(Worker& w);
    VerifyOutcome Run(Worker& w, const Job& job);

    std::string program_;
    size_t limit_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    size_t busy_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace hop::server
