#pragma once
// One game plays a progress folder at a time. Two games saving into one folder would each save
// over the other's progress, so a game holds an exclusive lock on <folder>/game.lock for as long
// as it plays. The lock is the system's (flock): it goes with the process however the process
// ends, so a crash or a kill never leaves a folder locked.
#include <filesystem>
#include <string>

namespace engine {

class FolderLock {
public:
    enum class Result {
        Held,     // this game has the folder
        Taken,    // another game has it
        Unknown,  // no lock could be made (a read-only folder): nothing is known of other games
    };

    FolderLock() = default;
    ~FolderLock();  // lets the folder go
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Makes the folder if it is missing (each missing level 0700). Never blocks. `problem` says
    // why on Taken and Unknown.
    Result Acquire(const std::filesystem::path& folder, std::string& problem);
    bool held() const { return fd_ >= 0; }

    static constexpr const char* kFileName = "game.lock";

private:
    int fd_ = -1;
};

}  // namespace engine
