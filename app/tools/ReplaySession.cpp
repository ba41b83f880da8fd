/*
 * Bounds replays that come from outside and turns a replay into the setup of a game session. The
 * checks run from the cheapest to the dearest: byte size, then content, then playing time. The
 * caller's replay is written only after all three pass, so a refusal leaves it as it was. The
 * setup is built from the header alone.
 */
#include "app/tools/ReplaySession.h"

#include <string>
#include <variant>

namespace hop::app {

bool ParseOutsideReplay(std::string_view bytes, std::string_view what, Replay& out, std::string& error) {
    if (bytes.size() > kMaxOutsideReplayBytes) {
        error = std::string(what) + " is " + std::to_string(bytes.size()) + " bytes, more than the " +
                std::to_string(kMaxOutsideReplayBytes) + " a run may take";
        return false;
    }
    ReplayParse parsed = ParseReplay(bytes);
    if (!parsed.replay) {
        error = std::string(what) + " is refused: " + parsed.error;
        return false;
    }
    if (!CheckOutsideReplayLength(*parsed.replay, what, error)) return false;
    out = std::move(*parsed.replay);
    return true;
}

bool CheckOutsideReplayLength(const Replay& replay, std::string_view what, std::string& error) {
    // Playing time is frames times the step: 120,000 frames at 1/60 s make 2000 s, over the 1800 s
    // that 30 minutes allow.
    const double seconds = static_cast<double>(replay.frames) * replay.header.dt;
    if (seconds <= kMaxOutsideReplayMinutes * 60) return true;
    error = std::string(what) + " runs " + std::to_string(static_cast<long long>(seconds)) + " s, longer than " +
            std::to_string(static_cast<int>(kMaxOutsideReplayMinutes)) + " minutes";
    return false;
}

SessionSetup ReplaySetup(const Replay& replay, engine::LogSink log) {
    const ReplayHeader& h = replay.header;
    SessionSetup setup;
    setup.seed = h.seed;
    setup.width = h.width;
    setup.height = h.height;
    // Integers and texts go to separate lists of the setup; whatever is not an int must be a
    // string, or std::get throws.
    for (const auto& [k, v] : h.store) {
        if (auto* i = std::get_if<int>(&v)) setup.prefs.emplace_back(k, *i);
        else setup.prefTexts.emplace_back(k, std::get<std::string>(v));
    }
    engine::LocalAdSettings ads;
    engine::LocalGamesSettings games;
    std::string why;  // checked when the replay was read
    engine::LocalAdService::ParseSettings(h.ads, ads, why);
    engine::LocalGamesService::ParseSettings(h.games, games, why);
    setup.ads = GameAdSettings(ads, h.seed);
    setup.games = games;
    setup.log = log ? std::move(log) : engine::LogSink([](engine::LogLevel, std::string_view) {});
    int64_t clock = 0;
    if (!ParseWallClock(h.clock, clock)) clock = 0;
    // The clock is captured by value because the hook runs after this function has returned.
    setup.beforeLoad = [clock](GameSession&) { UseSteppedWallClock(clock); };
    return setup;
}

}  // namespace hop::app
