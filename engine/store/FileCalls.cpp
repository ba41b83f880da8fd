/*
 * Lets a hook veto POSIX file calls before they reach the system. Each wrapper asks Refused first,
 * and a refusal looks like a real failure to the caller: the result is -1 and errno holds the
 * hook's error. Close differs, because it acts on the descriptor even when refused. The hook and
 * its context are separate atomics, so SetHook belongs at a moment when no wrapper is running.
 */
#include "engine/store/FileCalls.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace engine::filecalls {
namespace {

std::atomic<Hook> gHook{nullptr};
std::atomic<void*> gContext{nullptr};

// True when the hook refuses the call; errno is then set to its error.
bool Refused(Op op, const char* path) {
    // Acquire pairs with the exchange in SetHook: a thread that sees the new hook also sees the
    // context stored before it.
    const Hook hook = gHook.load(std::memory_order_acquire);
    if (hook == nullptr) return false;
    const int error = hook(op, path, gContext.load(std::memory_order_acquire));
    if (error == 0) return false;
    errno = error;
    return true;
}

}  // namespace

const char* OpName(Op op) {
    switch (op) {
        case Op::Open: return "open";
        case Op::Read: return "read";
        case Op::Write: return "write";
        case Op::Fsync: return "fsync";
        case Op::Close: return "close";
        case Op::Rename: return "rename";
        case Op::Link: return "link";
        case Op::Unlink: return "unlink";
        case Op::Mkdir: return "mkdir";
        case Op::Stat: return "stat";
        case Op::Rmdir: return "rmdir";
    }
    return "open";
}

// The previous context is not returned, so a caller that puts the old hook back must supply its
// context too.
Hook SetHook(Hook hook, void* context) {
    gContext.store(context, std::memory_order_release);
    return gHook.exchange(hook, std::memory_order_acq_rel);
}

int Open(const char* path, int flags, mode_t mode) {
    return Refused(Op::Open, path) ? -1 : ::open(path, flags, mode);
}
ssize_t Read(int fd, void* buffer, std::size_t size, const char* path) {
    return Refused(Op::Read, path) ? -1 : ::read(fd, buffer, size);
}
ssize_t Write(int fd, const void* buffer, std::size_t size, const char* path) {
    return Refused(Op::Write, path) ? -1 : ::write(fd, buffer, size);
}
int Fsync(int fd, const char* path) { return Refused(Op::Fsync, path) ? -1 : ::fsync(fd); }
int Close(int fd, const char* path) {
    // A refused close still releases the descriptor: only its result is the injected error.
    if (Refused(Op::Close, path)) {
        // The real close may change errno, so the hook's error is kept across it.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return ::close(fd);
}
// The hook sees only the destination: renaming a.tmp to a is reported as Rename on a.
int Rename(const char* from, const char* to) { return Refused(Op::Rename, to) ? -1 : ::rename(from, to); }
int Link(const char* from, const char* to) { return Refused(Op::Link, to) ? -1 : ::link(from, to); }
int Unlink(const char* path) { return Refused(Op::Unlink, path) ? -1 : ::unlink(path); }
int Mkdir(const char* path, mode_t mode) { return Refused(Op::Mkdir, path) ? -1 : ::mkdir(path, mode); }
int Rmdir(const char* path) { return Refused(Op::Rmdir, path) ? -1 : ::rmdir(path); }
// Fstat, Lstat and StatPath all report Op::Stat, so the operation alone does not tell a hook which
// one ran.
int Fstat(int fd, struct stat* st, const char* path) { return Refused(Op::Stat, path) ? -1 : ::fstat(fd, st); }
int Lstat(const char* path, struct stat* st) { return Refused(Op::Stat, path) ? -1 : ::lstat(path, st); }
int StatPath(const char* path, struct stat* st) { return Refused(Op::Stat, path) ? -1 : ::stat(path, st); }

}  // namespace engine::filecalls
