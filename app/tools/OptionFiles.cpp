/*
 * Opens, writes and reads the files named by command-line options, with messages that name the
 * option. OutputFile owns a C FILE from Open() to Close(), and its Buffer sends stream output into
 * that same FILE. CheckOutputPath only probes a path, while WriteOutputFile and ReadInputFile
 * handle whole contents in one call. Only regular files are accepted, apart from "-" for stdout
 * where the caller of Open() allows it.
 */
#include "app/tools/OptionFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hop::app {

namespace {

std::string Named(const char* option, const std::string& path) { return std::string(option) + " '" + path + "'"; }

mode_t ModeOf(OutputAccess access) { return access == OutputAccess::Private ? 0600 : 0644; }

// Opens `path` for writing without blocking on a FIFO; refuses anything but a regular file, empties
// it and sets its mode. -1 with `error` on a problem.
int OpenOutput(const char* option, const std::string& path, OutputAccess access, std::string& error) {
    struct stat st {};
    if (path.empty()) {
        error = std::string(option) + " needs a file name";
        return -1;
    }
    // Looks before opening, since opening a device or FIFO can have effects of its own. If stat
    // fails, as for a new file, the open below decides.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = Named(option, path) + " is not a regular file";
        return -1;
    }
    const mode_t mode = ModeOf(access);
    const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    bool created = true;
    // O_EXCL tells a new file from an existing one, which the mode set below depends on. There is
    // no O_TRUNC: the file is emptied only after fstat has shown that it is regular.
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = ::open(path.c_str(), flags);
    }
    if (fd < 0) {
        error = Named(option, path) + " cannot be written (" + std::strerror(errno) + ")";
        return -1;
    }
    // Checked again on what was opened: the name may have been replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = Named(option, path) + " is not a regular file";
        return -1;
    }
    // A new file gets exactly `mode`, whatever the umask. An existing one keeps only the bits it
    // shares with `mode`, so access is never widened: 0664 with 0644 becomes 0644, and 0600 stays
    // 0600.
    const int keep = ::fcntl(fd, F_GETFL);
    if (keep < 0 || ::fcntl(fd, F_SETFL, keep & ~O_NONBLOCK) != 0 || ::ftruncate(fd, 0) != 0 ||
        ::fchmod(fd, created ? mode : (st.st_mode & mode)) != 0) {
        // The message is built before close(), which may change errno.
        error = Named(option, path) + " cannot be written (" + std::strerror(errno) + ")";
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

OutputFile::~OutputFile() {
    // Closing here reports nothing; a caller that must know whether the data got out has to call
    // Close(). stdout is not ours to close.
    if (file_ && !stdout_) std::fclose(file_);
}

bool OutputFile::Open(const char* option, const std::string& path, OutputAccess access, bool dashIsStdout,
                      std::string& error) {
    if (dashIsStdout && path == "-") {
        file_ = stdout;
        stdout_ = true;
    } else {
        const int fd = OpenOutput(option, path, access, error);
        if (fd < 0) return false;
        file_ = ::fdopen(fd, "wb");
        if (!file_) {
            error = Named(option, path) + " cannot be written (" + std::strerror(errno) + ")";
            ::close(fd);
            return false;
        }
    }
    buffer_.file = file_;
    // A write with no file attached fails and marks the stream bad, so its state is cleared once
    // the file is in place.
    stream_.clear();
    return true;
}

bool OutputFile::Close() {
    if (!file_) return false;
    // Gathers failures of the stream and of the FILE. fclose runs even after a failure, and its
    // own result counts because it can still write out buffered bytes. A second call returns
    // false.
    bool ok = stream_.good() && std::fflush(file_) == 0 && !std::ferror(file_);
    if (!stdout_ && std::fclose(file_) != 0) ok = false;
    file_ = nullptr;
    buffer_.file = nullptr;
    return ok;
}

OutputFile::Buffer::int_type OutputFile::Buffer::overflow(int_type c) {
    // An eof argument carries no character to write, so it must be answered with something other
    // than eof, which would mean failure.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    return file && std::fputc(c, file) != EOF ? c : traits_type::eof();
}

std::streamsize OutputFile::Buffer::xsputn(const char* s, std::streamsize n) {
    // A count below `n` makes the stream set its bad state, which Close() then sees.
    return file ? static_cast<std::streamsize>(std::fwrite(s, 1, static_cast<std::size_t>(n), file)) : 0;
}

int OutputFile::Buffer::sync() { return file && std::fflush(file) == 0 ? 0 : -1; }

// Creates and opens nothing. The path can change after this answer, so OpenOutput makes its own
// checks.
bool CheckOutputPath(const char* option, const std::string& path, std::string& error) {
    if (path.empty()) {
        error = std::string(option) + " needs a file name";
        return false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            error = Named(option, path) + " is not a regular file";
            return false;
        }
        if (::access(path.c_str(), W_OK) != 0) {
            error = Named(option, path) + " cannot be written (" + std::strerror(errno) + ")";
            return false;
        }
        return true;
    }
    const auto slash = path.find_last_of('/');
    // "out.txt" gives ".", "/out.txt" gives "/", and "a/b.txt" gives "a".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    // Making a new entry in a folder takes both write and search permission on it.
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || ::access(folder.c_str(), W_OK | X_OK) != 0) {
        error = Named(option, path) + " cannot be written: its folder " + folder + " cannot be written to";
        return false;
    }
    return true;
}

bool WriteOutputFile(const char* option, const std::string& path, OutputAccess access, std::string_view bytes,
                     std::string& error) {
    OutputFile out;
    if (!out.Open(option, path, access, false, error)) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out.file()) == bytes.size();
    // Close() comes first so that it runs even after a short write. On failure, whatever was
    // written stays in the file.
    if (!out.Close() || !written) {
        error = Named(option, path) + " could not be written whole";
        return false;
    }
    return true;
}

bool ReadInputFile(const char* option, const std::string& path, std::size_t limit, std::string& text, std::string& error) {
    if (path.empty()) {
        error = std::string(option) + " needs a file name";
        return false;
    }
    // Non-blocking: a FIFO is seen for what it is before anything waits on it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = Named(option, path) + " cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = Named(option, path) + " is not a regular file";
        return false;
    }
    // Refuses by the measured size before allocating anything.
    if (static_cast<unsigned long long>(st.st_size) > limit) {
        ::close(fd);
        error = Named(option, path) + " is larger than " + std::to_string(limit) + " bytes";
        return false;
    }
    text.assign(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    bool failed = false;
    int readError = 0;
    while (!failed) {
        if (done == text.size()) {
            // The file grew since it was measured: one byte more is enough to know.
            if (text.size() > limit) break;
            // Grows to at most limit + 1. With a limit of 10000 and a file of 10000 bytes, the
            // buffer becomes 10001, the next read returns 0 and the text is accepted; if one more
            // byte had arrived, the buffer would be full above the limit and the file refused.
            text.resize(text.size() + 4096 > limit + 1 ? limit + 1 : text.size() + 4096);
        }
        const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        // A read interrupted by a signal is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failed = true;
            // Kept because close() may change errno before the message is built.
            readError = errno;
        } else if (n == 0) {
            break;
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    if (failed) {
        error = Named(option, path) + " cannot be read (" + std::strerror(readError) + ")";
        return false;
    }
    // Cuts off the unused zero bytes, whether from growing the buffer or from a file that shrank.
    text.resize(done);
    if (text.size() > limit) {
        error = Named(option, path) + " is larger than " + std::to_string(limit) + " bytes";
        return false;
    }
    return true;
}

}  // namespace hop::app
