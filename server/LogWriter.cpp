/*
 * Callers append to one shared vector under the mutex; the thread in Loop swaps it for an empty
 * one and writes with the mutex released, so slow output does not hold callers up. The destructor
 * sets the stop flag, wakes the thread and joins it.
 */
#include "server/LogWriter.h"

#include <cstdio>

namespace hop::server {

LogWriter::LogWriter(std::function<void(const std::string&)> sink) : sink_(std::move(sink)) {
    thread_ = std::thread([this] { Loop(); });
}

LogWriter::~LogWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void LogWriter::Line(std::string line) {
    {
        std::lock_guard lock(mutex_);
        // A log that cannot keep up drops lines rather than memory or requests.
        if (pending_.size() >= 100000) return;
        pending_.push_back(std::move(line));
    }
    wake_.notify_one();
}

void LogWriter::Loop() {
    std::vector<std::string> batch;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
        batch.swap(pending_);
        // Read before the write: lines added while this batch goes out leave pending_ filled, and
        // the loop takes one more round.
        const bool last = stopping_;
        lock.unlock();
        if (sink_) {
            for (const auto& l : batch) sink_(l);
        } else {
            std::string text;
            for (const auto& l : batch) (text += l) += '\n';
            std::fwrite(text.data(), 1, text.size(), stderr);
            std::fflush(stderr);
        }
        batch.clear();
        lock.lock();
        if (last && pending_.empty()) return;
    }
}

}  // namespace hop::server
