#pragma once
// Files named on a command line (--trace, --stats, --record, --replay, --script, --screenshot):
// only regular files are read or written, so a FIFO or a device given by mistake is refused at
// start instead of hanging the program, and a file is never read whole before its size is known.
//
// Outputs are created when missing and emptied when present; their mode is set whatever the
// umask: traces and recordings (which hold the store's contents) are the owner's only (0600),
// other outputs (statistics, screenshots) at most 0644. An existing file keeps no permission
// beyond those. Errors name the option: "--trace 'x' is not a regular file".
#include <cstddef>
#include <cstdio>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace hop::app {

enum class OutputAccess {
    Private,  // 0600
    Shared,   // 0644 at most
};

// An output opened at start and written during or at the end of the play.
class OutputFile {
public:
    OutputFile() : stream_(&buffer_) {}
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // "-" is standard output when `dashIsStdout`, else a file of that name.
    bool Open(const char* option, const std::string& path, OutputAccess access, bool dashIsStdout, std::string& error);
    bool isOpen() const { return file_ != nullptr; }
    std::FILE* file() { return file_; }
    std::ostream& stream() { return stream_; }
    // Flushes and closes (standard output is only flushed); false when anything failed to be written.
    bool Close();

private:
    struct Buffer : std::streambuf {
        std::FILE* file = nullptr;
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;
        int sync() override;
    };
    std::FILE* file_ = nullptr;
    bool stdout_ = false;
    Buffer buffer_;
    std::ostream stream_;
};

// Checks now an output written later (a screenshot at time T): there is nothing at `path` yet in
// a folder that exists, or a regular file.
bool CheckOutputPath(const char* option, const std::string& path, std::string& error);
// Writes `bytes` as an output, by the same rules as OutputFile.
bool WriteOutputFile(const char* option, const std::string& path, OutputAccess access, std::string_view bytes,
                     std::string& error);

// Reads an input: a regular file of at most `limit` bytes, its size checked before anything is read.
bool ReadInputFile(const char* option, const std::string& path, std::size_t limit, std::string& text, std::string& error);

}  // namespace hop::app
