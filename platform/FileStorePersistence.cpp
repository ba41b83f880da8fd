/*
 * Stores one document as a file with a backup beside it, through small POSIX helpers that report
 * failures in a `problem` text. Load runs the current file and then the backup through
 * TryCandidate, which reads, checks and, on rejection, tries to move the file aside. Save chains
 * EnsureDirectory, WriteDurably, KeepAsBackup, rename and SyncDirectory; the order matters, since
 * the old document is touched only once the new one is on disk. Both share currentUnusable_, which
 * Load recomputes and a successful rename in Save clears.
 */
#include "platform/FileStorePersistence.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Bounds the search for a free name in MoveAside, so a directory full of kept files ends in an
// error message.
constexpr int kMaxAsideIndex = 100000;

std::string ErrnoText(int error) { return std::strerror(error); }

void Warn(const std::string& text) { Log::Warning("key-value store: " + text); }

// Closes a descriptor at scope exit.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    // Closes now and reports the error of close(), which can carry a deferred write error.
    int Close() {
        const int rc = ::close(fd_);
        // Cleared even when close() fails, so the destructor does not close a number that may
        // already belong to another file.
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

enum class ReadOutcome { Missing, Read, Failed };

// Reads a whole regular file. Failed: `problem` says why ("cannot be read: ...").
ReadOutcome ReadWholeFile(const fs::path& path, std::string& bytes, std::string& problem) {
    // O_NONBLOCK: a FIFO or device in the file's place must not block the game.
    const int raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (raw < 0) {
        const int error = errno;
        // ENOTDIR means a parent in the path is not a directory, so the file cannot exist there;
        // both errors count as nothing stored and not as damage.
        if (error == ENOENT || error == ENOTDIR) return ReadOutcome::Missing;
        problem = "cannot be opened (" + ErrnoText(error) + ")";
        return ReadOutcome::Failed;
    }
    Fd fd(raw);
    struct stat st {};
    // Examines the open descriptor and not the path, so the type and size belong to the very file
    // that is read below.
    if (::fstat(fd.Get(), &st) != 0) {
        problem = "cannot be examined (" + ErrnoText(errno) + ")";
        return ReadOutcome::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        problem = "is not a regular file";
        return ReadOutcome::Failed;
    }
    if (static_cast<unsigned long long>(st.st_size) > FileStorePersistence::kMaxDocumentSize) {
        problem = "is too large (" + std::to_string(st.st_size) + " bytes)";
        return ReadOutcome::Failed;
    }
    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            problem = "cannot be read (" + ErrnoText(errno) + ")";
            return ReadOutcome::Failed;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        // Checked again while reading, because the file can grow after fstat reported its size.
        if (bytes.size() > FileStorePersistence::kMaxDocumentSize) {
            problem = "is too large (more than " + std::to_string(FileStorePersistence::kMaxDocumentSize) + " bytes)";
            return ReadOutcome::Failed;
        }
    }
    return ReadOutcome::Read;
}

// Leans towards "taken": lstat also finds a dangling symbolic link, and an error other than ENOENT
// counts as existing, so MoveAside does not rename onto a name it could not examine.
bool PathExists(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// Moves `path` to "<path>.corrupt-<n>" with the first free n, never replacing an existing file.
// Returns the new path, or nothing (with `problem`) when it could not be moved.
std::optional<fs::path> MoveAside(const fs::path& path, std::string& problem) {
    // With .corrupt-1 and .corrupt-2 present, link fails twice with EEXIST and the file ends up as
    // .corrupt-3.
    for (int n = 1; n <= kMaxAsideIndex; ++n) {
        fs::path target = path;
        target += ".corrupt-" + std::to_string(n);
        // link() refuses an existing target in a single step, whereas rename() would silently
        // replace it; that is why it is tried first.
        if (::link(path.c_str(), target.c_str()) == 0) {
            if (::unlink(path.c_str()) != 0) {
                problem = "a copy was kept as " + target.string() + " but the file cannot be removed (" +
                          ErrnoText(errno) + ")";
                // The file now has both names. Returning nothing tells the caller that the
                // original path is still occupied by the unusable document.
                return std::nullopt;
            }
            return target;
        }
        if (errno == EEXIST) continue;
        // No hard link possible (a directory, or a file system without links): rename, after
        // making sure the name is free.
        if (PathExists(target)) continue;
        if (::rename(path.c_str(), target.c_str()) == 0) return target;
        problem = "cannot be moved aside (" + ErrnoText(errno) + ")";
        return std::nullopt;
    }
    problem = "cannot be moved aside (every name up to .corrupt-" + std::to_string(kMaxAsideIndex) + " is taken)";
    return std::nullopt;
}

enum class CandidateOutcome { Missing, Accepted, Rejected };

// Reads one copy and checks it. A copy that cannot be used is reported and moved aside;
// `movedAside` tells whether that worked. `problem` names the file and the problem.
CandidateOutcome TryCandidate(const fs::path& path, const StoreDocumentCheck& check, std::string& bytes,
                              std::string& problem, bool& movedAside) {
    movedAside = false;
    std::string why;
    switch (ReadWholeFile(path, bytes, why)) {
        case ReadOutcome::Missing: return CandidateOutcome::Missing;
        case ReadOutcome::Read:
            // The check returns the reason for a rejection, and an empty text accepts. Without a
            // check, whatever could be read is accepted.
            if (check) why = check(bytes);
            if (why.empty()) return CandidateOutcome::Accepted;
            break;
        case ReadOutcome::Failed: break;
    }
    // Drops rejected or partly read content so that it cannot reach the caller as a document.
    bytes.clear();
    problem = path.string() + " " + why;
    std::string moveProblem;
    if (std::optional<fs::path> aside = MoveAside(path, moveProblem)) {
        movedAside = true;
        Warn(problem + "; the file was kept aside as " + aside->string());
    } else {
        Warn(problem + "; " + moveProblem);
    }
    return CandidateOutcome::Rejected;
}

// Creates `dir` and its missing parents with mode 0700.
bool EnsureDirectory(const fs::path& dir, std::string& problem) {
    struct stat st {};
    // stat follows symbolic links, so a link to a directory is accepted as the directory.
    if (::stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        problem = "the directory " + dir.string() + " is not a directory";
        return false;
    }
    if (errno != ENOENT) {
        problem = "the directory " + dir.string() + " cannot be examined (" + ErrnoText(errno) + ")";
        return false;
    }
    const fs::path parent = dir.parent_path();
    // Parents come first: for a/b/c with only a present, the recursion makes a/b and then a/b/c.
    // It stops at an existing level, at an empty parent (a relative path's first part) or at the
    // root, which is its own parent.
    if (!parent.empty() && parent != dir && !EnsureDirectory(parent, problem)) return false;
    // EEXIST is tolerated because the directory may have appeared since the stat above; the second
    // stat then confirms that it really is a directory.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        problem = "the directory " + dir.string() + " cannot be created (" + ErrnoText(errno) + ")";
        return false;
    }
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        problem = "the directory " + dir.string() + " cannot be created";
        return false;
    }
    return true;
}

// Writes `bytes` to a new file at `path` (mode 0600) and fsyncs it.
bool WriteDurably(const std::string& path, std::string_view bytes, std::string& problem) {
    // O_TRUNC empties a temporary file left by a crash, and O_NOFOLLOW makes the open fail if the
    // name is a symbolic link, so nothing is written through it.
    const int raw = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (raw < 0) {
        problem = path + " cannot be created (" + ErrnoText(errno) + ")";
        return false;
    }
    Fd fd(raw);
    // The mode given to open() applies only when the file is created, so a leftover file needs its
    // mode set explicitly.
    if (::fchmod(fd.Get(), 0600) != 0) {
        problem = path + " cannot be made private (" + ErrnoText(errno) + ")";
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            problem = path + " cannot be written (" + ErrnoText(errno) + ")";
            return false;
        }
        // write() may take fewer bytes than asked. If 4096 of 10000 are taken, the next round
        // starts at offset 4096 with 5904 left.
        done += static_cast<std::size_t>(n);
    }
    // Must succeed before Save renames the file: otherwise a crash could leave the final name on
    // content that never reached the disk.
    if (::fsync(fd.Get()) != 0) {
        problem = path + " cannot be synced (" + ErrnoText(errno) + ")";
        return false;
    }
    if (fd.Close() != 0) {
        problem = path + " cannot be closed (" + ErrnoText(errno) + ")";
        return false;
    }
    return true;
}

// Renames and links change the directory and not the file, so the directory needs its own fsync to
// make them last.
bool SyncDirectory(const fs::path& dir, std::string& problem) {
    const int raw = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (raw < 0) {
        problem = "the directory " + dir.string() + " cannot be opened to sync it (" + ErrnoText(errno) + ")";
        return false;
    }
    Fd fd(raw);
    // EINVAL and ENOTSUP mean the file system cannot sync a directory; that counts as success,
    // since there is nothing more to do.
    if (::fsync(fd.Get()) != 0 && errno != EINVAL && errno != ENOTSUP) {
        problem = "the directory " + dir.string() + " cannot be synced (" + ErrnoText(errno) + ")";
        return false;
    }
    return true;
}

// lstat does not follow links, so a symbolic link in the current file's place is not turned into
// the backup.
bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Makes the current file the backup. Prefers a hard link (the current file stays in place, so
// there is no moment without it); falls back to a rename where links are not supported.
bool KeepAsBackup(const std::string& current, const std::string& backup, std::string& problem) {
    // link() does not replace an existing name, so the old backup has to go first. ENOENT is
    // normal when there is no backup yet.
    if (::unlink(backup.c_str()) != 0 && errno != ENOENT) {
        problem = "the old backup " + backup + " cannot be removed (" + ErrnoText(errno) + ")";
        return false;
    }
    if (::link(current.c_str(), backup.c_str()) == 0) return true;
    // Saved because the rename below overwrites errno, and the final message reports both errors.
    const int linkError = errno;
    if (linkError == EEXIST) {
        problem = "the backup " + backup + " cannot be replaced";
        return false;
    }
    if (::rename(current.c_str(), backup.c_str()) == 0) return true;
    problem = current + " cannot be kept as " + backup + " (" + ErrnoText(linkError) +
              "; " + ErrnoText(errno) + ")";
    return false;
}

}  // namespace

// Members are initialised in the order they are declared, so directory_ and fileName_ must stay
// declared before the paths built from them.
FileStorePersistence::FileStorePersistence(std::filesystem::path directory, std::string fileName)
    : directory_(std::move(directory)),
      fileName_(std::move(fileName)),
      filePath_((directory_ / fileName_).string()),
      tempPath_((directory_ / (fileName_ + ".tmp")).string()),
      backupPath_((directory_ / (fileName_ + ".bak")).string()) {}

std::filesystem::path FileStorePersistence::FilePath() const { return filePath_; }
std::filesystem::path FileStorePersistence::BackupPath() const { return backupPath_; }
std::filesystem::path FileStorePersistence::TempPath() const { return tempPath_; }

LoadResult FileStorePersistence::Load(const StoreDocumentCheck& check) {
    try {
        currentUnusable_ = false;
        std::string bytes;
        std::string currentProblem;
        bool movedAside = false;
        const CandidateOutcome current = TryCandidate(FilePath(), check, bytes, currentProblem, movedAside);
        if (current == CandidateOutcome::Accepted) return LoadResult::Found(std::move(bytes));
        // A missing file or one that was moved aside leaves nothing at the path, so only a
        // rejected file still in place sets the flag.
        currentUnusable_ = current == CandidateOutcome::Rejected && !movedAside;

        std::string backupProblem;
        bool backupMoved = false;
        const CandidateOutcome backup = TryCandidate(BackupPath(), check, bytes, backupProblem, backupMoved);
        if (backup == CandidateOutcome::Accepted) {
            Warn((current == CandidateOutcome::Missing ? filePath_ + " is missing"
                                                       : filePath_ + " was unusable") +
                 "; the values were recovered from the backup " + backupPath_);
            return LoadResult::Found(std::move(bytes), /*recovered=*/true);
        }
        // Only when neither file exists is this a first start; if either was rejected, the result
        // is a failure that tells both stories.
        if (current == CandidateOutcome::Missing && backup == CandidateOutcome::Missing) {
            return LoadResult::Missing();
        }
        std::string problem = current == CandidateOutcome::Rejected ? currentProblem : filePath_ + " is missing";
        problem += backup == CandidateOutcome::Rejected ? "; the backup " + backupProblem : "; there is no backup";
        return LoadResult::Failed(std::move(problem));
    } catch (const std::exception& e) {
        return LoadResult::Failed(filePath_ + " cannot be loaded (" + e.what() + ")");
    }
}

bool FileStorePersistence::Save(std::string_view bytes) {
    // Allocates nothing when all goes well; only the messages of the failures build strings.
    try {
        std::string problem;
        if (bytes.size() > kMaxDocumentSize) {
            Warn("cannot save " + filePath_ + ": the document is too large (" + std::to_string(bytes.size()) +
                 " bytes)");
            return false;
        }
        if (!EnsureDirectory(directory_, problem)) {
            Warn("cannot save " + filePath_ + ": " + problem);
            return false;
        }
        if (!WriteDurably(tempPath_, bytes, problem)) {
            ::unlink(tempPath_.c_str());
            Warn("cannot save " + filePath_ + ": " + problem);
            return false;
        }
        // After a hard link both names share one file; the rename below repoints only filePath_,
        // so the backup keeps the old content. When the current file is missing, as after a
        // recovery from the backup, this step is skipped and the existing backup survives.
        if (!currentUnusable_ && IsRegularFile(filePath_) && !KeepAsBackup(filePath_, backupPath_, problem)) {
            // The new document is still saved; only the previous one is not kept.
            Warn("saving " + filePath_ + " without a backup: " + problem);
        }
        if (::rename(tempPath_.c_str(), filePath_.c_str()) != 0) {
            // Taken before unlink, which may change errno.
            const int error = errno;
            ::unlink(tempPath_.c_str());
            Warn("cannot save " + filePath_ + ": " + tempPath_ + " cannot be renamed (" + ErrnoText(error) + ")");
            return false;
        }
        // The rename has replaced whatever was at the path, so the next save may use this file as
        // its backup.
        currentUnusable_ = false;
        if (!SyncDirectory(directory_, problem)) {
            Warn("saved " + filePath_ + " but it may not be durable: " + problem);
            // False here means durability is unconfirmed; the new document is already in place.
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        Warn("cannot save " + filePath_ + " (" + e.what() + ")");
        return false;
    }
}

}  // namespace engine
