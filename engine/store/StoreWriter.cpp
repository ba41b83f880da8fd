#include "engine/store/StoreWriter.h"

#include <exception>
#include <system_error>
#include <utility>

#include "engine/base/Log.h"

namespace engine {
namespace {
// A writer that has failed again and again reports its latest lines only.
constexpr std::size_t kMaxProblemLines = 8;
}  // namespace

StoreWriter::StoreWriter(StorePersistence& target, Mode mode) : target_(target) {
#if HS_STORE_WRITER_THREADS
    if (mode == Mode::Thread) {
        try {
            thread_ = std::thread([this] { Run(); });
            threaded_ = true;
        } catch (const std::system_error&) {
            threaded_ = false;  // no thread to be had: write in Save() instead
        }
    }
#else
    (void)mode;
#endif
}

StoreWriter::~StoreWriter() {
#if HS_STORE_WRITER_THREADS
    if (threaded_) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();  // the writer finishes what was handed over before it stops
    }
#endif
    ReportProblems();
}

uint64_t StoreWriter::handedOver() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return handed_;
}

uint64_t StoreWriter::written() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return durable_;
}

LoadResult StoreWriter::Load(const StoreDocumentCheck& check) {
    Wait();
    LoadResult result = target_.Load(check);
    failing_.store(target_.SavesFailing(), std::memory_order_relaxed);
    return result;
}

bool StoreWriter::Save(std::string_view bytes) {
    if (!threaded_) {
        const uint64_t sequence = ++handed_;
        const bool ok = target_.Save(bytes);
        done_ = sequence;
        if (ok) durable_ = sequence;
        lastOk_ = ok;
        failing_.store(!ok, std::memory_order_relaxed);
        if (writtenHook_ != nullptr) writtenHook_(sequence, ok, writtenContext_);
        return ok;
    }
    ReportProblems();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Into the pending buffer: its capacity is kept, so a steady run of flushes allocates
        // nothing. A snapshot not yet taken is replaced: the writer writes the latest only.
        pending_.assign(bytes.data(), bytes.size());
        pendingSequence_ = ++handed_;
        hasPending_ = true;
    }
    wake_.notify_one();
    return true;
}

bool StoreWriter::Wait() {
    bool ok = true;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [this] { return done_ == handed_; });
        ok = lastOk_;
    }
    ReportProblems();
    return ok;
}

void StoreWriter::ReportProblems() {
    std::vector<std::string> lines;
    int failures = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failures_ == 0) return;
        lines.swap(problems_);
        failures = std::exchange(failures_, 0);
    }
    for (const std::string& line : lines) Log::Warning(line);
    Log::Warning("key-value store: " + std::to_string(failures) +
                 (failures == 1 ? " background save failed" : " background saves failed") +
                 "; the values are kept in memory for the next flush");
}

void StoreWriter::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return hasPending_ || stop_; });
        if (hasPending_) {
            WriteOne(lock);
            continue;
        }
        if (stop_) return;
    }
}

// Called with the lock held; writes the pending snapshot without it.
void StoreWriter::WriteOne(std::unique_lock<std::mutex>& lock) {
    std::swap(pending_, writing_);
    hasPending_ = false;
    const uint64_t sequence = pendingSequence_;
    busy_ = true;
    lock.unlock();

    // The target's warnings are kept for the main thread: a log sink (the trace) is not for this one.
    std::vector<std::string> lines;
    bool ok = false;
    {
        ThreadLogSink capture([&lines](LogLevel, std::string_view text) { lines.emplace_back(text); });
        try {
            ok = target_.Save(writing_);
        } catch (const std::exception& e) {
            lines.emplace_back(std::string("key-value store: saving failed: ") + e.what());
            ok = false;
        }
    }
    if (writtenHook_ != nullptr) writtenHook_(sequence, ok, writtenContext_);

    lock.lock();
    busy_ = false;
    done_ = sequence;
    lastOk_ = ok;
    failing_.store(!ok, std::memory_order_relaxed);
    if (ok) {
        durable_ = sequence;
    } else {
        ++failures_;
        for (std::string& line : lines) {
            if (problems_.size() == kMaxProblemLines) problems_.erase(problems_.begin());
            problems_.push_back(std::move(line));
        }
    }
    idle_.notify_all();
}

}  // namespace engine
