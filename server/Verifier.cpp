/*
 * Judges replays in separate worker processes, so that a crash or a hang there costs one run and
 * not the server. Submit puts a job with its promise into a bounded queue; each thread in Loop
 * takes one job at a time, and Run sends it to that thread's own worker over pipes and turns the
 * JSON answer into an outcome. A worker is started when first needed, kept between jobs, and
 * killed when it fails or overruns, so that the next job starts a new one. The mutex guards the
 * queue, the busy count and the stopping flag; a Worker stays with its thread and needs no lock.
 */
#include "server/Verifier.h"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

extern char** environ;

namespace hop::server {

namespace {
constexpr int kStartSeconds = 60;  // a new worker's start, its pictures painted
}  // namespace

Verifier::Verifier(std::string worker, int threads, size_t queueLimit) : program_(std::move(worker)), limit_(queueLimit) {
    // At least one thread runs even when 0 is asked for, or no submitted job would ever be
    // answered.
    for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { Loop(); });
}

// Jobs already queued are still run before this returns, because Loop leaves only once the queue
// is empty. Setting the flag under the lock keeps a thread from missing it between its test and
// its sleep.
Verifier::~Verifier() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

// Gives nothing when the queue is full or the verifier is stopping. The limit counts waiting jobs,
// not running ones: with a limit of 2 and one thread, 3 jobs can be in hand. The deadline is in
// seconds and does not include the time spent in the queue.
std::optional<std::future<VerifyOutcome>> Verifier::Submit(std::string replay, double deadline) {
    std::lock_guard lock(mutex_);
    if (stopping_ || queue_.size() >= limit_) return std::nullopt;
    queue_.push_back({std::move(replay), deadline, {}});
    // Taken while the lock is held: afterwards a thread may already have removed the job.
    auto future = queue_.back().promise.get_future();
    wake_.notify_one();
    return future;
}

size_t Verifier::queued() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}
size_t Verifier::busy() const {
    std::lock_guard lock(mutex_);
    return busy_;
}

void Verifier::Loop() {
    Worker w;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) break;  // stopping, and nothing left to do
            job = std::move(queue_.front());
            queue_.pop_front();
            // Counted under the same lock as the removal, so a job is never missing from both
            // queued() and busy().
            ++busy_;
        }
        VerifyOutcome outcome = Run(w, job);
        job.promise.set_value(std::move(outcome));
        std::lock_guard lock(mutex_);
        --busy_;
    }
    Kill(w);
}

bool Verifier::Spawn(Worker& w, std::string& error) {
    int toWorker[2], fromWorker[2];
    // Close-on-exec keeps workers started by other threads from inheriting these ends and holding
    // them open. The copies made by dup2 below lose the flag, so the child keeps its input and
    // output.
    if (pipe2(toWorker, O_CLOEXEC) != 0) return error = "pipe failed", false;
    if (pipe2(fromWorker, O_CLOEXEC) != 0) {
        close(toWorker[0]);
        close(toWorker[1]);
        return error = "pipe failed", false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toWorker[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromWorker[1], 1);
    std::string flag = "--verify-worker";
    char* argv[] = {program_.data(), flag.data(), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends are closed here; if the server kept its copy of the writing end, a worker's
    // death would not show as end of file.
    close(toWorker[0]);
    close(fromWorker[1]);
    if (rc != 0) {
        close(toWorker[1]);
        close(fromWorker[0]);
        error = "cannot start the verification worker '" + program_ + "'";
        return false;
    }
    // Set before the wait for "ready", so that Kill can clean up a worker that never gets there.
    w = {pid, toWorker[1], fromWorker[0]};
    // A new worker paints the game's pictures before it takes a run: that wait, long on a busy
    // machine, is not counted in a run's deadline.
    pollfd p{w.out, POLLIN, 0};
    std::string ready;
    int r = 0;
    do r = poll(&p, 1, kStartSeconds * 1000);
    while (r < 0 && errno == EINTR);
    if (r <= 0 || !ReadFrame(w.out, ready, 16) || ready != "ready") {
        Kill(w);
        error = "the verification worker did not start within " + std::to_string(kStartSeconds) + " s";
        return false;
    }
    return true;
}

// Closes the pipes, ends the process and waits for it, so that no zombie stays. Clearing the
// Worker makes a second call do nothing and tells Run to start a new one.
void Verifier::Kill(Worker& w) {
    if (w.pid <= 0) return;
    close(w.in);
    close(w.out);
    kill(w.pid, SIGKILL);
    int status = 0;
    while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {}
    w = {};
}

VerifyOutcome Verifier::Run(Worker& w, const Job& job) {
    using Clock = std::chrono::steady_clock;
    VerifyOutcome out;
    if (w.pid <= 0 && !Spawn(w, out.error)) return out;
    const auto start = Clock::now();
    // A write to a worker that died with its pipe closed must fail, not kill the server.
    signal(SIGPIPE, SIG_IGN);
    if (!WriteFrame(w.in, job.replay)) {
        Kill(w);
        out.error = "the verification worker stopped";
        return out;
    }
    const auto deadline = start + std::chrono::duration<double>(job.deadline);
    pollfd p{w.out, POLLIN, 0};
    for (;;) {
        // Worked out anew on each pass, so an interrupted poll does not extend the deadline: with
        // 2.5 s allowed and 1 s gone, 1500 ms are left.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            // A late worker cannot be kept, as its answer to this replay would be read as the
            // answer to the next one.
            Kill(w);
            out.kind = VerifyOutcome::Kind::Timeout;
            out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
            return out;
        }
        const int r = poll(&p, 1, static_cast<int>(left));
        // Also true when the worker has closed its end; the read below then fails and reports it.
        if (r > 0) break;
        if (r < 0 && errno != EINTR) break;
    }
    std::string answer;
    if (!ReadFrame(w.out, answer, 64u << 20)) {
        Kill(w);
        out.error = "the verification worker stopped";
        return out;
    }
    out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Parsing without exceptions gives a discarded value for bad JSON, which the object test
    // rejects as well.
    const auto j = nlohmann::json::parse(answer, nullptr, false);
    if (!j.is_object()) {
        Kill(w);
        out.error = "the verification worker's answer cannot be read";
        return out;
    }
    // A refused replay is a proper answer, so the worker stays for the next job.
    if (j.contains("error")) {
        out.kind = VerifyOutcome::Kind::BadReplay;
        out.error = j["error"].get<std::string>();
        return out;
    }
    out.kind = VerifyOutcome::Kind::Played;
    out.result.points = j.value("points", 0);
    out.result.gameOver = j.value("game_over", false);
    out.result.restarted = j.value("restarted", false);
    out.result.endedAtRestart = j.value("ended_at_restart", false);
    out.result.frames = j.value("frames", uint64_t{0});
    out.result.store = j["store"].dump();
    return out;
}

}  // namespace hop::server
