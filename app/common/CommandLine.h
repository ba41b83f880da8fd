#pragma once
// Small pieces of command-line reading that the simulator and the desktop game share.
#include <cstdint>
#include <string>

namespace CLI {
class App;
}

namespace hop::app {

// Parses argv with `app`. --help prints the help and sets `helpShown` (true is returned); a bad
// option returns false with `error` saying why.
bool ParseOrHelp(CLI::App& app, int argc, char** argv, std::string& error, bool& helpShown);
// Numbers in options are read by platform/NumberText.h: the whole text, decimal, no spaces or '+'.
// "WxH", each side a whole number from `minSide` to 16384.
bool ParseSize(const std::string& text, int minSide, int& width, int& height);
// A whole number from 0 up (a random seed).
bool ParseSeed(const std::string& text, uint64_t& out);

}  // namespace hop::app
