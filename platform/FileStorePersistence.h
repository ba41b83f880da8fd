#pragma once
// Key-value store persistence in a directory of the device (desktop, headless, simulator). The
// application chooses the directory (for instance a per-user data directory, or the simulator's
// output directory); the store's keys never become part of a path.
//
// Files in the directory (names for the default file name "prefs.json"):
//   prefs.json              the current document (format: platform/KeyValueStore.h, a JSON object
//                           {"version":1,"ints":{...},"texts":{...}})
//   prefs.json.bak          the document before the last save (hard link, or rename where the file
//                           system has no hard links)
//   prefs.json.tmp          a save in progress; left over only by a crash, and ignored then
//   prefs.json.corrupt-<n>  an unusable current document, kept aside (n = 1, 2, ...: never
//                           overwritten, never deleted by the engine)
//   prefs.json.bak.corrupt-<n>  an unusable backup, kept aside the same way
// The directory is created with mode 0700 (each missing level) and files with mode 0600.
//
// Save (atomic and durable): write prefs.json.tmp and fsync it; make the current prefs.json the new
// prefs.json.bak; rename prefs.json.tmp over prefs.json; fsync the directory. A crash at any point
// leaves either the previous document or the new one readable (as prefs.json, or as the backup).
// A directory that cannot be created or written makes Save() return false with a warning.
//
// Load: read prefs.json and pass it to the store's check. If it cannot be read or is rejected
// (garbage, truncated JSON, wrong types, not an object, another version), log a warning naming the
// file and the problem, move it aside (prefs.json.corrupt-<n>), and try prefs.json.bak the same way
// (also when prefs.json is missing but a backup exists). With no usable copy the result is
// Unreadable (something was there) or NotFound (nothing was). Never throws.
//
// POSIX file calls (Linux, emscripten's file system). Single-threaded, one instance per directory.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/StorePersistence.h"

namespace engine {

class FileStorePersistence final : public StorePersistence {
public:
    // A stored document larger than this is refused on save and treated as unreadable on load.
    static constexpr std::size_t kMaxDocumentSize = 64u * 1024u * 1024u;

    explicit FileStorePersistence(std::filesystem::path directory, std::string fileName = "prefs.json");

    LoadResult Load(const StoreDocumentCheck& check) override;
    bool Save(std::string_view bytes) override;

    const std::filesystem::path& Directory() const { return directory_; }
    std::filesystem::path FilePath() const;    // <directory>/prefs.json
    std::filesystem::path BackupPath() const;  // <directory>/prefs.json.bak
    std::filesystem::path TempPath() const;    // <directory>/prefs.json.tmp

private:
    std::filesystem::path directory_;
    std::string fileName_;
    // The three paths, made once: a save builds no path (it runs on every pickup).
    std::string filePath_;
    std::string tempPath_;
    std::string backupPath_;
    // The current file was found unusable but could not be moved aside: the next save must not
    // turn it into the backup (that would replace a good backup with a bad document).
    bool currentUnusable_ = false;
};

}  // namespace engine
