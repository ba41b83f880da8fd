#pragma once
// What a posted run must be before it is played again: the checks on its ticket, its size and its
// replay's header, and the time between the ticket and the post. Each refusal has its reason
// code (server/README.md) and a message for the player.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/tools/Replay.h"
#include "server/Storage.h"

namespace hop::server {

struct Refusal {
    std::string reason, message;
};

struct RunLimits {
    uint64_t maxFrames = 108000;  // 30 minutes at 60 frames a second
    size_t maxTouchesPerFrame = 20;
    size_t maxTouchLines = 200000;
    size_t maxScreens = 64;
    int minSide = 240, maxSide = 8192;
    double earlySlackSeconds = 2;  // clocks and the first frame
    // A run posted after its ticket's expiry (from the game's outbox, played offline) is still
    // judged up to this long after the ticket's issue, and kept for the player's progress, but not
    // ranked: a late post could have been searched for offline.
    int64_t lateWindowMs = int64_t{7} * 24 * 3600 * 1000;
};

inline constexpr double kRunDt = 1.0 / 60.0;
inline constexpr int64_t kTicketLifeMs = 35 * 60 * 1000;
// The ad settings a ranked run is played with: no ad ever loads, so none buys anything.
inline constexpr const char* kRankedAds = "init=fail";

// The header's store as the JSON object the ticket keeps, and back.
std::string StoreJson(const engine::KeyValueStore::Entries& entries);
bool SameStore(const engine::KeyValueStore::Entries& entries, std::string_view json);

// The ticket's time: nullopt when the post may go on to the replay's checks (`expired` once the
// late window since its issue has passed).
std::optional<Refusal> CheckTicketTime(const TicketRow& ticket, int64_t nowMs, const RunLimits& limits = {});
// A run posted by its ticket's expiry is ranked; a later one only moves the player's progress.
inline bool RankedInTime(const TicketRow& ticket, int64_t nowMs) { return nowMs <= ticket.expiresMs; }
// A replay's text that is not of this format version (read from its first line), before parsing.
std::optional<Refusal> CheckVersion(std::string_view text);
// The progress a run must start from, as the server knows it when the run is judged.
struct Ledger {
    std::string store = "{}";
    int64_t version = 0;
};
// A best run's ledger is the player's at the post; a daily run's is its ticket's ({}).
Ledger LedgerFor(const TicketRow& ticket, const PlayerRow& player);

// The parsed replay against its ticket, the ledger, the limits and the time of the post. A header
// store that is not the ledger is `stale_store` when it is the ticket's older copy (spent by a
// run accepted since), `forged_store` otherwise.
std::optional<Refusal> CheckReplay(const app::Replay& replay, const TicketRow& ticket, const Ledger& ledger,
                                   int64_t nowMs, const RunLimits& limits = {});

}  // namespace hop::server
