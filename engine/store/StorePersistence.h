#pragma once
// The narrow interface between the key-value store (engine/store/KeyValueStore.h) and the place its
// bytes live. A backend implements it: a directory of files (engine/store/FileStorePersistence.h), the
// browser's storage, or memory for tests (engine/store/MemoryStorePersistence.h).
//
// The store owns the document format (what the bytes mean); a persistence owns where the bytes are
// kept, how a save is made atomic and durable, and what happens to a stored copy that cannot be
// used. So that a persistence can recover from a bad copy (keep it aside, fall back to a backup),
// the store hands Load() a check that says whether a candidate's bytes are a document it accepts.
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

enum class LoadStatus {
    Loaded,      // bytes were found and accepted by the check
    NotFound,    // nothing stored yet (first launch): not a problem, nothing is reported
    Unreadable,  // something is stored but no usable copy could be read: the store starts empty
    Unavailable, // something is stored but could not be read now (an I/O or access error): it is
                 // left in place, the store starts empty, and saves are refused so it is not
                 // overwritten
};

const char* LoadStatusName(LoadStatus status);  // "loaded", "not_found", "unreadable", "unavailable"

struct LoadResult {
    LoadStatus status = LoadStatus::NotFound;
    std::string bytes;    // Loaded: the accepted document
    std::string problem;  // Unreadable, Unavailable: what went wrong, for the log; empty otherwise
    bool recovered = false;  // Loaded: the bytes come from a fallback copy (backup), not the primary

    static LoadResult Found(std::string bytes, bool recovered = false) {
        LoadResult r;
        r.status = LoadStatus::Loaded;
        r.bytes = std::move(bytes);
        r.recovered = recovered;
        return r;
    }
    static LoadResult Missing() { return LoadResult{}; }
    static LoadResult Failed(std::string problem) {
        LoadResult r;
        r.status = LoadStatus::Unreadable;
        r.problem = std::move(problem);
        return r;
    }
    static LoadResult Unavailable(std::string problem) {
        LoadResult r;
        r.status = LoadStatus::Unavailable;
        r.problem = std::move(problem);
        return r;
    }
};

// Given a candidate's bytes, returns an empty string when the store accepts them as a document,
// otherwise a short description of the problem ("is not valid JSON: ...", "ints.best is not a
// 32-bit integer"). Pure: it has no effect on the store.
using StoreDocumentCheck = std::function<std::string(std::string_view bytes)>;

class StorePersistence {
public:
    virtual ~StorePersistence() = default;

    // Reads the stored document. A persistence that keeps several copies (current, backup) tries
    // them in order, passing each to `check` (which may be empty: then every readable copy is
    // accepted), and returns the first accepted one. Copies that cannot be read or are rejected
    // are reported (Log::Warning) and kept aside, never deleted. A copy that cannot be read now
    // (not damaged, only out of reach) gives Unavailable; Save() then refuses to replace it.
    // Never throws.
    virtual LoadResult Load(const StoreDocumentCheck& check) = 0;

    // Replaces the stored document with `bytes`, atomically and durably: after a crash at any
    // moment, a later Load() sees either the previous document or the new one. Returns false when
    // the bytes could not be stored (a persistence with something to say about why logs a warning);
    // the previous document is then intact. Never throws.
    virtual bool Save(std::string_view bytes) = 0;

    // Whether progress is not being saved now: from a save that failed (or was refused) until
    // one succeeds, and from a load after which every save will be refused. A persistence whose
    // saves finish later (a writer thread) answers for the latest one that has finished. The game
    // shows it on screen for as long as it lasts. Cheap: asked every frame.
    virtual bool SavesFailing() const { return false; }
};

}  // namespace engine
