#pragma once
// Real runs for the server's tests: the bot plays the game headless from a given start (seed,
// wall clock, store, ad settings) and the play is recorded in the game's replay format, exactly
// as the simulator's --record writes it.
#include <cstdint>
#include <string>

#include "app/tools/Bot.h"
#include "engine/store/KeyValueStore.h"

namespace hop::server::test {

struct RecordedRun {
    std::string replay;  // the file's text
    int points = 0;      // at the last frame
    bool gameOver = false;
    uint64_t frames = 0;
    // With `endAtRestart`: the store as the restart's reload found it.
    engine::KeyValueStore::Entries storeAtRestart;
};

struct RecordSetup {
    uint64_t seed = 1;
    std::string clock = "2026-01-01T12:00:00";
    engine::KeyValueStore::Entries store;
    std::string ads = "init=fail";
    app::BotSettings bot = [] {
        app::BotSettings b;
        b.rate = 2.5;
        b.restarts = 0;  // stop at the first restart: one run, ending at its game over
        return b;
    }();
    double maxSeconds = 600;
    double secondsAfterGameOver = 0.5;  // frames kept after the bot is done
    // Ends the recording with the frame whose end reloads the scene (the bot's restart, so set
    // bot.restarts to 1), as the game's client records a run; points and game over as it found them.
    bool endAtRestart = false;
    // When set, the player looks away (the app hidden) before this frame, which pauses the run,
    // and presses Resume `resumeAfter` seconds later; the bot taps on meanwhile.
    uint64_t lookAwayFrame = 0;
    double resumeAfter = 2;
};

RecordedRun RecordRun(const RecordSetup& setup);

}  // namespace hop::server::test
