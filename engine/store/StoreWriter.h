#pragma once
// Keeps the disk off the main thread: a StorePersistence that hands each save to a writer thread,
// which writes it through another persistence (a FileStorePersistence: temporary file, fsync,
// rename, backup, exactly as a direct save).
//
//   FileStorePersistence files(dir);
//   StoreWriter writer(files);          // the writer thread starts here
//   KeyValueStore store(writer);        // loads through the writer, on the calling thread
//   store.Flush();                      // copies the document and returns at once
//   writer.Wait();                      // at quit, pause or hide: everything handed over is written
//
// Promises (the crash window is written down in engine/README.md):
// - Save() copies the document (no allocation once the buffers have grown to its size), hands it
//   to the writer and returns true: "accepted", not yet "durable". It never waits on the disk.
// - The writer writes snapshots in the order they were handed over. Snapshots that queue up while
//   a write is running are coalesced: only the latest one is written next (each is the whole
//   store, so nothing is lost by skipping an older one).
// - written() is the sequence number of the last snapshot made durable (handed-over snapshots are
//   numbered 1, 2, ...); a snapshot at or below it survives a crash.
// - A failed write is reported on the log of the thread that calls Save(), Wait() or
//   ReportProblems() next (never from the writer thread, so a log sink needs no lock), with the
//   target's own warning. The store's values stay in memory; the next flush writes them all.
// - Load() waits for the writer and loads on the calling thread. Wait() blocks until every
//   snapshot handed over so far has been written or has failed.
// - Synchronous mode (and every build without threads, such as the browser without pthreads)
//   writes inside Save() and returns the target's result: the same interface, no thread.
//
// Save, Load, Wait and ReportProblems are for one thread (the main thread).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/store/StorePersistence.h"

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define HS_STORE_WRITER_THREADS 0
#else
#define HS_STORE_WRITER_THREADS 1
#endif

namespace engine {

class StoreWriter final : public StorePersistence {
public:
    enum class Mode { Thread, Synchronous };

    // `target` is not owned and must outlive the writer. Mode::Thread falls back to synchronous
    // writing where no thread can be started.
    explicit StoreWriter(StorePersistence& target, Mode mode = Mode::Thread);
    ~StoreWriter() override;  // writes what was handed over, then stops the thread
    StoreWriter(const StoreWriter&) = delete;
    StoreWriter& operator=(const StoreWriter&) = delete;

    LoadResult Load(const StoreDocumentCheck& check) override;
    bool Save(std::string_view bytes) override;
    // The latest write that has finished failed, or the target refuses every save since its load.
    bool SavesFailing() const override { return failing_.load(std::memory_order_relaxed); }

    // Blocks until every snapshot handed over has been written or has failed, then reports the
    // failures. Returns whether the last write succeeded (true when there was none).
    bool Wait();
    // Reports on the calling thread's log the failures met by the writer since the last report.
    void ReportProblems();

    bool threaded() const { return threaded_; }
    uint64_t handedOver() const;  // sequence number of the last snapshot handed over
    uint64_t written() const;     // sequence number of the last snapshot made durable

    // Called on the writer thread after each write with its sequence number and its result (the
    // crash test reports acknowledgements through it). Set before the first save.
    using WrittenHook = void (*)(uint64_t sequence, bool ok, void* context);
    void SetWrittenHook(WrittenHook hook, void* context) {
        writtenHook_ = hook;
        writtenContext_ = context;
    }

private:
    void Run();
    void WriteOne(std::unique_lock<std::mutex>& lock);

    StorePersistence& target_;
    bool threaded_ = false;
    WrittenHook writtenHook_ = nullptr;
    void* writtenContext_ = nullptr;

    mutable std::mutex mutex_;
    std::condition_variable wake_;  // the writer: a snapshot is pending, or stop
    std::condition_variable idle_;  // waiters: a write is done
    std::string pending_;           // the latest snapshot handed over, not yet taken
    std::string writing_;           // the snapshot being written (swapped with pending_)
    bool hasPending_ = false;
    bool busy_ = false;
    bool stop_ = false;
    bool lastOk_ = true;
    std::atomic<bool> failing_{false};
    uint64_t handed_ = 0;
    uint64_t pendingSequence_ = 0;
    uint64_t done_ = 0;     // last sequence written or failed
    uint64_t durable_ = 0;  // last sequence written
    std::vector<std::string> problems_;  // the writer's log lines of failed writes, not yet reported
    int failures_ = 0;                   // failed writes not yet reported
#if HS_STORE_WRITER_THREADS
    std::thread thread_;
#endif
};

}  // namespace engine
