#pragma once
// Verified runs are written to the database by one thread, as many as are waiting in one
// transaction: one commit, one flush to disk for all of them. The commits of accepted runs are
// ordered (Storage.h), so without this every post would wait for every other post's flush; with
// it a busy server flushes once for a whole batch. A post's answer waits for its batch's commit,
// so "accepted" is said only of what is on disk.
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "server/Storage.h"

namespace hop::server {

class AcceptBatcher {
public:
    struct Result {
        Storage::Accept accept = Storage::Accept::Reused;
        int64_t seq = 0;
    };
    explicit AcceptBatcher(Storage& storage, size_t maxBatch = 256);
    ~AcceptBatcher();  // writes what it was given, then stops
    // The future throws the StorageError of a batch that could not be written.
    std::future<Result> Submit(AcceptedRun run);

private:
    void Loop();
    struct Item {
        AcceptedRun run;
        std::promise<Result> done;
    };
    Storage& storage_;
    size_t maxBatch_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Item> pending_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace hop::server
