#pragma once
// The engine's persistent key-value store: 32-bit integers and texts by text key.
//
// Rules (design notes, "Key-value store"):
// - Keys are case-sensitive texts; any text is a valid key (the empty text included). A key holds
//   either an int or a text; setting it with the other type replaces value and type.
// - Reading a missing key, or a key that holds the other type, returns the default.
// - Writes (SetInt, SetString, DeleteKey, DeleteAll) change memory only. Flush() hands the whole
//   store to the persistence, which saves it atomically and durably. Nothing is written at
//   destruction: the application flushes at quit (and the game flushes where its Parts say).
// - The store loads at construction (and on Load()). A stored document that cannot be used is
//   reported with Log::Warning and the store starts from defaults (empty); it never throws. The
//   persistence keeps the unusable copy aside and may fall back to a backup.
// - A failed Flush() returns false and logs a warning; every value stays in memory, and the next
//   successful Flush() stores it.
// - Texts are UTF-8 and survive a flush and load byte for byte, NUL bytes included (binary data is
//   stored as text, e.g. Base64). A text or key that is not valid UTF-8 cannot be put in the
//   document: its ill-formed bytes are replaced by U+FFFD (with a warning when writing), so what is
//   in memory is always exactly what will be stored.
// - Single-threaded: call it from the main (game) thread only.
//
// Document format (the bytes given to StorePersistence), a JSON object:
//     {"version": 1, "ints": {"SCORE_BEST": 42, ...}, "texts": {"BACKGROUND_COLOR": "AAAA...", ...}}
// "version" must be 1. "ints" and "texts" are objects (either may be absent: empty); an int is a
// JSON integer in [-2^31, 2^31 - 1]; a text is a JSON string; no key is in both. Other top-level
// members are ignored. Anything else (not JSON, truncated, wrong types, another version) is an
// unusable document. Keys are data inside the JSON, never part of a file name.
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "engine/store/StorePersistence.h"

namespace engine {

// A stored value: an int (set_int) or a text (set_text).
using StoreValue = std::variant<int, std::string>;

// Sees every write and flush, after it is applied to memory (the simulator's trace). Not owned by
// the store. `op` is one of:
//   "set_int"     key, value (holds the int) - a write of the value already stored is still a write
//   "set_text"    key, value (holds the text, as stored)
//   "delete"      key, value null - reported even when the key was absent
//   "delete_all"  key empty, value null
//   "flush"       key empty, value null - the persistence saved the store
//   "flush_failed" key empty, value null - the save failed; memory is unchanged
// The views and the pointer are valid only during the call.
struct StoreObserver {
    virtual ~StoreObserver() = default;
    virtual void OnStoreWrite(std::string_view op, std::string_view key, const StoreValue* value) = 0;
};

class KeyValueStore {
public:
    using Value = StoreValue;
    using Entries = std::map<std::string, StoreValue, std::less<>>;

    // Loads from `persistence` at once (see Load()). `persistence` is not owned and must outlive
    // the store.
    explicit KeyValueStore(StorePersistence& persistence);
    ~KeyValueStore();  // clears Main() if it points at this store; does not flush
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    int GetInt(std::string_view key, int def = 0) const;
    void SetInt(std::string_view key, int value);
    std::string GetString(std::string_view key, std::string_view def = "") const;
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;  // true for an int or a text
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Saves every entry through the persistence. Returns whether it was stored.
    bool Flush();

    // Replaces memory with the stored document, discarding writes not flushed. Loaded: its
    // entries; NotFound: empty, nothing reported; Unreadable: empty, a warning logged;
    // Unavailable: empty, a warning logged, and the persistence refuses to save over what it
    // could not read (the desktop and web games say so on screen).
    LoadStatus Load();
    // What the last load found.
    LoadStatus loadStatus() const { return loadStatus_; }
    // Progress is not being saved now (StorePersistence::SavesFailing): the values stay in memory.
    bool savesFailing() const { return persistence_.SavesFailing(); }

    // Every entry, sorted by key (for snapshots and tools).
    const Entries& All() const { return entries_; }

    void SetObserver(StoreObserver* observer) { observer_ = observer; }  // null: none
    StoreObserver* Observer() const { return observer_; }

    // Process-wide access point, like a global preferences facility: the application creates the
    // one store of the game over its backend's persistence at start-up, registers it with
    // SetMain(), and flushes it at quit; game code reaches it anywhere through Main(). Main() is
    // null until then (and after that store is destroyed, which clears it). Not owned. SetMain()
    // returns the previous store, so tests can install their own and put the old one back.
    static KeyValueStore* Main();
    static KeyValueStore* SetMain(KeyValueStore* store);

    // The document format (above). Encode never fails for entries this store holds. Decode returns
    // an empty string and fills `out` when `bytes` is a valid document; otherwise it returns the
    // problem and leaves `out` empty.
    static std::string Encode(const Entries& entries);
    static std::string Decode(std::string_view bytes, Entries& out);
    // Encode into `out`, replacing its contents but keeping its capacity.
    static void EncodeInto(const Entries& entries, std::string& out);

private:
    const StoreValue* Find(std::string_view key) const;
    void Notify(std::string_view op, std::string_view key, const StoreValue* value);
    LoadStatus LoadFromPersistence();

    StorePersistence& persistence_;
    Entries entries_;
    LoadStatus loadStatus_ = LoadStatus::NotFound;
    StoreObserver* observer_ = nullptr;
    // The document of the last flush: reused, so a steady run of flushes allocates nothing.
    std::string encoded_;
};

}  // namespace engine
