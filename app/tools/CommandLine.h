#pragma once
// Small pieces of command-line reading that the simulator and the desktop game share.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/services/LocalAdService.h"
#include "engine/services/LocalGamesService.h"

namespace CLI {
class App;
}

namespace hop::app {

// Parses argv with `app`. --help prints the help and sets `helpShown` (true is returned); a bad
// option returns false with `error` saying why.
bool ParseOrHelp(CLI::App& app, int argc, char** argv, std::string& error, bool& helpShown);
// Numbers in options are read by engine/base/NumberText.h: the whole text, decimal, no spaces or '+'.
// "WxH", each side a whole number from `minSide` to 16384.
bool ParseSize(const std::string& text, int minSide, int& width, int& height);
// A whole number from 0 up (a random seed).
bool ParseSeed(const std::string& text, uint64_t& out);

struct Replay;
// Reads the recording of --replay: none of `decided` (the options the recording settles) may be
// given with it; a file that is not a whole replay is an error naming it.
bool LoadReplayOption(const CLI::App& app, const std::string& path, std::initializer_list<const char*> decided,
                      Replay& out, std::string& error);

// What the store holds before the scene loads and how the local services behave, the same in
// the simulator and the desktop game:
//   --pref KEY=INT, --pref-text KEY=TXT (repeatable)
//   --ads TEXT   init=ok|fail, fill=0..1, latency=S, retry=S, expiry=S, rewarded=watch|close|
//                fail_open, viewer=auto|person (engine/services/LocalAdService.h)
//   --games TEXT signin=ok|fail, latency=S (engine/services/LocalGamesService.h)
struct SetupOptions {
    std::vector<std::string> prefs, prefTexts;
    std::string ads, games;

    void AddTo(CLI::App& app);
    // Appends the stored values and applies the services' texts over what `adsOut` and
    // `gamesOut` hold (the host's defaults). False with `error` naming the option on a problem.
    bool Resolve(std::vector<std::pair<std::string, int>>& prefsOut,
                 std::vector<std::pair<std::string, std::string>>& textsOut, engine::LocalAdSettings& adsOut,
                 engine::LocalGamesSettings& gamesOut, std::string& error) const;
};

}  // namespace hop::app
