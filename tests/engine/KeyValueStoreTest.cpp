// The key-value store's rules (design notes, "Key-value store"; engine/store/KeyValueStore.h) and its
// file persistence (engine/store/FileStorePersistence.h).
#include "engine/store/KeyValueStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/store/FileCalls.h"
#include "engine/store/FileStorePersistence.h"
#include "engine/store/MemoryStorePersistence.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Captures log lines while alive and puts the previous sink back.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    // The sink captures this object's address, which is why copying is deleted: a copy would
    // restore the sink a second time while the lines still went to the first object.
    LogCapture()
        : previous_(Log::SetSink([this](LogLevel level, std::string_view text) {
              lines_.push_back({level, std::string(text)});
          })) {}
    // The destructor body runs before the members are destroyed, so the sink that writes to lines_
    // is gone before lines_ is. Captures have to end in the reverse order of their creation for
    // each to put the right sink back.
    ~LogCapture() { Log::SetSink(std::move(previous_)); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Warnings() const {
        std::vector<std::string> out;
        for (const Line& line : lines_) {
            if (line.level == LogLevel::Warning) out.push_back(line.text);
        }
        return out;
    }
    // Joins the warnings, one per line, for tests that look for a phrase without caring which
    // warning carries it or how many there are.
    std::string AllWarnings() const {
        std::string all;
        for (const std::string& w : Warnings()) all += w + "\n";
        return all;
    }
    const std::vector<Line>& Lines() const { return lines_; }
    void Clear() { lines_.clear(); }

private:
    // Must stay declared before previous_. Members are initialised in declaration order, and
    // initialising previous_ installs the sink, which may then write to this vector.
    std::vector<Line> lines_;
    LogSink previous_;
};

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer and not a
        // literal. The resulting directory has a unique name, which keeps tests running at the
        // same time apart.
        std::string pattern = (fs::temp_directory_path() / "hs-kvstore-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        if (made == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = made;
    }
    ~TempDir() {
        // The overload taking an error code is used because a destructor must not throw; a failed
        // clean-up is ignored.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// A file that cannot be opened reads as an empty string and not as an error. The fault tests rely
// on this to recognise a case whose current file was removed.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes straight to the path, past the persistence, so a test can plant any bytes it needs,
// including damaged documents.
void WriteFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Lists the names directly inside the directory, without descending. A set makes the comparison
// independent of the order in which the file system returns them, and an unexpected extra file
// fails it as well.
std::set<std::string> FileNames(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// The mask keeps the permission, set-id and sticky bits and drops the file type, so the result
// compares directly with values such as 0600. stat follows symbolic links.
unsigned Mode(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A valid document with the given ints (texts empty).
std::string Document(int best) {
    // Besides the score, each such document carries the text NAME with the value "backup", so a
    // test can check that both sections were read.
    return R"({"version":1,"ints":{"SCORE_BEST":)" + std::to_string(best) + R"(},"texts":{"NAME":"backup"}})";
}

// Records every write the store reports.
struct RecordingObserver : StoreObserver {
    struct Event {
        std::string op;
        std::string key;
        std::optional<StoreValue> value;
    };
    void OnStoreWrite(std::string_view op, std::string_view key, const StoreValue* value) override {
        // The views and the value pointer are copied into owned strings and an optional, because
        // the recorded events are examined long after the callback has returned. A null value, as
        // for deletes and flushes, becomes an empty optional.
        events.push_back({std::string(op), std::string(key), value ? std::optional<StoreValue>(*value) : std::nullopt});
    }
    std::vector<Event> events;
};

// ---------------------------------------------------------------- types, defaults, keys

TEST(KeyValueStore, MissingKeysReadAsTheDefault) {
    MemoryStorePersistence memory;
    KeyValueStore store(memory);
    EXPECT_EQ(store.GetInt("SCORE"), 0);
    EXPECT_EQ(store.GetInt("SCORE", 3), 3);
    EXPECT_EQ(store.GetString("NAME"), "");
    EXPECT_EQ(store.GetString("NAME", "anon"), "anon");
    EXPECT_FALSE(store.HasKey("SCORE"));
}

TEST(KeyValueStore, IntsAndTextsAreKeptWithTheirType) {
    MemoryStorePersistence memory;
    KeyValueStore store(memory);
    store.SetInt("LIFE", 5);
    store.SetString("BACKGROUND_COLOR", "AAAAgD8AAIA/AACAPwAAgD8=");
    EXPECT_EQ(store.GetInt("LIFE", 3), 5);
    EXPECT_EQ(store.GetString("BACKGROUND_COLOR"), "AAAAgD8AAIA/AACAPwAAgD8=");
    EXPECT_TRUE(store.HasKey("LIFE"));
    EXPECT_TRUE(store.HasKey("BACKGROUND_COLOR"));
}

TEST(KeyValueStore, ReadingTheOtherTypeGivesTheDefault) {
    MemoryStorePersistence memory;
    KeyValueStore store(memory);
    store.SetInt("N", 7);
    store.SetString("T", "7");
    // No conversion takes place between the types: the text "7" is not parsed as a number and the
    // int 7 is not printed. HasKey ignores the type, so a key can exist while a typed read still
    // gives its default.
    EXPECT_EQ(store.GetString("N", "def"), "def");
    EXPECT_EQ(store.GetInt("T", -1), -1);
    EXPECT_TRUE(store.HasKey("N"));
    EXPECT_TRUE(store.HasKey("T"));
}

TEST(KeyValueStore, SettingTheOtherTypeReplacesTheValue) {
    MemoryStorePersistence memory;
    KeyValueStore store(memory);
    store.SetInt("K", 1);
    // A key holds one value whatever its type. If ints and texts were kept apart, the old int
    // would survive this call, and the document would end up with the key in both sections, which
    // loading refuses.
    store.SetString("K", "one");
    EXPECT_EQ(store.GetInt("K", -1), -1);
    EXPECT_EQ(store.GetString("K"), "one");
    store.SetInt("K", 2);
    EXPECT_EQ(store.GetInt("K"), 2);
    EXPECT_EQ(store.GetString("K", "def"), "def");
}

TEST(KeyValueStore, KeysAreCaseSensitive) {
    MemoryStorePersistence memory;
    KeyValueStore store(memory);
    store.SetInt("SoundOff", 1);
    EXPECT_EQ(store.GetInt("SoundOff"), 1);
    EXPECT_FALSE(store.HasKey("soundoff"));
    EXPECT_FALSE(store.HasKey("SOUNDOFF"));
    store.SetInt("soundoff", 2);
    EXPECT_EQ(store.GetInt("SoundOff"), 1);
    EXPECT_EQ(store.GetInt("soundoff"), 2);
}

TEST(KeyValueStore, IntExtremesAreKept) {
    MemoryStorePersistence memory;
    KeyValueStore store(memory);
    store.SetInt("MIN", INT_MIN);
    store.SetInt("MAX", INT_MAX);
    store.SetInt("ZERO", 0);
    EXPECT_EQ(store.GetInt("MIN"), INT_MIN);
    EXPECT_EQ(store.GetInt("MAX"), INT_MAX);
    // The default of 9 separates a stored zero from a missing key; with the usual default of 0
    // both would read the same.
    EXPECT_EQ(store.GetInt("ZERO", 9), 0);
    ASSERT_TRUE(store.Flush());
    // A second store on the same persistence loads at construction, so it sees what a restarted
    // program would see. Many tests below use this to tell values in memory from stored ones.
    KeyValueStore again(memory);
    EXPECT_EQ(again.GetInt("MIN"), INT_MIN);
    EXPECT_EQ(again.GetInt("MAX"), INT_MAX);
    EXPECT_EQ(again.GetInt("ZERO", 9), 0);
}

TEST(KeyValueStore, DeleteKeyRemovesEitherType) {
    MemoryStorePersistence memory;
    KeyValueStore store(memory);
    store.SetInt("A", 1);
    store.SetString("B", "b");
    store.DeleteKey("A");
    store.DeleteKey("B");
    store.DeleteKey("NEVER_SET");  // harmless
    EXPECT_FALSE(store.HasKey("A"));
    EXPECT_FALSE(store.HasKey("B"));
    EXPECT_EQ(store.GetInt("A", 4), 4);
    EXPECT_EQ(store.GetString("B", "x"), "x");
}

TEST(KeyValueStore, DeleteAllEmptiesTheStore) {
    MemoryStorePersistence memory;
    KeyValueStore store(memory);
    store.SetInt("A", 1);
    store.SetString("B", "b");
    store.DeleteAll();
    EXPECT_FALSE(store.HasKey("A"));
    EXPECT_FALSE(store.HasKey("B"));
    EXPECT_TRUE(store.All().empty());
}

TEST(KeyValueStore, AllListsEntriesSortedByKey) {
    MemoryStorePersistence memory;
    KeyValueStore store(memory);
    store.SetString("b", "x");
    store.SetInt("a", 1);
    ASSERT_EQ(store.All().size(), 2u);
    EXPECT_EQ(store.All().begin()->first, "a");
    EXPECT_EQ(std::get<int>(store.All().begin()->second), 1);
}

// ---------------------------------------------------------------- flush

TEST(KeyValueStore, WritesAreNotPersistedBeforeFlush) {
    MemoryStorePersistence memory;
    KeyValueStore store(memory);
    store.SetInt("SCORE", 12);
    store.SetString("NAME", "ann");
    // Attempts are checked as well as bytes, so a save that was tried and failed would also be
    // noticed.
    EXPECT_EQ(memory.SaveAttempts(), 0);
    EXPECT_FALSE(memory.Bytes().has_value());

    KeyValueStore second(memory);
    EXPECT_FALSE(second.HasKey("SCORE"));
    EXPECT_FALSE(second.HasKey("NAME"));
}

TEST(KeyValueStore, WritesArePersistedAfterFlush) {
    MemoryStorePersistence memory;
    KeyValueStore store(memory);
    store.SetInt("SCORE", 12);
    store.SetString("NAME", "ann");
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(memory.SaveCount(), 1);

    KeyValueStore second(memory);
    EXPECT_EQ(second.GetInt("SCORE"), 12);
    EXPECT_EQ(second.GetString("NAME"), "ann");

    store.DeleteKey("SCORE");
    KeyValueStore third(memory);
    EXPECT_TRUE(third.HasKey("SCORE")) << "a delete is a write too: in memory until the flush";
    ASSERT_TRUE(store.Flush());
    KeyValueStore fourth(memory);
    EXPECT_FALSE(fourth.HasKey("SCORE"));
    EXPECT_EQ(fourth.GetString("NAME"), "ann");
}

TEST(KeyValueStore, LoadDiscardsWritesNotFlushed) {
    MemoryStorePersistence memory;
    KeyValueStore store(memory);
    store.SetInt("KEPT", 1);
    ASSERT_TRUE(store.Flush());
    store.SetInt("LOST", 2);
    store.SetInt("KEPT", 3);
    // Load replaces the contents of memory instead of merging: KEPT goes from 3 back to the
    // flushed 1, and LOST disappears.
    EXPECT_EQ(store.Load(), LoadStatus::Loaded);
    EXPECT_EQ(store.GetInt("KEPT"), 1);
    EXPECT_FALSE(store.HasKey("LOST"));
}

TEST(KeyValueStore, NothingStoredYetIsNotAProblem) {
    LogCapture log;
    MemoryStorePersistence memory;
    KeyValueStore store(memory);
    EXPECT_EQ(memory.LoadCount(), 1) << "the store loads at construction";
    EXPECT_EQ(store.Load(), LoadStatus::NotFound);
    EXPECT_TRUE(store.All().empty());
    EXPECT_TRUE(log.Warnings().empty()) << log.AllWarnings();
}

TEST(KeyValueStore, FailedSaveReturnsFalseAndKeepsTheValuesInMemory) {
    LogCapture log;
    MemoryStorePersistence memory;
    KeyValueStore store(memory);
    store.SetInt("A", 1);
    ASSERT_TRUE(store.Flush());
    // A copy of the stored bytes taken before the failure, compared afterwards to show that the
    // failed flush did not touch them.
    const std::string before = *memory.Bytes();

    memory.FailSaves(true);
    store.SetInt("A", 2);
    store.SetString("B", "bee");
    EXPECT_FALSE(store.Flush());
    EXPECT_EQ(store.GetInt("A"), 2);
    EXPECT_EQ(store.GetString("B"), "bee");
    EXPECT_EQ(*memory.Bytes(), before) << "the stored document is untouched";
    EXPECT_THAT(log.AllWarnings(), HasSubstr("flush failed"));

    memory.FailSaves(false);
    // Nothing is set again before this flush. It can write A = 2 and the text B only because the
    // failed flush left them in memory.
    EXPECT_TRUE(store.Flush());
    KeyValueStore again(memory);
    EXPECT_EQ(again.GetInt("A"), 2);
    EXPECT_EQ(again.GetString("B"), "bee");
}

TEST(KeyValueStore, FailedLoadIsReportedAndStartsFromDefaults) {
    LogCapture log;
    // The stored document is good and holds a best score of 5, but reading it fails. The default
    // of -1 below therefore proves that nothing was taken from it, and the later successful load
    // proves that it was still there.
    MemoryStorePersistence memory(Document(5));
    memory.FailLoads(true);
    KeyValueStore store(memory);
    EXPECT_TRUE(store.All().empty());
    EXPECT_EQ(store.GetInt("SCORE_BEST", -1), -1);
    ASSERT_EQ(log.Warnings().size(), 1u);
    EXPECT_THAT(log.Warnings()[0], HasSubstr("simulated load failure"));
    EXPECT_THAT(log.Warnings()[0], HasSubstr("starting from defaults"));

    memory.FailLoads(false);
    EXPECT_EQ(store.Load(), LoadStatus::Loaded);
    EXPECT_EQ(store.GetInt("SCORE_BEST"), 5);
}

TEST(KeyValueStore, UnusableDocumentInMemoryIsReportedAndStartsFromDefaults) {
    LogCapture log;
    MemoryStorePersistence memory("{\"version\":1,\"ints\":{\"A\":\"one\"}}");
    KeyValueStore store(memory);
    // The constructor has already loaded once and warned. The memory persistence does not set the
    // bad document aside, so a second load meets it again and reports the same status, unlike the
    // file persistence.
    EXPECT_EQ(store.Load(), LoadStatus::Unreadable);
    EXPECT_TRUE(store.All().empty());
    ASSERT_FALSE(log.Warnings().empty());
    EXPECT_THAT(log.Warnings()[0], HasSubstr("ints[\"A\"] that is not a 32-bit integer"));
}

// ---------------------------------------------------------------- exact values, format

TEST(KeyValueStore, DocumentFormatIsVersionIntsAndTexts) {
    MemoryStorePersistence memory;
    KeyValueStore store(memory);
    store.SetInt("SCORE_BEST", 42);
    store.SetString("BACKGROUND_COLOR", "AAAAgD8AAIA/AACAPwAAgD8=");
    ASSERT_TRUE(store.Flush());
    // Both sides are parsed before they are compared, so white space and member order are not part
    // of the checked format. Names, types and the absence of further members are.
    const nlohmann::json doc = nlohmann::json::parse(*memory.Bytes());
    EXPECT_EQ(doc, nlohmann::json::parse(R"({"version":1,"ints":{"SCORE_BEST":42},)"
                                         R"("texts":{"BACKGROUND_COLOR":"AAAAgD8AAIA/AACAPwAAgD8="}})"));
}

TEST(KeyValueStore, DecodeAcceptsMissingSectionsAndIgnoresUnknownMembers) {
    KeyValueStore::Entries entries;
    // Decode returns the description of a problem, and an empty string means success. A document
    // with nothing but its version is valid and gives no entries.
    EXPECT_EQ(KeyValueStore::Decode(R"({"version":1})", entries), "");
    EXPECT_TRUE(entries.empty());
    // The unknown member is skipped without a complaint, so a document with added members can
    // still be read as long as its version is 1.
    EXPECT_EQ(KeyValueStore::Decode(R"({"version":1,"ints":{"a":-5},"future":[1,2]})", entries), "");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(std::get<int>(entries.at("a")), -5);
}

TEST(KeyValueStore, InvalidUtf8IsRepairedAndReported) {
    LogCapture log;
    MemoryStorePersistence memory;
    KeyValueStore store(memory);
    // The byte \xFF cannot occur in UTF-8. The literal is split because "b" is a hex digit and
    // would otherwise be taken into the escape. The repair puts U+FFFD, the bytes EF BF BD, in
    // place of the bad byte.
    store.SetString("K", std::string("a\xFF" "b", 3));
    EXPECT_EQ(store.GetString("K"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(log.Warnings().size(), 1u);
    ASSERT_TRUE(store.Flush());
    KeyValueStore again(memory);
    EXPECT_EQ(again.GetString("K"), "a\xEF\xBF\xBD" "b") << "memory and storage agree";

    // A key is repaired the same way everywhere, so the bad key still finds its value.
    store.SetInt(std::string("k\xC3", 2), 9);
    EXPECT_EQ(store.GetInt(std::string("k\xC3", 2)), 9);
    EXPECT_TRUE(store.HasKey("k\xEF\xBF\xBD"));
}

// Keys and texts that a careless persistence would break: separators, quotes, escapes, NUL,
// non-ASCII, very long.
std::vector<std::pair<std::string, std::string>> TrickyEntries() {
    // Texts containing NUL are given an explicit length, 7 for the key and 10 for the value, since
    // a plain literal would stop at the first NUL. The keys must stay distinct, or a later entry
    // would replace an earlier one and the comparison would fail.
    return {
        {"", "empty key"},
        {"../../etc/passwd", "a key that looks like a path"},
        {"a/b\\c", "slashes"},
        {"quote\"key", "value with \"quotes\" and \\backslashes\\"},
        {std::string("nul\0key", 7), std::string("nul\0value\0", 10)},
        {"newline\nkey", "line1\nline2\r\n\ttab"},
        {"\xC3\xA9t\xC3\xA9 \xE2\x98\x83 \xF0\x9F\x8E\xAE", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x92\x8E"},
        {"BACKGROUND_COLOR", "AAAAgD8AAIA/AACAPwAAgD8="},
        {"control", std::string("\x01\x02\x1F\x7F", 4)},
        {"long", std::string(200000, 'x') + "end"},
        {"spaces ", " leading and trailing "},
    };
}

TEST(KeyValueStore, ValuesSurviveFlushAndLoadExactly) {
    MemoryStorePersistence memory;
    KeyValueStore store(memory);
    for (const auto& [key, text] : TrickyEntries()) store.SetString(key, text);
    store.SetInt("int:min", INT_MIN);
    store.SetInt("int:max", INT_MAX);
    store.SetInt("int:-1", -1);
    ASSERT_TRUE(store.Flush());
    KeyValueStore again(memory);
    for (const auto& [key, text] : TrickyEntries()) {
        ASSERT_TRUE(again.HasKey(key)) << key;
        EXPECT_EQ(again.GetString(key), text) << key;
    }
    EXPECT_EQ(again.GetInt("int:min"), INT_MIN);
    EXPECT_EQ(again.GetInt("int:max"), INT_MAX);
    EXPECT_EQ(again.GetInt("int:-1"), -1);
    // Comparing the whole maps also catches entries that were added or changed type on the way,
    // which the checks by key would miss.
    EXPECT_EQ(again.All(), store.All());
}

// ---------------------------------------------------------------- observer

TEST(KeyValueStore, ObserverSeesEveryWriteAndFlush) {
    MemoryStorePersistence memory;
    KeyValueStore store(memory);
    RecordingObserver observer;
    store.SetObserver(&observer);

    store.SetInt("SCORE", 3);
    store.SetInt("SCORE", 3);  // same value: still a write
    store.SetString("NAME", "ann");
    store.DeleteKey("SCORE");
    // Deleting an absent key changes nothing in the store and is still reported, so the record
    // follows the calls and not their effects.
    store.DeleteKey("ABSENT");
    store.DeleteAll();
    EXPECT_TRUE(store.Flush());
    // From here on saving fails, so the next flush is reported under another name, "flush_failed".
    // The observer can thus tell what was stored from what was merely attempted.
    memory.FailSaves(true);
    EXPECT_FALSE(store.Flush());
    (void)store.GetInt("NAME");  // reads are not reported
    (void)store.HasKey("NAME");
    store.Load();  // nor loads

    const auto& e = observer.events;
    // Eight events: two set_int, one set_text, two delete, one delete_all, one flush and one
    // flush_failed. The reads and the load that follow them add nothing.
    ASSERT_EQ(e.size(), 8u);
    EXPECT_EQ(e[0].op, "set_int");
    EXPECT_EQ(e[0].key, "SCORE");
    EXPECT_EQ(e[0].value, StoreValue(3));
    EXPECT_EQ(e[1].op, "set_int");
    EXPECT_EQ(e[1].value, StoreValue(3));
    EXPECT_EQ(e[2].op, "set_text");
    EXPECT_EQ(e[2].key, "NAME");
    EXPECT_EQ(e[2].value, StoreValue(std::string("ann")));
    EXPECT_EQ(e[3].op, "delete");
    EXPECT_EQ(e[3].key, "SCORE");
    EXPECT_FALSE(e[3].value.has_value());
    EXPECT_EQ(e[4].op, "delete");
    EXPECT_EQ(e[4].key, "ABSENT");
    EXPECT_EQ(e[5].op, "delete_all");
    EXPECT_EQ(e[5].key, "");
    EXPECT_EQ(e[6].op, "flush");
    EXPECT_FALSE(e[6].value.has_value());
    EXPECT_EQ(e[7].op, "flush_failed");

    store.SetObserver(nullptr);
    store.SetInt("X", 1);
    EXPECT_EQ(observer.events.size(), 8u);
}

TEST(KeyValueStore, ObserverSeesTheStoreAlreadyChanged) {
    MemoryStorePersistence memory;
    KeyValueStore store(memory);
    struct Checker : StoreObserver {
        KeyValueStore* store = nullptr;
        int seen = -1;
        void OnStoreWrite(std::string_view, std::string_view key, const StoreValue*) override {
            // Reads the key back from inside the callback. It would find -1 if the observer were
            // told before the change; it finds 8 because the value is already in place.
            seen = store->GetInt(key, -1);
        }
    } checker;
    checker.store = &store;
    store.SetObserver(&checker);
    store.SetInt("A", 8);
    EXPECT_EQ(checker.seen, 8);
}

// ---------------------------------------------------------------- process-wide access point

TEST(KeyValueStore, MainIsSetExplicitlyAndClearedWhenThatStoreDies) {
    // The access point is shared by the whole process, so the store found here is kept and put
    // back at the end for the tests that follow.
    KeyValueStore* const original = KeyValueStore::Main();
    MemoryStorePersistence memory;
    {
        KeyValueStore store(memory);
        EXPECT_EQ(KeyValueStore::SetMain(&store), original);
        EXPECT_EQ(KeyValueStore::Main(), &store);
        KeyValueStore::Main()->SetInt("A", 1);
        EXPECT_EQ(store.GetInt("A"), 1);
    }
    // The main pointer is cleared by the store's own end and does not fall back to the store that
    // was set before it, so callers have to expect null.
    EXPECT_EQ(KeyValueStore::Main(), nullptr);
    KeyValueStore::SetMain(original);
}

// ---------------------------------------------------------------- file persistence

TEST(FileStorePersistence, RoundTripInADirectory) {
    TempDir dir;
    const fs::path data = dir.Path() / "data" / "hopscale";  // created on the first flush
    {
        // This pair is destroyed at the end of the block, so the second pair below can have its
        // values only from the file.
        FileStorePersistence files(data);
        KeyValueStore store(files);
        EXPECT_FALSE(fs::exists(data)) << "loading creates nothing";
        for (const auto& [key, text] : TrickyEntries()) store.SetString(key, text);
        store.SetInt("SCORE_BEST", 1234);
        store.SetInt("NEG", INT_MIN);
        ASSERT_TRUE(store.Flush());
    }
    FileStorePersistence files(data);
    KeyValueStore store(files);
    for (const auto& [key, text] : TrickyEntries()) EXPECT_EQ(store.GetString(key), text) << key;
    EXPECT_EQ(store.GetInt("SCORE_BEST"), 1234);
    EXPECT_EQ(store.GetInt("NEG"), INT_MIN);

    // Keys are data in the document, never paths.
    EXPECT_EQ(FileNames(data), (std::set<std::string>{"prefs.json"}));
    EXPECT_EQ(FileNames(dir.Path()), (std::set<std::string>{"data"}));
    const nlohmann::json doc = nlohmann::json::parse(ReadFile(files.FilePath()));
    EXPECT_EQ(doc.at("version"), 1);
    EXPECT_EQ(doc.at("ints").at("SCORE_BEST"), 1234);
    EXPECT_EQ(doc.at("texts").at("../../etc/passwd"), "a key that looks like a path");
}

TEST(FileStorePersistence, DirectoryAndFilesAreOwnerOnly) {
    TempDir dir;
    // Two levels are missing, so the flush has to create both, and the mode of the intermediate
    // directory is checked as well as that of the last one.
    const fs::path data = dir.Path() / "a" / "b";
    FileStorePersistence files(data);
    KeyValueStore store(files);
    store.SetInt("A", 1);
    ASSERT_TRUE(store.Flush());
    // The second flush is what brings the backup file into being, so that its mode can be checked
    // too.
    store.SetInt("A", 2);
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(Mode(dir.Path() / "a"), 0700u);
    EXPECT_EQ(Mode(data), 0700u);
    EXPECT_EQ(Mode(files.FilePath()), 0600u);
    EXPECT_EQ(Mode(files.BackupPath()), 0600u);
}

TEST(FileStorePersistence, FlushKeepsThePreviousFileAsBackup) {
    TempDir dir;
    FileStorePersistence files(dir.Path());
    KeyValueStore store(files);
    store.SetInt("SCORE", 1);
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(FileNames(dir.Path()), (std::set<std::string>{"prefs.json"})) << "first flush: nothing to back up";
    const std::string first = ReadFile(files.FilePath());

    store.SetInt("SCORE", 2);
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(FileNames(dir.Path()), (std::set<std::string>{"prefs.json", "prefs.json.bak"}))
        << "no temporary file is left";
    // The backup equals the earlier current file byte for byte: it is the previous document itself
    // and not a fresh rendering of it.
    EXPECT_EQ(ReadFile(files.BackupPath()), first);
    EXPECT_EQ(nlohmann::json::parse(ReadFile(files.FilePath())).at("ints").at("SCORE"), 2);

    store.SetInt("SCORE", 3);
    ASSERT_TRUE(store.Flush());
    // One earlier generation is kept: after the values 1, 2 and 3 the backup holds 2, and the
    // document with 1 is gone.
    EXPECT_EQ(nlohmann::json::parse(ReadFile(files.BackupPath())).at("ints").at("SCORE"), 2);
    EXPECT_EQ(nlohmann::json::parse(ReadFile(files.FilePath())).at("ints").at("SCORE"), 3);
}

TEST(FileStorePersistence, LeftoverTemporaryFileIsIgnoredAndReplaced) {
    TempDir dir;
    FileStorePersistence files(dir.Path());
    WriteFile(files.FilePath(), Document(10));
    // The half-written temporary file gives no warning, so loading does not take it for a damaged
    // document. The last complete save is still under the current name.
    WriteFile(files.TempPath(), "{\"version\":1,\"ints\":{\"SCORE_BEST\":");  // a crash mid-write
    LogCapture log;
    KeyValueStore store(files);
    EXPECT_EQ(store.GetInt("SCORE_BEST"), 10);
    EXPECT_TRUE(log.Warnings().empty()) << log.AllWarnings();
    store.SetInt("SCORE_BEST", 11);
    ASSERT_TRUE(store.Flush());
    EXPECT_FALSE(fs::exists(files.TempPath()));
    // A temporary store loads in its constructor and is asked at once, which checks the disk
    // without disturbing the store under test.
    EXPECT_EQ(KeyValueStore(files).GetInt("SCORE_BEST"), 11);
}

TEST(FileStorePersistence, MissingCurrentFileWithABackupIsRecovered) {
    // What a crash between "current becomes backup" and "temporary becomes current" can leave on
    // a file system without hard links.
    TempDir dir;
    FileStorePersistence files(dir.Path());
    WriteFile(files.BackupPath(), Document(7));
    LogCapture log;
    KeyValueStore store(files);
    // The value 7 exists in the backup alone. The recovery is logged as one warning, since the
    // backup may be a save behind.
    EXPECT_EQ(store.GetInt("SCORE_BEST"), 7);
    ASSERT_EQ(log.Warnings().size(), 1u) << log.AllWarnings();
    EXPECT_THAT(log.Warnings()[0], HasSubstr("recovered from the backup"));
}

struct CorruptCase {
    const char* name;
    std::string bytes;
    const char* problem;  // a part of the warning that names the problem
};

// Each row is refused for a different reason. The range rows lie one step outside a 32-bit int:
// 2147483648 is INT_MAX + 1 and -2147483649 is INT_MIN - 1. The binary row begins with a NUL, so
// its length of 4 is given explicitly.
std::vector<CorruptCase> CorruptCases() {
    return {
        {"garbage", "this is not json at all \x01\x02", "is not valid JSON"},
        {"binary", std::string("\x00\xFF\xFE\x80", 4), "is not valid JSON"},
        {"empty file", "", "is not valid JSON"},
        {"truncated", R"({"version":1,"ints":{"SCORE_BEST":12)", "is not valid JSON"},
        {"truncated string", R"({"version":1,"texts":{"NAME":"an)", "is not valid JSON"},
        {"trailing garbage", R"({"version":1} x)", "is not valid JSON"},
        {"array", "[1,2,3]", "is not a JSON object"},
        {"number", "42", "is not a JSON object"},
        {"string where an int belongs", R"({"version":1,"ints":{"SCORE_BEST":"12"}})", "is not a 32-bit integer"},
        {"float where an int belongs", R"({"version":1,"ints":{"SCORE_BEST":1.5}})", "is not a 32-bit integer"},
        {"int out of range", R"({"version":1,"ints":{"SCORE_BEST":2147483648}})", "out of range"},
        {"int below range", R"({"version":1,"ints":{"SCORE_BEST":-2147483649}})", "out of range"},
        {"int where a text belongs", R"({"version":1,"texts":{"NAME":5}})", "is not a string"},
        {"ints not an object", R"({"version":1,"ints":[1]})", "\"ints\" that is not an object"},
        {"texts not an object", R"({"version":1,"texts":"x"})", "\"texts\" that is not an object"},
        {"no version", R"({"ints":{}})", "has no \"version\""},
        {"other version", R"({"version":2,"ints":{}})", "unsupported \"version\""},
        {"key of both types", R"({"version":1,"ints":{"K":1},"texts":{"K":"1"}})", "both in"},
        {"invalid UTF-8", "{\"version\":1,\"texts\":{\"NAME\":\"\xC3\x28\"}}", "is not valid JSON"},
    };
}

TEST(FileStorePersistence, UnusableFileWithoutBackupIsKeptAsideAndDefaultsAreUsed) {
    for (const CorruptCase& c : CorruptCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FileStorePersistence files(dir.Path());
        WriteFile(files.FilePath(), c.bytes);
        LogCapture log;
        KeyValueStore store(files);

        // The constructor has already met the bad file and renamed it, so this second load finds
        // neither a current file nor a backup. That is why it reports NotFound and not Unreadable.
        EXPECT_EQ(store.Load(), LoadStatus::NotFound) << "the bad file was moved away by the first load";
        EXPECT_TRUE(store.All().empty());
        // The persistence warns first, naming the file, the problem and the new name; the store
        // warns last about what it does as a result. The order lets the test check each of them by
        // position.
        const std::vector<std::string> warnings = log.Warnings();
        ASSERT_GE(warnings.size(), 2u) << log.AllWarnings();  // the file, then the store
        EXPECT_THAT(warnings[0], HasSubstr(files.FilePath().string()));
        EXPECT_THAT(warnings[0], HasSubstr(c.problem));
        EXPECT_THAT(warnings[0], HasSubstr("prefs.json.corrupt-1"));
        EXPECT_THAT(warnings.back(), HasSubstr("starting from defaults"));

        const fs::path aside = dir.Path() / "prefs.json.corrupt-1";
        EXPECT_EQ(FileNames(dir.Path()), (std::set<std::string>{"prefs.json.corrupt-1"}));
        EXPECT_EQ(ReadFile(aside), c.bytes) << "kept byte for byte";

        store.SetInt("SCORE_BEST", 1);
        ASSERT_TRUE(store.Flush());
        EXPECT_EQ(KeyValueStore(files).GetInt("SCORE_BEST"), 1);
        // A flush after the loss creates a new current file under the usual name, and the copy set
        // aside keeps its bytes, so the damaged progress can still be examined.
        EXPECT_EQ(ReadFile(aside), c.bytes) << "never overwritten";
    }
}

TEST(FileStorePersistence, UnusableFileWithABackupIsKeptAsideAndTheBackupIsUsed) {
    for (const CorruptCase& c : CorruptCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FileStorePersistence files(dir.Path());
        WriteFile(files.FilePath(), c.bytes);
        WriteFile(files.BackupPath(), Document(77));
        LogCapture log;
        KeyValueStore store(files);

        EXPECT_EQ(store.GetInt("SCORE_BEST"), 77);
        EXPECT_EQ(store.GetString("NAME"), "backup");
        const std::vector<std::string> warnings = log.Warnings();
        // One warning tells of the damaged file and one of the recovery. A message about starting
        // from defaults would be a third and would fail this check.
        ASSERT_EQ(warnings.size(), 2u) << log.AllWarnings();
        EXPECT_THAT(warnings[0], HasSubstr(files.FilePath().string()));
        EXPECT_THAT(warnings[0], HasSubstr(c.problem));
        EXPECT_THAT(warnings[1], HasSubstr("recovered from the backup"));
        EXPECT_EQ(ReadFile(dir.Path() / "prefs.json.corrupt-1"), c.bytes);

        // The next flush writes a new current file and leaves the good backup as it was.
        store.SetInt("SCORE_BEST", 78);
        ASSERT_TRUE(store.Flush());
        EXPECT_EQ(FileNames(dir.Path()),
                  (std::set<std::string>{"prefs.json", "prefs.json.bak", "prefs.json.corrupt-1"}));
        // The damaged file was moved away, so at this flush there is no current file to turn into
        // a backup. The good copy with 77 therefore stays; replacing it with damaged content would
        // have lost the last readable document.
        EXPECT_EQ(ReadFile(files.BackupPath()), Document(77));
        EXPECT_EQ(KeyValueStore(files).GetInt("SCORE_BEST"), 78);
    }
}

TEST(FileStorePersistence, UnusableFileAndBackupAreBothKeptAsideAndDefaultsAreUsed) {
    TempDir dir;
    FileStorePersistence files(dir.Path());
    WriteFile(files.FilePath(), "{\"version\":1,");
    WriteFile(files.BackupPath(), "[]");
    LogCapture log;
    KeyValueStore store(files);
    EXPECT_TRUE(store.All().empty());
    const std::string all = log.AllWarnings();
    // Each file is judged for itself: the first is cut short and does not parse, while the second
    // parses but is an array. Both are set aside under their own names, so neither takes the
    // other's number.
    EXPECT_THAT(all, HasSubstr(files.FilePath().string() + " is not valid JSON"));
    EXPECT_THAT(all, HasSubstr(files.BackupPath().string() + " is not a JSON object"));
    EXPECT_THAT(all, HasSubstr("starting from defaults"));
    EXPECT_EQ(FileNames(dir.Path()), (std::set<std::string>{"prefs.json.corrupt-1", "prefs.json.bak.corrupt-1"}));
    EXPECT_EQ(ReadFile(dir.Path() / "prefs.json.corrupt-1"), "{\"version\":1,");
    EXPECT_EQ(ReadFile(dir.Path() / "prefs.json.bak.corrupt-1"), "[]");
}

TEST(FileStorePersistence, EarlierCorruptFilesAreNeverOverwritten) {
    TempDir dir;
    FileStorePersistence files(dir.Path());
    WriteFile(dir.Path() / "prefs.json.corrupt-1", "first");
    WriteFile(dir.Path() / "prefs.json.corrupt-2", "second");
    WriteFile(files.FilePath(), "third");
    LogCapture log;
    KeyValueStore store(files);
    EXPECT_EQ(ReadFile(dir.Path() / "prefs.json.corrupt-1"), "first");
    EXPECT_EQ(ReadFile(dir.Path() / "prefs.json.corrupt-2"), "second");
    // Numbers are tried upwards from 1 until a name is free. With 1 and 2 taken the new file
    // becomes 3, and the next one, after another load, becomes 4.
    EXPECT_EQ(ReadFile(dir.Path() / "prefs.json.corrupt-3"), "third");
    EXPECT_FALSE(fs::exists(files.FilePath()));

    WriteFile(files.FilePath(), "fourth");
    store.Load();
    EXPECT_EQ(ReadFile(dir.Path() / "prefs.json.corrupt-4"), "fourth");
}

TEST(FileStorePersistence, DirectoryInPlaceOfTheFileIsKeptAside) {
    TempDir dir;
    FileStorePersistence files(dir.Path());
    // A directory under the document's name cannot be read as a file. It is renamed as a whole,
    // contents included, which frees the name so that the flush below can create a regular file.
    fs::create_directory(files.FilePath());
    WriteFile(files.FilePath() / "inside", "x");
    LogCapture log;
    KeyValueStore store(files);
    EXPECT_TRUE(store.All().empty());
    EXPECT_THAT(log.AllWarnings(), HasSubstr("is not a regular file"));
    EXPECT_EQ(ReadFile(dir.Path() / "prefs.json.corrupt-1" / "inside"), "x");
    store.SetInt("A", 1);
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(KeyValueStore(files).GetInt("A"), 1);
}

TEST(FileStorePersistence, DirectoryThatCannotBeCreatedFailsTheFlushAndKeepsMemory) {
    TempDir dir;
    // A regular file where a directory level should be: no mkdir can succeed, even as root.
    WriteFile(dir.Path() / "blocker", "not a directory");
    FileStorePersistence files(dir.Path() / "blocker" / "prefs");
    LogCapture log;
    KeyValueStore store(files);
    // A path that leads through a regular file cannot hold a document, so loading treats it as
    // nothing stored yet. The problem first shows at the flush, which has to create the directory.
    EXPECT_TRUE(log.Warnings().empty()) << "nothing stored yet is not a problem: " << log.AllWarnings();
    store.SetInt("SCORE", 5);
    store.SetString("NAME", "ann");
    EXPECT_FALSE(store.Flush());
    const std::string all = log.AllWarnings();
    EXPECT_THAT(all, HasSubstr("cannot save"));
    EXPECT_THAT(all, HasSubstr("blocker"));
    EXPECT_EQ(store.GetInt("SCORE"), 5);
    EXPECT_EQ(store.GetString("NAME"), "ann");

    // Once the directory can be made, the values kept in memory reach storage.
    fs::remove(dir.Path() / "blocker");
    // The same store and persistence are used again without setting any value, so a failed flush
    // must not leave either of them in a state that stops later ones.
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(KeyValueStore(files).GetInt("SCORE"), 5);
}

TEST(FileStorePersistence, AFolderAtTheTemporaryNameIsRemovedWhenEmptyElseTheFlushFailsAndSaysSo) {
    TempDir dir;
    FileStorePersistence files(dir.Path());
    KeyValueStore store(files);
    store.SetInt("SCORE", 1);
    ASSERT_TRUE(store.Flush());
    // An empty folder where the temporary file goes: it goes, and the save with it.
    fs::create_directory(files.TempPath());
    // The value changes from 1 to 2, so the reload below can tell whether this save replaced the
    // document or left the old one in place.
    store.SetInt("SCORE", 2);
    EXPECT_TRUE(store.Flush());
    EXPECT_FALSE(store.savesFailing());
    EXPECT_EQ(KeyValueStore(files).GetInt("SCORE"), 2);
    // One with something in it is not the game's to remove: the save fails, and says so.
    fs::remove(files.BackupPath());
    fs::create_directory(files.TempPath());
    WriteFile(files.TempPath() / "theirs", "x");
    LogCapture log;
    store.SetInt("SCORE", 3);
    EXPECT_FALSE(store.Flush());
    EXPECT_TRUE(store.savesFailing());
    EXPECT_THAT(log.AllWarnings(), HasSubstr("prefs.json.tmp"));
    EXPECT_EQ(store.GetInt("SCORE"), 3);
    EXPECT_EQ(KeyValueStore(files).GetInt("SCORE"), 2) << "the stored document is intact";
    // The backup was deleted before this attempt. Had the save turned the current file into a
    // backup before it failed, the backup would be back, so its absence shows that the failure
    // came earlier.
    EXPECT_FALSE(fs::exists(files.BackupPath())) << "a failed save changes nothing on disk";
    EXPECT_EQ(ReadFile(files.TempPath() / "theirs"), "x");
    // Out of the way again: the next flush writes everything, and the failure is over.
    fs::remove_all(files.TempPath());
    EXPECT_TRUE(store.Flush());
    EXPECT_FALSE(store.savesFailing());
    EXPECT_EQ(KeyValueStore(files).GetInt("SCORE"), 3);
}

// ---------------------------------------------------------------- faults of the file system

// Makes one kind of call on paths ending in `pathEnd` fail with `error` (0: none fails) and counts
// every call the persistence makes, while alive.
class ScopedFault {
public:
    // With the default arguments the error is 0, so no call fails and the object serves as a plain
    // counter.
    ScopedFault(filecalls::Op op = filecalls::Op::Open, std::string pathEnd = {}, int error = 0)
        : op_(op), pathEnd_(std::move(pathEnd)), error_(error) {
        // The hook is a plain function, so this object's address travels as its context. The
        // object must therefore not be copied or moved while the hook is set.
        previous_ = filecalls::SetHook(&ScopedFault::Hook, this);
    }
    ~ScopedFault() { filecalls::SetHook(previous_, nullptr); }
    ScopedFault(const ScopedFault&) = delete;
    ScopedFault& operator=(const ScopedFault&) = delete;
    int Calls(filecalls::Op op) const { return calls_[static_cast<int>(op)]; }

private:
    static int Hook(filecalls::Op op, const char* path, void* context) {
        // Counting comes before matching, so calls that are about to fail and calls on other paths
        // are included in the totals.
        auto* self = static_cast<ScopedFault*>(context);
        ++self->calls_[static_cast<int>(op)];
        // Some calls may come without a path; they are treated as an empty one, which can match
        // only an empty pathEnd.
        const std::string_view p = path != nullptr ? path : "";
        // The end of the path must match, not just a part: "prefs.json" hits the current file but
        // not "prefs.json.bak" or "prefs.json.tmp". The size is compared first because the
        // subtraction in substr would wrap around for a shorter path.
        const bool match = op == self->op_ && p.size() >= self->pathEnd_.size() &&
                           p.substr(p.size() - self->pathEnd_.size()) == self->pathEnd_;
        return match ? self->error_ : 0;
    }
    filecalls::Op op_;
    std::string pathEnd_;
    int error_;
    // Indexed by the numeric value of the operation, so each value of filecalls::Op that reaches
    // the hook has to stay below 10. The braces start the counts at zero.
    std::array<int, 10> calls_{};
    filecalls::Hook previous_ = nullptr;
};

// A directory with a current document (best 5) and a backup (best 4).
void TwoGoodCopies(const FileStorePersistence& files) {
    // The different scores, 5 in the current file and 4 in the backup, let a test tell from the
    // value alone which of the two was read.
    WriteFile(files.FilePath(), Document(5));
    WriteFile(files.BackupPath(), Document(4));
}

TEST(FileStoreFaults, ProgressThatCannotBeReadNowIsLeftInPlaceAndNeverOverwritten) {
    using filecalls::Op;
    struct Case {
        const char* name;
        Op op;
        const char* pathEnd;
        int error;
        const char* problem;
    };
    // These faults say nothing about the content of the file, so they must not be handled like
    // damage. The expected texts are partly the system's own messages for the error numbers and
    // partly the persistence's wording.
    const Case cases[] = {
        {"I/O error on open", Op::Open, "prefs.json", EIO, "Input/output error"},
        {"no access (mode 000, or a folder that cannot be searched)", Op::Open, "prefs.json", EACCES, "Permission denied"},
        {"no descriptors left", Op::Open, "prefs.json", EMFILE, "Too many open files"},
        {"I/O error while reading", Op::Read, "prefs.json", EIO, "cannot be read"},
        {"cannot be examined", Op::Stat, "prefs.json", EIO, "cannot be examined"},
        {"backup unreadable behind a missing file", Op::Open, "prefs.json.bak", EIO, "prefs.json.bak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FileStorePersistence files(dir.Path());
        TwoGoodCopies(files);
        // With a current file in place the backup would not be needed, and a fault on it would go
        // unnoticed. Removing the current file makes loading depend on the backup.
        if (std::string_view(c.pathEnd) == "prefs.json.bak") fs::remove(files.FilePath());
        const std::set<std::string> before = FileNames(dir.Path());
        // Where the current file was just removed, its content reads as an empty string. The last
        // check of the loop uses that to choose the expected score.
        const std::string current = ReadFile(files.FilePath()), backup = ReadFile(files.BackupPath());
        LogCapture log;
        {
            ScopedFault fault(c.op, c.pathEnd, c.error);
            KeyValueStore store(files);
            EXPECT_EQ(store.loadStatus(), LoadStatus::Unavailable);
            EXPECT_TRUE(store.All().empty()) << "the game plays on defaults";
            // Setting a file aside goes through link or rename, so zero calls of either show that
            // no move was even attempted.
            EXPECT_EQ(fault.Calls(Op::Link) + fault.Calls(Op::Rename), 0) << "nothing is moved aside";
            EXPECT_THAT(log.AllWarnings(), HasSubstr(c.problem));
            EXPECT_THAT(log.AllWarnings(), HasSubstr("key-value store: progress could not be read"));
            EXPECT_THAT(log.AllWarnings(), HasSubstr("will not be overwritten"));
            // Play goes on; its saves are refused rather than written over the stored progress.
            store.SetInt("SCORE_BEST", 1);
            log.Clear();
            EXPECT_FALSE(store.Flush());
            EXPECT_THAT(log.AllWarnings(), HasSubstr("not saving " + files.FilePath().string()));
            // The refusal comes before any data is written: not even a temporary file receives
            // bytes, and the names and contents compared after this block are unchanged.
            EXPECT_EQ(fault.Calls(Op::Write), 0);
        }
        EXPECT_EQ(FileNames(dir.Path()), before);
        EXPECT_EQ(ReadFile(files.FilePath()), current);
        EXPECT_EQ(ReadFile(files.BackupPath()), backup);
        // Once the fault has passed, the progress is there.
        EXPECT_EQ(KeyValueStore(files).GetInt("SCORE_BEST"), current.empty() ? 4 : 5);
    }
}

TEST(FileStoreFaults, UnreachableFilesAreNotDamageAndMovingAsideIsBounded) {
    using filecalls::Op;
    {
        SCOPED_TRACE("a path over the system's limit");
        TempDir dir;
        // A single name of 5000 characters exceeds what common file systems accept, so the calls
        // fail with an error other than "not found". It must not pass for an empty store, or the
        // player's progress would seem never to have existed.
        FileStorePersistence files(dir.Path() / std::string(5000, 'd'));
        LogCapture log;
        ScopedFault count;
        KeyValueStore store(files);
        EXPECT_EQ(store.loadStatus(), LoadStatus::Unavailable);
        EXPECT_THAT(log.AllWarnings(), HasSubstr("File name too long"));
        EXPECT_EQ(count.Calls(Op::Link) + count.Calls(Op::Rename), 0);
    }
    {
        SCOPED_TRACE("every name for a damaged copy is taken");
        TempDir dir;
        FileStorePersistence files(dir.Path());
        WriteFile(files.FilePath(), "damaged");
        // Takes each name the persistence is willing to try, from 1 up to and including
        // kMaxAsideNames, so that no free one is left.
        for (int n = 1; n <= FileStorePersistence::kMaxAsideNames; ++n)
            WriteFile(dir.Path() / ("prefs.json.corrupt-" + std::to_string(n)), "older");
        LogCapture log;
        ScopedFault count;
        KeyValueStore store(files);
        EXPECT_EQ(store.loadStatus(), LoadStatus::Unreadable);
        // A hard link fails when its target exists, so each taken name costs one link call. The
        // count equals the limit: every name was tried once and then the search stopped.
        EXPECT_EQ(count.Calls(Op::Link), FileStorePersistence::kMaxAsideNames);
        EXPECT_THAT(log.AllWarnings(), HasSubstr("cannot be moved aside"));
        EXPECT_EQ(ReadFile(files.FilePath()), "damaged") << "left where it was";
        // What cannot be kept is never saved over: every save is refused, and said to be.
        EXPECT_TRUE(store.savesFailing());
        store.SetInt("A", 1);
        EXPECT_FALSE(store.Flush());
        EXPECT_THAT(log.AllWarnings(), HasSubstr("could not be kept aside, and it is not overwritten"));
        EXPECT_EQ(ReadFile(files.FilePath()), "damaged");
        EXPECT_FALSE(fs::exists(files.BackupPath()));
    }
    {
        SCOPED_TRACE("a huge file");
        TempDir dir;
        FileStorePersistence files(dir.Path());
        TwoGoodCopies(files);
        // truncate extends the file with zero bytes to one byte over the limit, so no large
        // content has to be written. The valid document at its start does not help, because the
        // size alone rules the file out.
        ASSERT_EQ(::truncate(files.FilePath().c_str(), FileStorePersistence::kMaxDocumentSize + 1), 0);
        LogCapture log;
        KeyValueStore store(files);
        EXPECT_EQ(store.GetInt("SCORE_BEST"), 4) << "the backup is used";
        EXPECT_THAT(log.AllWarnings(), HasSubstr("is too large"));
        // Unlike an unreachable file, one that is too large counts as damaged: it is set aside and
        // the backup takes its place.
        EXPECT_TRUE(fs::exists(dir.Path() / "prefs.json.corrupt-1"));
    }
}

// What is found at the temporary path never decides where a save writes, nor blocks it.
TEST(FileStoreFaults, WhateverIsAtTheTemporaryPathIsReplacedNotWrittenThrough) {
    struct Case {
        const char* name;
        // Puts something at the temporary path. The second argument is the file a link should lead
        // to, and the cases without a link ignore it.
        void (*plant)(const fs::path& tmp, const fs::path& victim);
    };
    // ASSERT_EQ may stand in the FIFO lambda because it returns void. On failure it leaves the
    // lambda alone, and the loop body goes on.
    const Case cases[] = {
        {"hard link to another file", [](const fs::path& tmp, const fs::path& victim) { fs::create_hard_link(victim, tmp); }},
        {"symbolic link to another file", [](const fs::path& tmp, const fs::path& victim) { fs::create_symlink(victim, tmp); }},
        {"FIFO", [](const fs::path& tmp, const fs::path&) { ASSERT_EQ(::mkfifo(tmp.c_str(), 0600), 0); }},
        {"a crashed save", [](const fs::path& tmp, const fs::path&) { WriteFile(tmp, "{\"version\":1,\"ints"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // This file lies outside the data directory and gets mode 0644, which differs from the
        // 0600 of saved files, so a change of either its content or its mode would show.
        const fs::path victim = dir.Path() / "someone-elses-file";
        WriteFile(victim, "precious");
        ::chmod(victim.c_str(), 0644);
        const fs::path data = dir.Path() / "data";
        FileStorePersistence files(data);
        KeyValueStore store(files);
        store.SetInt("SCORE_BEST", 5);
        // The first save creates the data directory, without which nothing could be planted at the
        // temporary path.
        ASSERT_TRUE(store.Flush());
        c.plant(files.TempPath(), victim);
        store.SetInt("SCORE_BEST", 9);
        // Opening and writing the planted entry would send the document into the other file
        // through a link, or block on a FIFO that has no reader. The save has to remove the entry
        // and create a file of its own.
        EXPECT_TRUE(store.Flush());
        EXPECT_EQ(ReadFile(victim), "precious");
        EXPECT_EQ(Mode(victim), 0644u);
        EXPECT_EQ(KeyValueStore(files).GetInt("SCORE_BEST"), 9);
        EXPECT_EQ(Mode(files.FilePath()), 0600u);
        // symlink_status looks at the entry itself and does not follow it, so a symbolic link left
        // behind would be found whatever it points to.
        EXPECT_FALSE(fs::exists(fs::symlink_status(files.TempPath())));
    }
}

TEST(FileStoreFaults, AFailedSaveKeepsThePreviousDocumentAndMemory) {
    using filecalls::Op;
    struct Case {
        const char* name;
        Op op;
        const char* pathEnd;
        int error;
        const char* problem;
    };
    // The rows cover the steps of a save: creating the temporary file, writing, syncing, closing
    // and renaming. Failures at sync and close matter because a write can be accepted first and
    // its error reported later.
    const Case cases[] = {
        {"full disk", Op::Write, "prefs.json.tmp", ENOSPC, "No space left on device"},
        {"over quota", Op::Write, "prefs.json.tmp", EDQUOT, "quota exceeded"},
        {"sync fails", Op::Fsync, "prefs.json.tmp", EIO, "cannot be synced"},
        {"close reports a deferred error", Op::Close, "prefs.json.tmp", ENOSPC, "cannot be closed"},
        {"temporary file cannot be created", Op::Open, "prefs.json.tmp", EROFS, "Read-only file system"},
        {"rename fails", Op::Rename, "prefs.json", EIO, "cannot be renamed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FileStorePersistence files(dir.Path());
        KeyValueStore store(files);
        store.SetInt("SCORE_BEST", 5);
        ASSERT_TRUE(store.Flush());
        // Taken after the good save with 5, so the comparison after the fault shows that the
        // document is still the earlier one, byte for byte.
        const std::string saved = ReadFile(files.FilePath());
        store.SetInt("SCORE_BEST", 9);
        LogCapture log;
        {
            // The fault covers a single flush. It is gone before the files are checked and before
            // the second flush, which therefore runs under normal conditions.
            ScopedFault fault(c.op, c.pathEnd, c.error);
            EXPECT_FALSE(store.Flush());
        }
        EXPECT_THAT(log.AllWarnings(), HasSubstr(c.problem));
        EXPECT_THAT(log.AllWarnings(), HasSubstr("key-value store: cannot save " + files.FilePath().string()));
        EXPECT_EQ(ReadFile(files.FilePath()), saved);
        // A save that fails also cleans up after itself, so a partly written temporary file does
        // not stay behind.
        EXPECT_FALSE(fs::exists(files.TempPath()));
        EXPECT_EQ(store.GetInt("SCORE_BEST"), 9) << "kept in memory for the next flush";
        // Succeeds without the value being set again: the 9 comes from memory, and the reload
        // below confirms that it has now reached the disk.
        EXPECT_TRUE(store.Flush());
        EXPECT_EQ(KeyValueStore(files).GetInt("SCORE_BEST"), 9);
    }
}

}  // namespace
}  // namespace engine
