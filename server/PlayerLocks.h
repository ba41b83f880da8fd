#pragma once
// One post at a time for each player in this process: a player's runs are judged one after
// another, each against the ledger the one before it left (the game posts its outbox in the
// order of its tickets, one run at a time). Across processes the ledger's version still keeps
// two runs from spending one progress (Storage::AcceptRuns).
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace hop::server {

class PlayerLocks {
    struct Entry {
        std::mutex mutex;
        int users = 0;
    };

public:
    class Hold {
    public:
        Hold(PlayerLocks& locks, int64_t player) : locks_(locks), player_(player) {
            {
                std::lock_guard lock(locks_.mutex_);
                entry_ = &locks_.entries_[player];  // elements keep their address
                ++entry_->users;
            }
            entry_->mutex.lock();
        }
        ~Hold() {
            entry_->mutex.unlock();
            std::lock_guard lock(locks_.mutex_);
            if (--entry_->users == 0) locks_.entries_.erase(player_);
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        PlayerLocks& locks_;
        int64_t player_;
        Entry* entry_ = nullptr;
    };

private:
    std::mutex mutex_;
    std::unordered_map<int64_t, Entry> entries_;
};

}  // namespace hop::server
