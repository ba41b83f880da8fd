/*
 * Holds ints and texts by key in memory and exchanges them with a StorePersistence as one JSON
 * document. The constructor loads; after that, setters and deletes change only entries_ and tell
 * the observer, and nothing is stored until Flush encodes the whole map and hands it over. Loading
 * decodes into a separate map and replaces entries_ only when the entire document is good, so
 * there is no half-loaded state. Keys and texts are made valid UTF-8 on the way in, and lookups
 * repair the key the same way, so an ill-formed key still finds its entry.
 */
#include "engine/store/KeyValueStore.h"

#include <charconv>
#include <cstdint>
#include <exception>
#include <limits>
#include <utility>

#include "engine/base/Json.h"
#include "engine/base/Log.h"
#include "engine/base/Utf8.h"

namespace engine {
namespace {

static_assert(sizeof(int) == 4, "stored ints are 32-bit");

// Not owned: whoever calls SetMain keeps the store alive, and the destructor clears the pointer if
// it still names that store.
KeyValueStore* gMain = nullptr;

constexpr int kFormatVersion = 1;
constexpr std::size_t kMaxShown = 120;  // longest key or value quoted in a message

// For messages: valid UTF-8, quoted as JSON, shortened.
std::string Quote(std::string_view text) {
    // The cut counts bytes and can split a character; ToValidUtf8 runs after it so that dump()
    // gets valid text.
    std::string shown = ToValidUtf8(text.substr(0, kMaxShown));
    std::string quoted = Json(shown).dump();
    if (text.size() > kMaxShown) quoted += "...";
    return quoted;
}

std::string Shorten(std::string text) {
    text = ToValidUtf8(text);
    if (text.size() > 2 * kMaxShown) {
        text.resize(2 * kMaxShown);
        // The resize may have split a character again, hence the second repair.
        text = ToValidUtf8(text) + "...";
    }
    return text;
}

// A key as the store holds it: itself when it is valid UTF-8, else its repaired form in `scratch`.
std::string_view StoredKey(std::string_view key, std::string& scratch, bool* repaired = nullptr) {
    // The result points into `key` or into `scratch`, so both must outlive it. Two ill-formed keys
    // with the same repaired form share one entry.
    const bool valid = IsValidUtf8(key);
    if (repaired != nullptr) *repaired = !valid;
    if (valid) return key;
    scratch = ToValidUtf8(key);
    return scratch;
}

void AppendInt(std::string& out, int value) {
    // The longest int, -2147483648, takes 11 characters, so to_chars cannot run out of room and
    // its error code needs no check.
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

void WarnRepairedKey(std::string_view key) {
    Log::Warning("key-value store: key " + Quote(key) +
                 " is not valid UTF-8; its ill-formed bytes were replaced by U+FFFD");
}

}  // namespace

const char* LoadStatusName(LoadStatus status) {
    switch (status) {
        case LoadStatus::Loaded: return "loaded";
        case LoadStatus::NotFound: return "not_found";
        case LoadStatus::Unreadable: return "unreadable";
        case LoadStatus::Unavailable: return "unavailable";
    }
    return "unreadable";
}

// The persistence is used again by each Flush and Load, so it must outlive those calls.
KeyValueStore::KeyValueStore(StorePersistence& persistence) : persistence_(persistence) { Load(); }

// Does not flush: changes made since the last successful Flush are lost with the store.
KeyValueStore::~KeyValueStore() {
    if (gMain == this) gMain = nullptr;
}

KeyValueStore* KeyValueStore::Main() { return gMain; }

// Returns the previous store, so a caller can put it back later.
KeyValueStore* KeyValueStore::SetMain(KeyValueStore* store) { return std::exchange(gMain, store); }

// The pointer leads into entries_ and is good only until that entry is erased or the map is
// cleared or reloaded.
const StoreValue* KeyValueStore::Find(std::string_view key) const {
    std::string scratch;
    auto it = entries_.find(StoredKey(key, scratch));
    return it == entries_.end() ? nullptr : &it->second;
}

int KeyValueStore::GetInt(std::string_view key, int def) const {
    const StoreValue* value = Find(key);
    if (value == nullptr) return def;
    // No conversion between types: a key that holds a text gives `def`, even if the text is "5".
    const int* i = std::get_if<int>(value);
    return i != nullptr ? *i : def;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view def) const {
    const StoreValue* value = Find(key);
    if (value != nullptr) {
        if (const std::string* s = std::get_if<std::string>(value)) return *s;
    }
    return std::string(def);
}

bool KeyValueStore::HasKey(std::string_view key) const { return Find(key) != nullptr; }

void KeyValueStore::SetInt(std::string_view key, int value) {
    std::string scratch;
    bool repaired = false;
    const std::string_view k = StoredKey(key, scratch, &repaired);
    if (repaired) WarnRepairedKey(key);
    auto it = entries_.find(k);
    // `k` may point into `scratch`, so the map gets its own copy of the key. The empty value is a
    // placeholder that the next line fills.
    if (it == entries_.end()) it = entries_.emplace(std::string(k), StoreValue{}).first;
    // A key has one value of one type: setting an int drops a text stored under the same key.
    it->second = value;
    Notify("set_int", it->first, &it->second);
}

void KeyValueStore::SetString(std::string_view key, std::string_view value) {
    std::string scratch;
    bool repaired = false;
    const std::string_view k = StoredKey(key, scratch, &repaired);
    if (repaired) WarnRepairedKey(key);
    // Declared out here because `text` may point into it until the end of the method.
    std::string repairedText;
    std::string_view text = value;
    if (!IsValidUtf8(value)) {
        repairedText = ToValidUtf8(value);
        text = repairedText;
        Log::Warning("key-value store: the text for key " + Quote(k) +
                     " is not valid UTF-8; its ill-formed bytes were replaced by U+FFFD");
    }
    auto it = entries_.find(k);
    if (it == entries_.end()) {
        it = entries_.emplace(std::string(k), StoreValue(std::in_place_type<std::string>, text)).first;
    } else if (std::string* old = std::get_if<std::string>(&it->second)) {
        // Into the old text: its capacity is reused (assign copes with `value` pointing into it).
        old->assign(text);
    } else {
        // The key held an int until now; the text takes its place, and GetInt on it gives the
        // default from here on.
        it->second.emplace<std::string>(text);
    }
    Notify("set_text", it->first, &it->second);
}

void KeyValueStore::DeleteKey(std::string_view key) {
    std::string scratch;
    const std::string_view k = StoredKey(key, scratch);
    auto it = entries_.find(k);
    if (it != entries_.end()) entries_.erase(it);
    // Sent even when the key was not there, so the observer sees the request and not only real
    // removals.
    Notify("delete", k, nullptr);
}

void KeyValueStore::DeleteAll() {
    entries_.clear();
    Notify("delete_all", {}, nullptr);
}

bool KeyValueStore::Flush() {
    bool saved = false;
    try {
        // encoded_ is a member so that its capacity carries over from one flush to the next.
        EncodeInto(entries_, encoded_);
        saved = persistence_.Save(encoded_);
    } catch (const std::exception& e) {
        // An exception from encoding or from Save counts as a failed save, so the caller gets
        // false and the observer still hears of it.
        Log::Warning(std::string("key-value store: saving failed: ") + e.what());
        saved = false;
    }
    if (!saved) {
        Log::Warning("key-value store: flush failed; " + std::to_string(entries_.size()) +
                     " entries are kept in memory for the next flush");
    }
    Notify(saved ? "flush" : "flush_failed", {}, nullptr);
    return saved;
}

// Replaces everything in memory, unsaved changes included, and sends the observer nothing.
LoadStatus KeyValueStore::Load() {
    loadStatus_ = LoadFromPersistence();
    return loadStatus_;
}

LoadStatus KeyValueStore::LoadFromPersistence() {
    // Cleared before anything can fail, so each outcome but Loaded leaves the store empty and the
    // getters on their defaults.
    entries_.clear();
    LoadResult result;
    try {
        // The persistence may run this check on several copies, such as the current file and then
        // its backup, so each run decodes into a throwaway map. An empty result accepts the copy.
        result = persistence_.Load([](std::string_view bytes) {
            Entries scratch;
            return Decode(bytes, scratch);
        });
    } catch (const std::exception& e) {
        result = LoadResult::Failed(std::string("loading failed: ") + e.what());
    }
    switch (result.status) {
        case LoadStatus::NotFound:
            return LoadStatus::NotFound;
        case LoadStatus::Unreadable:
            Log::Warning("key-value store: the stored values cannot be used (" + result.problem +
                         "); starting from defaults");
            return LoadStatus::Unreadable;
        case LoadStatus::Unavailable:
            Log::Warning("key-value store: progress could not be read (" + result.problem +
                         "); it will not be overwritten, and this game starts from defaults");
            return LoadStatus::Unavailable;
        case LoadStatus::Loaded: {
            Entries loaded;
            // Decoded again because the check kept only its verdict; this also covers a
            // persistence that did not run the check.
            std::string problem = Decode(result.bytes, loaded);
            if (!problem.empty()) {
                Log::Warning("key-value store: the stored document " + problem +
                             "; starting from defaults");
                return LoadStatus::Unreadable;
            }
            entries_ = std::move(loaded);
            return LoadStatus::Loaded;
        }
    }
    return LoadStatus::Unreadable;
}

void KeyValueStore::Notify(std::string_view op, std::string_view key, const StoreValue* value) {
    if (observer_ != nullptr) observer_->OnStoreWrite(op, key, value);
}

std::string KeyValueStore::Encode(const Entries& entries) {
    std::string out;
    EncodeInto(entries, out);
    return out;
}

// Entries of both types share one map, so each section walks all of it and skips the other type.
// With only coins = 5 stored, "ints" holds "coins": 5, "texts" is {} and "version" is 1.
void KeyValueStore::EncodeInto(const Entries& entries, std::string& out) {
    // The layout is the JSON library's two-space pretty print (members in key order, "{}" for an
    // empty object, a final newline), so files written before and after read alike.
    out.clear();
    // Known in advance because an empty section is written as {} on one line, while a filled one
    // opens a line per member.
    bool anyInt = false, anyText = false;
    for (const auto& [key, value] : entries) (std::holds_alternative<int>(value) ? anyInt : anyText) = true;

    out += "{\n  \"ints\": ";
    if (!anyInt) {
        out += "{}";
    } else {
        out += '{';
        bool first = true;
        for (const auto& [key, value] : entries) {
            const int* i = std::get_if<int>(&value);
            if (i == nullptr) continue;
            // The comma goes before each member but the first: with entries being skipped, the
            // loop cannot tell which one is the last.
            out += first ? "\n    \"" : ",\n    \"";
            first = false;
            AppendJsonStringBody(out, key);
            out += "\": ";
            AppendInt(out, *i);
        }
        out += "\n  }";
    }
    out += ",\n  \"texts\": ";
    if (!anyText) {
        out += "{}";
    } else {
        out += '{';
        bool first = true;
        for (const auto& [key, value] : entries) {
            const std::string* text = std::get_if<std::string>(&value);
            if (text == nullptr) continue;
            out += first ? "\n    \"" : ",\n    \"";
            first = false;
            AppendJsonStringBody(out, key);
            out += "\": \"";
            AppendJsonStringBody(out, *text);
            out += '"';
        }
        out += "\n  }";
    }
    out += ",\n  \"version\": ";
    AppendInt(out, kFormatVersion);
    out += "\n}\n";
    // Leave room so that a document a few bytes longer next time (a counter gaining a digit)
    // does not have to grow the buffer.
    const std::size_t wanted = out.size() + out.size() / 4 + 64;
    // For a 1000-byte document `wanted` is 1000 + 250 + 64 = 1314 bytes.
    if (out.capacity() < wanted) out.reserve(wanted);
}

// Returns an empty string on success, else a phrase that completes "the stored document ...".
// `out` is cleared first and filled last, so it stays empty on failure. One bad member rejects the
// whole document; unknown top-level members are ignored, and the next Flush does not write them.
std::string KeyValueStore::Decode(std::string_view bytes, Entries& out) {
    out.clear();
    std::string error;
    const Json doc = Json::Parse(bytes, &error);
    if (doc.is_discarded()) return "is not valid JSON (" + Shorten(error) + ")";
    if (!doc.is_object()) return std::string("is not a JSON object (it is ") + doc.type_name() + ")";

    auto version = doc.find("version");
    if (version == doc.end()) return "has no \"version\"";
    if (!version->is_number_integer() || *version != kFormatVersion) {
        return "has an unsupported \"version\" " + Shorten(version->dump()) + " (expected 1)";
    }

    Entries entries;
    auto ints = doc.find("ints");
    // A missing "ints" or "texts" is accepted as empty; only one of the wrong type is an error.
    if (ints != doc.end()) {
        if (!ints->is_object()) return std::string("has \"ints\" that is not an object (it is ") + ints->type_name() + ")";
        for (auto it = ints->begin(); it != ints->end(); ++it) {
            const Json& v = it.value();
            bool ok = false;
            int value = 0;
            // Tested before is_number_integer, which is also true for unsigned numbers: read as
            // int64, 18446744073709551615 would turn into -1 and pass the range check.
            if (v.is_number_unsigned()) {
                const auto u = v.get<std::uint64_t>();
                // 2147483647 is accepted, 2147483648 is refused rather than wrapped.
                ok = u <= static_cast<std::uint64_t>(std::numeric_limits<int>::max());
                value = ok ? static_cast<int>(u) : 0;
            } else if (v.is_number_integer()) {
                const auto s = v.get<std::int64_t>();
                ok = s >= std::numeric_limits<int>::min() && s <= std::numeric_limits<int>::max();
                value = ok ? static_cast<int>(s) : 0;
            }
            if (!ok) {
                return "has ints[" + Quote(it.key()) + "] that is not a 32-bit integer (it is " +
                       (v.is_number_integer() ? std::string("out of range: ") + Shorten(v.dump())
                                              : std::string(v.type_name())) +
                       ")";
            }
            entries.emplace(it.key(), value);
        }
    }
    auto texts = doc.find("texts");
    if (texts != doc.end()) {
        if (!texts->is_object()) return std::string("has \"texts\" that is not an object (it is ") + texts->type_name() + ")";
        for (auto it = texts->begin(); it != texts->end(); ++it) {
            const Json& v = it.value();
            if (!v.is_string()) {
                return "has texts[" + Quote(it.key()) + "] that is not a string (it is " +
                       std::string(v.type_name()) + ")";
            }
            // emplace does not replace an existing key, so a failure here means that "ints"
            // already supplied it. The document is refused, since a key can hold only one value.
            if (!entries.emplace(it.key(), v.get<std::string>()).second) {
                return "has the key " + Quote(it.key()) + " both in \"ints\" and in \"texts\"";
            }
        }
    }
    out = std::move(entries);
    return {};
}

}  // namespace engine
