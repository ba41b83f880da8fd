#pragma once
// Work a local service has promised for later (a load finishing, a sign-in answering), run in due
// order on the main thread when the service advances its clock.
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

class DelayedTasks {
public:
    DelayedTasks() { tasks_.reserve(16); }

    // Runs `run` once `delay` seconds (negative or NaN: none) have passed after `now`.
    void Schedule(double now, double delay, std::function<void()> run) {
        const double d = std::isfinite(delay) && delay > 0 ? delay : 0;
        tasks_.push_back({now + d, nextSeq_++, std::move(run)});
    }

    // Runs every task due at `now`, earliest first, ties in scheduling order. Only tasks that
    // existed when the call began: one that schedules another at once runs it next time, so a
    // failing load with no delay cannot spin here.
    void RunDue(double now) {
        constexpr double kEpsilon = 1e-9;
        const uint64_t limit = nextSeq_;
        for (;;) {
            size_t best = tasks_.size();
            for (size_t i = 0; i < tasks_.size(); ++i) {
                const Task& t = tasks_[i];
                if (t.seq >= limit || t.due > now + kEpsilon) continue;
                if (best == tasks_.size() || t.due < tasks_[best].due ||
                    (t.due == tasks_[best].due && t.seq < tasks_[best].seq))
                    best = i;
            }
            if (best == tasks_.size()) return;
            std::function<void()> run = std::move(tasks_[best].run);
            tasks_.erase(tasks_.begin() + static_cast<std::ptrdiff_t>(best));
            run();
        }
    }

private:
    struct Task {
        double due;
        uint64_t seq;
        std::function<void()> run;
    };
    std::vector<Task> tasks_;
    uint64_t nextSeq_ = 0;
};

}  // namespace engine
