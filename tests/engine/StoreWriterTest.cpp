// The store's writer thread (engine/store/StoreWriter.h): order, coalescing, waiting, failures reported
// on the caller's thread, and the synchronous path behind the same interface.
#include "engine/store/StoreWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStorePersistence.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A persistence whose saves wait at a gate until the test opens it, and that records what it was
// given and on which thread.
class GatedPersistence final : public StorePersistence {
public:
    LoadResult Load(const StoreDocumentCheck&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        return saved_.empty() ? LoadResult::Missing() : LoadResult::Found(saved_.back());
    }
    // Reports its arrival, then waits until the gate is open. The wait releases the mutex, so the
    // test can still call Open or saved() while a save is held here.
    bool Save(std::string_view bytes) override {
        std::unique_lock<std::mutex> lock(mutex_);
        // Set before the wait, so that WaitUntilEntered can return while the gate is still shut.
        entered_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        threads_.push_back(std::this_thread::get_id());
        if (fail_) {
            Log::Warning("target: no space left for " + std::string(bytes));
            return false;
        }
        saved_.emplace_back(bytes);
        return true;
    }
    void Open(bool open) {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = open;
        changed_.notify_all();
    }
    void Fail(bool fail) {
        std::lock_guard<std::mutex> lock(mutex_);
        fail_ = fail;
    }
    // Blocks until a save has reached the gate.
    void WaitUntilEntered() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return entered_; });
        // Used up by the wait, so the next call waits for another save.
        entered_ = false;
    }
    std::vector<std::string> saved() {
        std::lock_guard<std::mutex> lock(mutex_);
        return saved_;
    }
    std::vector<std::thread::id> threads() {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // The gate starts open, so tests that never touch it are not held up.
    bool open_ = true, fail_ = false, entered_ = false;
    std::vector<std::string> saved_;
    std::vector<std::thread::id> threads_;
};

// Log lines with the thread that logged them.
struct ThreadedLog {
    struct Line {
        std::string text;
        std::thread::id thread;
    };
    ThreadedLog()
        : previous(Log::SetSink([this](LogLevel, std::string_view text) {
              std::lock_guard<std::mutex> lock(mutex);
              lines.push_back({std::string(text), std::this_thread::get_id()});
          })) {}
    // The sink captured this object, so it has to be replaced before the members go.
    ~ThreadedLog() { Log::SetSink(std::move(previous)); }
    std::string All() {
        std::lock_guard<std::mutex> lock(mutex);
        std::string all;
        for (const Line& l : lines) all += l.text + "\n";
        return all;
    }
    std::mutex mutex;
    std::vector<Line> lines;
    // Must stay the last member: its initializer installs the sink, which uses the mutex and the
    // lines, and members are built in the order they are declared.
    LogSink previous;
};

TEST(StoreWriter, SavesReturnAtOnceAndQueuedSnapshotsAreCoalescedInOrder) {
    GatedPersistence target;
    StoreWriter writer(target);
    ASSERT_TRUE(writer.threaded());
    target.Open(false);
    EXPECT_TRUE(writer.Save("1"));  // taken by the writer, which now waits at the gate
    // Makes sure "1" has left the queue. Otherwise it could be merged with the later snapshots and
    // the target would see only "4".
    target.WaitUntilEntered();
    for (const char* doc : {"2", "3", "4"}) EXPECT_TRUE(writer.Save(doc)) << "never waits for the disk";
    EXPECT_EQ(writer.handedOver(), 4u);
    EXPECT_EQ(writer.written(), 0u);
    target.Open(true);
    EXPECT_TRUE(writer.Wait());
    EXPECT_THAT(target.saved(), ElementsAre("1", "4")) << "the latest of the queued snapshots, after the first";
    // Counts snapshots, not writes: "2" and "3" were replaced by "4" and count as written with it,
    // so two saves give 4.
    EXPECT_EQ(writer.written(), 4u);
    for (std::thread::id id : target.threads()) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(StoreWriter, AFailedWriteIsReportedOnTheCallersThreadAndTheNextFlushWritesEverything) {
    GatedPersistence target;
    // Declared before the writer, so it is destroyed after it and still catches what the writer
    // logs while stopping.
    ThreadedLog log;
    StoreWriter writer(target);
    KeyValueStore store(writer);
    target.Fail(true);
    store.SetInt("DIAMOND", 7);
    // True only says that the snapshot was accepted; the failed write shows in the result of Wait.
    EXPECT_TRUE(store.Flush()) << "handed over";
    EXPECT_FALSE(writer.Wait());
    EXPECT_THAT(log.All(), HasSubstr("target: no space left for"));
    EXPECT_THAT(log.All(), HasSubstr("1 background save failed"));
    // The target warns from inside its Save, on the writer's thread, yet the line must reach the
    // sink on this one.
    for (const ThreadedLog::Line& line : log.lines) EXPECT_EQ(line.thread, std::this_thread::get_id()) << line.text;

    target.Fail(false);
    // Only SCORE is changed here. DIAMOND must still be written, since its first write failed.
    store.SetInt("SCORE", 3);
    EXPECT_TRUE(store.Flush());
    EXPECT_TRUE(writer.Wait());
    // Reads from the target itself, past the writer, to see what was really saved.
    KeyValueStore reread(target);
    EXPECT_EQ(reread.GetInt("DIAMOND"), 7);
    EXPECT_EQ(reread.GetInt("SCORE"), 3);
}

TEST(StoreWriter, LoadAndDestructionWaitForWhatWasHandedOver) {
    GatedPersistence target;
    {
        StoreWriter writer(target);
        KeyValueStore store(writer);
        store.SetInt("A", 1);
        store.Flush();
        // A second store on the same writer: its load has to wait for the flush just handed over,
        // or it could miss the value.
        EXPECT_EQ(KeyValueStore(writer).GetInt("A"), 1) << "a load sees the last flush";
        store.SetInt("A", 2);
        // No Wait follows on purpose: leaving the scope destroys the writer, which must write the
        // queued snapshot first.
        store.Flush();
    }
    EXPECT_EQ(KeyValueStore(target).GetInt("A"), 2) << "written before the writer stopped";
}

TEST(StoreWriter, TheSynchronousPathWritesInsideTheSaveAndReturnsItsResult) {
    MemoryStorePersistence target;
    StoreWriter writer(target, StoreWriter::Mode::Synchronous);
    EXPECT_FALSE(writer.threaded());
    // Here the result is that of the write itself, so the target can be checked at once without
    // Wait.
    EXPECT_TRUE(writer.Save("doc"));
    EXPECT_EQ(target.Bytes(), std::optional<std::string>("doc"));
    EXPECT_EQ(writer.written(), 1u);
    target.FailSaves(true);
    EXPECT_FALSE(writer.Save("other"));
    // The failed save counts as handed over but not as written, so the two counters differ by one.
    EXPECT_EQ(writer.written(), 1u);
    EXPECT_EQ(writer.handedOver(), 2u);
}

}  // namespace
}  // namespace engine
