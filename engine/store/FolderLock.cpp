/*
 * Claims a folder by taking a non-blocking flock on a file inside it and keeping the descriptor
 * open, since closing it releases the lock. Acquire stores the descriptor only on success, so a
 * failed call leaves an earlier lock in place.
 */
#include "engine/store/FolderLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

FolderLock::Result FolderLock::Acquire(const std::filesystem::path& folder, std::string& problem) {
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) break;  // the open below says why
    }
    const std::string path = (folder / kFileName).string();
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    // A folder that cannot be written may still hold the lock file of an earlier game.
    if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        problem = path + " cannot be opened (" + std::strerror(errno) + ")";
        return Result::Unknown;
    }
    // flock belongs to the open file, not the process: a second Acquire on a folder this object
    // already holds gives Taken.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            problem = "another game is playing " + folder.string();
            return Result::Taken;
        }
        problem = path + " cannot be locked (" + std::strerror(error) + ")";
        return Result::Unknown;
    }
    // When changing folders, the old lock goes only now that the new one is held.
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    return Result::Held;
}

}  // namespace engine
