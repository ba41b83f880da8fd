#include "app/common/CommandLine.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>

namespace hop::app {

bool ParseOrHelp(CLI::App& app, int argc, char** argv, std::string& error, bool& helpShown) {
    helpShown = false;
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
    int w = 0, h = 0;
    char x = 0, extra = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || x != 'x' || w < minSide || h < minSide ||
        w > 16384 || h > 16384)
        return false;
    width = w;
    height = h;
    return true;
}

bool ParseSeed(const std::string& text, uint64_t& out) {
    if (text.empty() || text[0] == '-') return false;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (!end || *end != '\0') return false;
    out = v;
    return true;
}

}  // namespace hop::app
