#include "engine/store/FileStorePersistence.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "engine/base/Log.h"
#include "engine/store/FileCalls.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
namespace sys = filecalls;

std::string ErrnoText(int error) { return std::strerror(error); }

// Closes a descriptor at scope exit.
class Fd {
public:
    Fd(int fd, const char* path) : fd_(fd), path_(path) {}
    ~Fd() {
        if (fd_ >= 0) sys::Close(fd_, path_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    // Closes now and reports the error of close(), which can carry a deferred write error.
    int Close() {
        const int rc = sys::Close(fd_, path_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
    const char* path_;
};

// Missing: nothing there (or no such folder). Read: the bytes. Damaged: something is there whose
// content cannot be a document (not a regular file, too large). Unreachable: the file may well be
// good but could not be read now (an I/O error, no access, no descriptors left): it is not damage.
enum class ReadOutcome { Missing, Read, Damaged, Unreachable };

ReadOutcome ReadWholeFile(const std::string& path, std::string& bytes, std::string& problem) {
    // O_NONBLOCK: a FIFO or device in the file's place must not block the game.
    const int raw = sys::Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (raw < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return ReadOutcome::Missing;
        problem = "cannot be opened (" + ErrnoText(error) + ")";
        return ReadOutcome::Unreachable;
    }
    Fd fd(raw, path.c_str());
    struct stat st {};
    if (sys::Fstat(fd.Get(), &st, path.c_str()) != 0) {
        problem = "cannot be examined (" + ErrnoText(errno) + ")";
        return ReadOutcome::Unreachable;
    }
    if (!S_ISREG(st.st_mode)) {
        problem = "is not a regular file";
        return ReadOutcome::Damaged;
    }
    if (static_cast<unsigned long long>(st.st_size) > FileStorePersistence::kMaxDocumentSize) {
        problem = "is too large (" + std::to_string(st.st_size) + " bytes)";
        return ReadOutcome::Damaged;
    }
    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[16384];
    for (;;) {
        const ssize_t n = sys::Read(fd.Get(), buffer, sizeof buffer, path.c_str());
        if (n < 0) {
            if (errno == EINTR) continue;
            problem = "cannot be read (" + ErrnoText(errno) + ")";
            return ReadOutcome::Unreachable;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > FileStorePersistence::kMaxDocumentSize) {
            problem = "is too large (more than " + std::to_string(FileStorePersistence::kMaxDocumentSize) + " bytes)";
            return ReadOutcome::Damaged;
        }
    }
    return ReadOutcome::Read;
}

// Moves `path` to "<path>.corrupt-<n>" with the first free n up to kMaxAsideNames, never
// replacing an existing file. Returns the new path, or nothing (with `problem`).
std::optional<std::string> MoveAside(const std::string& path, std::string& problem) {
    for (int n = 1; n <= FileStorePersistence::kMaxAsideNames; ++n) {
        std::string target = path + ".corrupt-" + std::to_string(n);
        if (sys::Link(path.c_str(), target.c_str()) == 0) {
            if (sys::Unlink(path.c_str()) != 0) {
                problem = "a copy was kept as " + target + " but the file cannot be removed (" + ErrnoText(errno) + ")";
                return std::nullopt;
            }
            return target;
        }
        const int linkError = errno;
        if (linkError == EEXIST) continue;
        // No hard link possible (a directory, or a file system without links): rename, after
        // making sure the name is free. Any other answer than "no such file" ends the search.
        struct stat st {};
        if (sys::Lstat(target.c_str(), &st) == 0) continue;
        if (errno != ENOENT) {
            problem = "cannot be moved aside (" + ErrnoText(linkError) + ")";
            return std::nullopt;
        }
        if (sys::Rename(path.c_str(), target.c_str()) == 0) return target;
        problem = "cannot be moved aside (" + ErrnoText(errno) + ")";
        return std::nullopt;
    }
    problem = "cannot be moved aside (every name up to .corrupt-" +
              std::to_string(FileStorePersistence::kMaxAsideNames) + " is taken)";
    return std::nullopt;
}

// Creates `dir` and its missing parents with mode 0700.
bool EnsureDirectory(const fs::path& dir, std::string& problem) {
    struct stat st {};
    if (sys::StatPath(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        problem = "the directory " + dir.string() + " is not a directory";
        return false;
    }
    if (errno != ENOENT) {
        problem = "the directory " + dir.string() + " cannot be examined (" + ErrnoText(errno) + ")";
        return false;
    }
    const fs::path parent = dir.parent_path();
    if (!parent.empty() && parent != dir && !EnsureDirectory(parent, problem)) return false;
    if (sys::Mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        problem = "the directory " + dir.string() + " cannot be created (" + ErrnoText(errno) + ")";
        return false;
    }
    if (sys::StatPath(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        problem = "the directory " + dir.string() + " cannot be created";
        return false;
    }
    return true;
}

// Writes `bytes` to a new file at `path` (owner-only) and fsyncs it. Whatever was left at `path`
// (a crashed save, or a link or FIFO planted there) is removed first, never opened: the file is
// created exclusively and links are not followed, so a save cannot write through a link into
// another file, nor block on a special file.
bool WriteDurably(const std::string& path, std::string_view bytes, std::string& problem) {
    if (sys::Unlink(path.c_str()) != 0 && errno != ENOENT) {
        // A folder in the way (unlink says EISDIR, or EPERM on some systems) goes if it is empty.
        const int error = errno;
        if ((error != EISDIR && error != EPERM) || sys::Rmdir(path.c_str()) != 0) {
            problem = "the leftover " + path + " cannot be removed (" + ErrnoText(error == EISDIR || error == EPERM ? errno : error) + ")";
            return false;
        }
    }
    const int raw = sys::Open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (raw < 0) {
        problem = path + " cannot be created (" + ErrnoText(errno) + ")";
        return false;
    }
    Fd fd(raw, path.c_str());
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = sys::Write(fd.Get(), bytes.data() + done, bytes.size() - done, path.c_str());
        if (n < 0) {
            if (errno == EINTR) continue;
            problem = path + " cannot be written (" + ErrnoText(errno) + ")";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (sys::Fsync(fd.Get(), path.c_str()) != 0) {
        problem = path + " cannot be synced (" + ErrnoText(errno) + ")";
        return false;
    }
    if (fd.Close() != 0) {
        problem = path + " cannot be closed (" + ErrnoText(errno) + ")";
        return false;
    }
    return true;
}

bool SyncDirectory(const fs::path& dir, std::string& problem) {
    const int raw = sys::Open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (raw < 0) {
        problem = "the directory " + dir.string() + " cannot be opened to sync it (" + ErrnoText(errno) + ")";
        return false;
    }
    Fd fd(raw, dir.c_str());
    if (sys::Fsync(fd.Get(), dir.c_str()) != 0 && errno != EINVAL && errno != ENOTSUP) {
        problem = "the directory " + dir.string() + " cannot be synced (" + ErrnoText(errno) + ")";
        return false;
    }
    return true;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return sys::Lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Makes the current file the backup. Prefers a hard link (the current file stays in place, so
// there is no moment without it); falls back to a rename where links are not supported.
bool KeepAsBackup(const std::string& current, const std::string& backup, std::string& problem) {
    if (sys::Unlink(backup.c_str()) != 0 && errno != ENOENT) {
        problem = "the old backup " + backup + " cannot be removed (" + ErrnoText(errno) + ")";
        return false;
    }
    if (sys::Link(current.c_str(), backup.c_str()) == 0) return true;
    const int linkError = errno;
    if (linkError == EEXIST) {
        problem = "the backup " + backup + " cannot be replaced";
        return false;
    }
    if (sys::Rename(current.c_str(), backup.c_str()) == 0) return true;
    problem = current + " cannot be kept as " + backup + " (" + ErrnoText(linkError) + "; " + ErrnoText(errno) + ")";
    return false;
}

}  // namespace

FileStorePersistence::FileStorePersistence(std::filesystem::path directory, std::string fileName, std::string owner)
    : directory_(std::move(directory)),
      fileName_(std::move(fileName)),
      owner_(std::move(owner)),
      filePath_((directory_ / fileName_).string()),
      tempPath_((directory_ / (fileName_ + ".tmp")).string()),
      backupPath_((directory_ / (fileName_ + ".bak")).string()) {}

std::filesystem::path FileStorePersistence::FilePath() const { return filePath_; }
std::filesystem::path FileStorePersistence::BackupPath() const { return backupPath_; }
std::filesystem::path FileStorePersistence::TempPath() const { return tempPath_; }

void FileStorePersistence::Warn(const std::string& text) const { Log::Warning(owner_ + ": " + text); }

FileStorePersistence::Candidate FileStorePersistence::TryCandidate(const std::string& path, const StoreDocumentCheck& check,
                                                                   std::string& bytes, std::string& problem, bool& movedAside) const {
    movedAside = false;
    std::string why;
    switch (ReadWholeFile(path, bytes, why)) {
        case ReadOutcome::Missing: return Candidate::Missing;
        case ReadOutcome::Unreachable:
            bytes.clear();
            problem = path + " " + why;
            return Candidate::Unreachable;
        case ReadOutcome::Read:
            if (check) why = check(bytes);
            if (why.empty()) return Candidate::Accepted;
            break;
        case ReadOutcome::Damaged: break;
    }
    bytes.clear();
    problem = path + " " + why;
    std::string moveProblem;
    if (std::optional<std::string> aside = MoveAside(path, moveProblem)) {
        movedAside = true;
        Warn(problem + "; the file was kept aside as " + *aside);
    } else {
        Warn(problem + "; " + moveProblem);
    }
    return Candidate::Rejected;
}

LoadResult FileStorePersistence::Load(const StoreDocumentCheck& check) {
    try {
        currentUnusable_ = false;
        heldBack_.clear();
        std::string bytes;
        std::string currentProblem;
        bool movedAside = false;
        const Candidate current = TryCandidate(filePath_, check, bytes, currentProblem, movedAside);
        if (current == Candidate::Accepted) return LoadResult::Found(std::move(bytes));
        if (current == Candidate::Unreachable) {
            // Perhaps a passing fault: the file stays as it is, the backup is not touched, and no
            // save may replace either until the next load.
            heldBack_ = "the stored progress could not be read (" + currentProblem + ")";
            return LoadResult::Unavailable(std::move(currentProblem));
        }
        currentUnusable_ = current == Candidate::Rejected && !movedAside;
        // A save would replace what could not be kept: nothing is saved this session.
        if (currentUnusable_) heldBack_ = "the damaged " + filePath_ + " could not be kept aside";

        std::string backupProblem;
        bool backupMoved = false;
        const Candidate backup = TryCandidate(backupPath_, check, bytes, backupProblem, backupMoved);
        if (backup == Candidate::Accepted) {
            Warn((current == Candidate::Missing ? filePath_ + " is missing" : filePath_ + " was unusable") +
                 "; the values were recovered from the backup " + backupPath_);
            return LoadResult::Found(std::move(bytes), /*recovered=*/true);
        }
        if (backup == Candidate::Rejected && !backupMoved && heldBack_.empty())
            heldBack_ = "the damaged backup " + backupPath_ + " could not be kept aside";
        if (backup == Candidate::Unreachable) {
            heldBack_ = "the stored progress could not be read (" + backupProblem + ")";
            std::string problem = current == Candidate::Rejected ? currentProblem + "; the backup " : "the backup ";
            return LoadResult::Unavailable(problem + backupProblem);
        }
        if (current == Candidate::Missing && backup == Candidate::Missing) return LoadResult::Missing();
        std::string problem = current == Candidate::Rejected ? currentProblem : filePath_ + " is missing";
        problem += backup == Candidate::Rejected ? "; the backup " + backupProblem : "; there is no backup";
        return LoadResult::Failed(std::move(problem));
    } catch (const std::exception& e) {
        return LoadResult::Failed(filePath_ + " cannot be loaded (" + e.what() + ")");
    }
}

bool FileStorePersistence::Save(std::string_view bytes) {
    // Allocates nothing when all goes well; only the messages of the failures build strings.
    try {
        std::string problem;
        failing_ = true;
        if (!heldBack_.empty()) {
            Warn("not saving " + filePath_ + ": " + heldBack_ + ", and it is not overwritten");
            return false;
        }
        if (bytes.size() > kMaxDocumentSize) {
            Warn("cannot save " + filePath_ + ": the document is too large (" + std::to_string(bytes.size()) + " bytes)");
            return false;
        }
        if (!EnsureDirectory(directory_, problem)) {
            Warn("cannot save " + filePath_ + ": " + problem);
            return false;
        }
        if (!WriteDurably(tempPath_, bytes, problem)) {
            sys::Unlink(tempPath_.c_str());
            Warn("cannot save " + filePath_ + ": " + problem);
            return false;
        }
        if (!currentUnusable_ && IsRegularFile(filePath_) && !KeepAsBackup(filePath_, backupPath_, problem)) {
            // The new document is still saved; only the previous one is not kept.
            Warn("saving " + filePath_ + " without a backup: " + problem);
        }
        if (sys::Rename(tempPath_.c_str(), filePath_.c_str()) != 0) {
            const int error = errno;
            sys::Unlink(tempPath_.c_str());
            Warn("cannot save " + filePath_ + ": " + tempPath_ + " cannot be renamed (" + ErrnoText(error) + ")");
            return false;
        }
        currentUnusable_ = false;
        if (!SyncDirectory(directory_, problem)) {
            Warn("saved " + filePath_ + " but it may not be durable: " + problem);
            return false;
        }
        failing_ = false;
        return true;
    } catch (const std::exception& e) {
        Warn("cannot save " + filePath_ + " (" + e.what() + ")");
        return false;
    }
}

}  // namespace engine
