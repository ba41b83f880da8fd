/*
 * Reads a command line in two passes: CheckValues walks argv against the options registered in the
 * app, and CLI11 then does the actual parse. A host registers its options first
 * (SetupOptions::AddTo adds the shared ones), calls ParseOrHelp, and then turns the stored texts
 * into values with Resolve, ParseSize, ParseSeed and LoadReplayOption. Problems come back as false
 * with a message in `error`, except from ParseSize and ParseSeed, which leave the wording to the
 * caller.
 */
#include "app/tools/CommandLine.h"

#include <CLI/CLI.hpp>
#include <climits>
#include <cstdio>
#include <limits>

#include "app/tools/Replay.h"
#include "engine/base/NumberText.h"

namespace hop::app {

namespace {

// What an option takes, from the first words of its help.
std::string Takes(const CLI::Option& option) {
    // A help such as "TEXT: the ad service" has neither '(' nor ';', so the whole text is kept;
    // "FILE (a; b)" is cut to "FILE ", whose trailing space CheckValues trims.
    const std::string& d = option.get_description();
    return d.substr(0, d.find_first_of("(;"));
}

// CLI11 lets a switch take "=value" and reads an empty text as no value at all: both would be
// taken silently, so they are refused here with the option named, as is a value that is missing.
bool CheckValues(const CLI::App& app, int argc, char** argv, std::string& error) {
    // Looks up only the part before '=': "--ads=fill=1" finds "--ads". Null means the text is not
    // a registered long option, and judging it is left to CLI11.
    auto known = [&app](std::string_view arg) -> const CLI::Option* {
        if (arg.substr(0, 2) != "--") return nullptr;
        return app.get_option_no_throw(std::string(arg.substr(0, arg.find('='))));
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break;
        const CLI::Option* option = known(arg);
        if (!option) continue;
        const std::string name(arg.substr(0, arg.find('=')));
        const bool hasEquals = arg.find('=') != std::string_view::npos;
        // An option that expects at most zero items is a switch.
        if (option->get_items_expected_max() == 0) {
            if (hasEquals) {
                error = name + " is a switch and takes no value";
                return false;
            }
            continue;
        }
        std::string_view value;
        if (hasEquals) {
            // The first '=' alone divides name from value, so "--ads=init=ok" has the value
            // "init=ok". Without one, the next argument is the value unless it names a known
            // option: in "--pref --ads x", --pref is left empty and refused. The ++i keeps a value
            // from being examined as an option itself.
            value = arg.substr(arg.find('=') + 1);
        } else if (i + 1 < argc && !known(argv[i + 1])) {
            value = argv[++i];
        }
        if (value.empty()) {
            error = name + " needs a value: " + Takes(*option);
            while (!error.empty() && error.back() == ' ') error.pop_back();
            return false;
        }
    }
    return true;
}

}  // namespace

bool ParseOrHelp(CLI::App& app, int argc, char** argv, std::string& error, bool& helpShown) {
    helpShown = false;
    if (!CheckValues(app, argc, argv, error)) return false;
    // CallForHelp derives from ParseError in CLI11, so its handler must stay first, or --help
    // would be reported as an error.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::printf("%s", app.help().c_str());
        helpShown = true;
    } catch (const CLI::ParseError& e) {
        error = e.what();
        return false;
    }
    return true;
}

bool ParseSize(const std::string& text, int minSide, int& width, int& height) {
    // "1280x720" splits into 1280 and 720; in "1280x720x2" the second part is "720x2", which is no
    // whole number. The outputs are set only once both sides are read, so a failure leaves the
    // caller's values as they were.
    const auto x = text.find('x');
    int64_t w = 0, h = 0;
    if (x == std::string::npos || !engine::ParseWholeNumber(std::string_view(text).substr(0, x), minSide, 16384, w) ||
        !engine::ParseWholeNumber(std::string_view(text).substr(x + 1), minSide, 16384, h))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool ParseSeed(const std::string& text, uint64_t& out) {
    return engine::ParseCount(text, std::numeric_limits<uint64_t>::max(), out);
}

void SetupOptions::AddTo(CLI::App& app) {
    app.add_option("--pref", prefs, "KEY=INT: store an integer before the scene loads")->take_all();
    app.add_option("--pref-text", prefTexts, "KEY=TXT: store a text before the scene loads")->take_all();
    app.add_option("--ads", ads, "TEXT: the ad service, e.g. init=ok,fill=1,latency=0.5,rewarded=watch");
    app.add_option("--games", games, "TEXT: the games service, e.g. signin=ok,latency=0.5");
}

bool SetupOptions::Resolve(std::vector<std::pair<std::string, int>>& prefsOut,
                           std::vector<std::pair<std::string, std::string>>& textsOut, engine::LocalAdSettings& adsOut,
                           engine::LocalGamesSettings& gamesOut, std::string& error) const {
    // Entries are appended as they are read, so after a failure the output lists may already hold
    // the earlier ones.
    for (const std::string& p : prefs) {
        auto eq = p.find('=');
        int64_t v = 0;
        // The key may not be empty. The 32-bit bounds make the cast to int below lossless.
        if (eq == std::string::npos || eq == 0 ||
            !engine::ParseWholeNumber(std::string_view(p).substr(eq + 1), INT32_MIN, INT32_MAX, v)) {
            error = "--pref '" + p + "' must look like KEY=INT";
            return false;
        }
        prefsOut.emplace_back(p.substr(0, eq), static_cast<int>(v));
    }
    for (const std::string& p : prefTexts) {
        auto eq = p.find('=');
        if (eq == std::string::npos || eq == 0) {
            error = "--pref-text '" + p + "' must look like KEY=TEXT";
            return false;
        }
        // "NAME=a=b" stores "a=b", and "NAME=" stores an empty text.
        textsOut.emplace_back(p.substr(0, eq), p.substr(eq + 1));
    }
    std::string why;
    if (!engine::LocalAdService::ParseSettings(ads, adsOut, why)) {
        error = "--ads '" + ads + "': " + why;
        return false;
    }
    if (!engine::LocalGamesService::ParseSettings(games, gamesOut, why)) {
        error = "--games '" + games + "': " + why;
        return false;
    }
    return true;
}

bool LoadReplayOption(const CLI::App& app, const std::string& path, std::initializer_list<const char*> decided,
                      Replay& out, std::string& error) {
    // CLI11's count() throws for a name that was never registered, so each entry of `decided` must
    // be an option of this app.
    for (const char* option : decided) {
        if (app.count(option) > 0) {
            error = std::string("--replay plays a recording as it was made: ") + option + " cannot be given with it";
            return false;
        }
    }
    return LoadReplay(path, out, error);
}

}  // namespace hop::app
