#pragma once
// Key-value store persistence in a directory of the device (desktop, headless, simulator). The
// application chooses the directory (for instance a per-user data directory, or the simulator's
// output directory); the store's keys never become part of a path.
//
// Files in the directory (names for the default file name "prefs.json"):
//   prefs.json              the current document (format: engine/store/KeyValueStore.h, a JSON object
//                           {"version":1,"ints":{...},"texts":{...}})
//   prefs.json.bak          the document before the last save (hard link, or rename where the file
//                           system has no hard links)
//   prefs.json.tmp          a save in progress; left over only by a crash, and ignored then
//   prefs.json.corrupt-<n>  an unusable current document, kept aside (n = 1, 2, ... up to
//                           kMaxAsideNames: never overwritten, never deleted by the engine)
//   prefs.json.bak.corrupt-<n>  an unusable backup, kept aside the same way
// The directory is created with mode 0700 (each missing level) and files with mode 0600.
//
// Save (atomic and durable): remove whatever is at prefs.json.tmp (never opening it), create it
// exclusively (0600, links not followed), write and fsync it; make the current prefs.json the new
// prefs.json.bak; rename prefs.json.tmp over prefs.json; fsync the directory. A crash at any point
// leaves either the previous document or the new one readable (as prefs.json, or as the backup).
// A directory that cannot be created or written, or a full disk, makes Save() return false with a
// warning; the previous document is then untouched.
//
// Load: read prefs.json and pass it to the store's check.
// - Content that was read and rejected (garbage, truncated JSON, wrong types, not an object,
//   another version, too large, a folder or special file in its place) is damage: a warning names
//   the file and the problem, it is moved aside (prefs.json.corrupt-<n>), and prefs.json.bak is
//   tried the same way (also when prefs.json is missing but a backup exists).
// - A file that is missing, or behind a folder that does not exist, is not damage.
// - A file that cannot be read now (an I/O error, no access to it or to its folder, no descriptors
//   left, a path too long) is not damage either: it is left where it is, the result is
//   Unavailable, and every Save() until the next Load() is refused with a warning, so progress
//   that may be intact is never overwritten by a game played on defaults.
// - A damaged copy that cannot be moved aside (every aside name taken, no right to rename) is
//   never overwritten either: the backup is still tried, and every Save() until the next Load()
//   is refused the same way (SavesFailing() says so from the load on).
// A folder left at prefs.json.tmp is removed when it is empty; one that is not makes saves fail.
// With no usable copy the result is Unreadable (something damaged was there) or NotFound (nothing
// was). Never throws. Warnings begin with the owner's name ("key-value store", "games service").
//
// POSIX file calls (Linux, emscripten's file system) through platform/FileCalls.h. One instance
// per file, used from one thread at a time.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/store/StorePersistence.h"

namespace engine {

class FileStorePersistence final : public StorePersistence {
public:
    // A stored document larger than this is refused on save and treated as unreadable on load.
    static constexpr std::size_t kMaxDocumentSize = 64u * 1024u * 1024u;
    // Names tried when moving a damaged copy aside (.corrupt-1 to .corrupt-100).
    static constexpr int kMaxAsideNames = 100;

    explicit FileStorePersistence(std::filesystem::path directory, std::string fileName = "prefs.json",
                                  std::string owner = "key-value store");

    LoadResult Load(const StoreDocumentCheck& check) override;
    bool Save(std::string_view bytes) override;
    bool SavesFailing() const override { return failing_ || !heldBack_.empty(); }

    const std::filesystem::path& Directory() const { return directory_; }
    std::filesystem::path FilePath() const;    // <directory>/prefs.json
    std::filesystem::path BackupPath() const;  // <directory>/prefs.json.bak
    std::filesystem::path TempPath() const;    // <directory>/prefs.json.tmp

private:
    enum class Candidate { Missing, Accepted, Rejected, Unreachable };
    // Reads one copy and checks it. A rejected copy is reported and moved aside (`movedAside`
    // tells whether that worked); an unreachable one is left alone. `problem` names the file.
    Candidate TryCandidate(const std::string& path, const StoreDocumentCheck& check, std::string& bytes,
                           std::string& problem, bool& movedAside) const;
    void Warn(const std::string& text) const;

    std::filesystem::path directory_;
    std::string fileName_;
    std::string owner_;
    // The three paths, made once: a save builds no path (it runs on every pickup).
    std::string filePath_;
    std::string tempPath_;
    std::string backupPath_;
    // The current file was found unusable but could not be moved aside: the next save must not
    // turn it into the backup (that would replace a good backup with a bad document).
    bool currentUnusable_ = false;
    // Why saves are refused until the next load: a copy that may be good could not be read, or a
    // damaged one could not be kept aside (a save would replace it).
    std::string heldBack_;
    bool failing_ = false;  // the last save failed
};

}  // namespace engine
