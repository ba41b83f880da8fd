/*
 * Submit queues a run with a promise and returns its future; one worker thread takes waiting runs
 * in order, writes them with a single storage call and answers each promise. The mutex guards the
 * queue and the stop flag.
 */
#include "server/AcceptBatcher.h"

namespace hop::server {

AcceptBatcher::AcceptBatcher(Storage& storage, size_t maxBatch) : storage_(storage), maxBatch_(maxBatch) {
    thread_ = std::thread([this] { Loop(); });
}

AcceptBatcher::~AcceptBatcher() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the worker cannot miss it between testing the condition and going
        // to sleep.
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

std::future<AcceptBatcher::Result> AcceptBatcher::Submit(AcceptedRun run) {
    std::lock_guard lock(mutex_);
    pending_.push_back({std::move(run), {}});
    // Taken before the lock is released, because the worker may then move the item away.
    auto f = pending_.back().done.get_future();
    wake_.notify_one();
    return f;
}

void AcceptBatcher::Loop() {
    std::vector<Item> batch;
    std::vector<AcceptedRun> runs;
    std::vector<Storage::Accept> results;
    std::vector<int64_t> seqs;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
        if (pending_.empty()) return;  // stopping with nothing left
        // With 600 waiting and a limit of 256, the batches are 256, 256 and 88.
        const size_t n = std::min(pending_.size(), maxBatch_);
        batch.assign(std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.begin() + static_cast<std::ptrdiff_t>(n)));
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
        // Submitting does not wait for the disk, and new runs gather for the next batch.
        lock.unlock();
        runs.clear();
        for (auto& item : batch) runs.push_back(std::move(item.run));
        try {
            storage_.AcceptRuns(runs, results, seqs);
            for (size_t i = 0; i < batch.size(); ++i) batch[i].done.set_value({results[i], seqs[i]});
        } catch (...) {
            // A failed write fails the batch as a whole; the worker then carries on.
            for (auto& item : batch) item.done.set_exception(std::current_exception());
        }
        batch.clear();
        lock.lock();
    }
}

}  // namespace hop::server
