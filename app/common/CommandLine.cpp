/*
 * Turns command-line text into checked values: CLI11 splits the arguments, the engine's number
 * parsers judge the numbers.
 */
#include "app/common/CommandLine.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <limits>

#include "platform/NumberText.h"

namespace hop::app {

bool ParseOrHelp(CLI::App& app, int argc, char** argv, std::string& error, bool& helpShown) {
    helpShown = false;
    try {
        // CLI11's help request is itself a ParseError, so its handler has to stand first, or
        // --help would end as a bad option.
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
    const auto x = text.find('x');
    int64_t w = 0, h = 0;
    // 540x960 splits at index 3. The npos test comes first, since x + 1 would wrap to 0.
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

}  // namespace hop::app
