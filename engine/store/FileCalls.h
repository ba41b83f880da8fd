#pragma once
// The system calls of the file persistence (engine/store/FileStorePersistence.h), through one seam.
// Tests install a hook to make a chosen call fail as the system would (a full disk, an I/O error,
// a file that cannot be opened) or to stop the process at a chosen point of a save. Without a
// hook each function is the plain POSIX call.
//
// The hook runs on the thread that makes the call (the store's writer thread, see
// engine/store/StoreWriter.h); install it before any persistence is in use and remove it after.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace engine::filecalls {

enum class Op { Open, Read, Write, Fsync, Close, Rename, Link, Unlink, Mkdir, Stat, Rmdir };

const char* OpName(Op op);  // "open", "read", "write", "fsync", "close", "rename", ...

// Called before each call with the path it concerns (for calls on a descriptor, the path it was
// opened with). Returns 0 to let the call run, or an errno value: the call then fails with it
// without running.
using Hook = int (*)(Op op, const char* path, void* context);

// Installs `hook` (nullptr removes it) and returns the previous one.
Hook SetHook(Hook hook, void* context);

int Open(const char* path, int flags, mode_t mode = 0);
ssize_t Read(int fd, void* buffer, std::size_t size, const char* path);
ssize_t Write(int fd, const void* buffer, std::size_t size, const char* path);
int Fsync(int fd, const char* path);
int Close(int fd, const char* path);
int Rename(const char* from, const char* to);
int Link(const char* from, const char* to);
int Unlink(const char* path);
int Mkdir(const char* path, mode_t mode);
int Rmdir(const char* path);
int Fstat(int fd, struct stat* st, const char* path);
int Lstat(const char* path, struct stat* st);
int StatPath(const char* path, struct stat* st);

}  // namespace engine::filecalls
