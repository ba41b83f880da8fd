/*
 * Decides from the ticket, the player's ledger and the parsed replay whether a posted run is worth
 * playing again. The functions are pure: the caller passes the time and the rows, and gets nullopt
 * or the first refusal found. PostRun calls them in the order CheckTicketTime, CheckVersion,
 * LedgerFor, CheckReplay, with the parsing before the last two.
 */
#include "server/RunRules.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "engine/services/LocalAdService.h"
#include "engine/services/LocalGamesService.h"
#include "server/Periods.h"

namespace hop::server {

using nlohmann::json;

// The json object keeps its keys sorted, so equal entries give equal text whatever their order in
// the container.
std::string StoreJson(const engine::KeyValueStore::Entries& entries) {
    json o = json::object();
    for (const auto& [k, v] : entries) {
        if (auto* i = std::get_if<int>(&v)) o[k] = *i;
        else o[k] = std::get<std::string>(v);
    }
    return o.dump();
}

// Compares parsed values, so spacing and key order in the kept text do not matter. Text that
// cannot be parsed equals no store.
bool SameStore(const engine::KeyValueStore::Entries& entries, std::string_view text) {
    const json expected = json::parse(text, nullptr, false);
    return !expected.is_discarded() && json::parse(StoreJson(entries)) == expected;
}

std::optional<Refusal> CheckTicketTime(const TicketRow& t, int64_t nowMs, const RunLimits& limits) {
    if (nowMs > t.issuedMs + limits.lateWindowMs)
        return Refusal{"expired", "the run was posted more than " + std::to_string(limits.lateWindowMs / 3600000) +
                                      " hours after its ticket"};
    return std::nullopt;
}

// Without a newline the whole text is taken as the header. A header that is unreadable or lacks
// these fields passes here and is left to the parser's own error.
std::optional<Refusal> CheckVersion(std::string_view text) {
    const auto end = text.find('\n');
    const json header = json::parse(text.substr(0, end), nullptr, false);
    if (header.is_object() && header.contains("format") && header["format"] == "hopscale-replay" &&
        header.contains("version") && header["version"] != app::kReplayVersion)
        return Refusal{"bad_version", "the replay is of format version " + header["version"].dump() + ", not " +
                                          std::to_string(app::kReplayVersion)};
    return std::nullopt;
}

Ledger LedgerFor(const TicketRow& t, const PlayerRow& p) {
    if (t.board == "best") return {p.store, p.ledgerVersion};
    return {t.store, t.ledgerVersion};
}

std::optional<Refusal> CheckReplay(const app::Replay& r, const TicketRow& t, const Ledger& ledger, int64_t nowMs,
                                   const RunLimits& limits) {
    const auto& h = r.header;
    if (h.seed != t.seed) return Refusal{"wrong_seed", "the replay's seed is not the ticket's"};
    // An exact comparison of doubles: the step written in the replay must read back as the very
    // value of kRunDt.
    if (h.dt != kRunDt) return Refusal{"bad_settings", "the replay's frame step must be 1/60 s"};
    if (h.clock != FormatClock(t.issuedMs)) return Refusal{"bad_settings", "the replay's clock is not the ticket's"};
    if (h.width < limits.minSide || h.height < limits.minSide || h.width > limits.maxSide || h.height > limits.maxSide)
        return Refusal{"bad_settings", "the replay's screen size is out of range"};
    for (const auto& s : r.screens)
        if (s.width < limits.minSide || s.height < limits.minSide || s.width > limits.maxSide || s.height > limits.maxSide)
            return Refusal{"bad_settings", "a screen size of the replay is out of range"};
    engine::LocalAdSettings ads;
    std::string why;
    // Judges the parsed settings, not their text, so another spelling that also makes init fail is
    // accepted.
    if (!engine::LocalAdService::ParseSettings(h.ads, ads, why) || ads.initSucceeds)
        return Refusal{"bad_settings", std::string("a ranked run is played without ads (") + kRankedAds + ")"};
    engine::LocalGamesSettings games;
    if (!engine::LocalGamesService::ParseSettings(h.games, games, why))
        return Refusal{"bad_settings", "the replay's games settings cannot be read: " + why};
    if (!SameStore(h.store, ledger.store)) {
        // Needs both a ledger that moved on since the ticket and a replay matching the ticket's
        // copy. A daily ledger has the ticket's own version, so a daily run cannot be stale here.
        if (t.ledgerVersion < ledger.version && SameStore(h.store, t.store))
            return Refusal{"stale_store", "the progress this run started from was spent by another run since"};
        return Refusal{"forged_store", "the replay's store is not the progress the server knows"};
    }

    if (r.frames > limits.maxFrames) return Refusal{"too_long", "the run is longer than 30 minutes"};
    if (r.touches.size() > limits.maxTouchLines) return Refusal{"too_long", "the replay has too many touches"};
    if (r.screens.size() > limits.maxScreens) return Refusal{"too_long", "the replay changes its screen too often"};
    size_t inFrame = 0;
    for (size_t i = 0; i < r.touches.size(); ++i) {
        // Counts runs of neighbours with equal frames: frames 5, 5, 5, 6 count 1, 2, 3, 1.
        inFrame = i > 0 && r.touches[i].frame == r.touches[i - 1].frame ? inFrame + 1 : 1;
        if (inFrame > limits.maxTouchesPerFrame) return Refusal{"too_long", "the replay has too many touches in a frame"};
    }

    // The whole run fits between the ticket and the post. How long the ticket waited before its
    // run began cannot be known (the game keeps spares), so no later bound but the ticket's times.
    const double length = static_cast<double>(r.frames) * h.dt;
    const double elapsed = static_cast<double>(nowMs - t.issuedMs) / 1000.0;
    // 3600 frames last 60 s, so with 2 s of slack a post 57 s after the ticket is refused and one
    // after 59 s passes.
    if (elapsed < length - limits.earlySlackSeconds)
        return Refusal{"too_fast", "the run was posted sooner than it can have been played"};
    return std::nullopt;
}

}  // namespace hop::server
