// Every number on a command line is read strictly: a text that is not exactly a number in range
// is refused with a message, never read as something near it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/sim/SimOptions.h"

namespace {

// Takes the arguments by value, since it puts a program name in front of them as a real command
// line has. The argv pointers lead into these strings, so they are collected only after the
// insertion, which may move the strings.
bool Parses(std::vector<std::string> args, std::string& error) {
    args.insert(args.begin(), "hopscale-sim");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    hop::sim::SimOptions options;
    bool help = false;
    return hop::sim::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options, error, help);
}

}  // namespace

TEST(CommandLineTest, NumbersAreTheWholeTextAndWithinRange) {
    const std::vector<std::vector<std::string>> refused = {
        {"--seed", " -1"}, {"--seed", "+5"}, {"--seed", "18446744073709551616"}, {"--seed", "7 "},
        {"--dt", " 0.1"}, {"--dt", "nan"}, {"--seconds", "1x"}, {"--seconds", "inf"}, {"--seconds", "0x10"},
        {"--screen", "+5x5"}, {"--screen", "5x 5"}, {"--screen", "5x5 "}, {"--screen", "99999x5"},
        {"--pref", "LIFE=+3"}, {"--pref", "LIFE=2147483648"}, {"--pref", "LIFE= 1"},
        {"--tap", " 1:left"}, {"--tap", "+1:left"}, {"--touch", "1:inf,2"}, {"--touch", "1:3, 4"},
        {"--ads", "fill= 0.5"}, {"--games", "latency=+1"},
        // An empty value is a bad value, never "not given".
        {"--seed", ""}, {"--dt", ""}, {"--seconds", ""}, {"--screen", ""}, {"--data-dir", ""}, {"--trace", ""},
        {"--stats", ""}, {"--record", ""}, {"--replay", ""}, {"--script", ""}, {"--ads", ""}, {"--bot-rate", ""},
        {"--seed="}, {"--seed", "--seconds", "2"}, {"--seed"},
        // A switch takes no value.
        {"--bot", "--bot-continue=3"}, {"--bot=1"},
    };
    for (const auto& args : refused) {
        std::string error;
        const std::string& option = args.back().find("--bot-continue") == 0 ? args.back() : args[0];
        const std::string name = option.substr(0, option.find('='));
        EXPECT_FALSE(Parses(args, error)) << args[0] << " '" << (args.size() > 1 ? args[1] : "") << "'";
        EXPECT_NE(error.find(name), std::string::npos) << "the message names the option: " << error;
    }
    const std::vector<std::vector<std::string>> accepted = {
        {"--seed", "18446744073709551615"}, {"--dt", "1"}, {"--seconds", "0"}, {"--screen", "1x1"},
        {"--pref", "LIFE=-2147483648"}, {"--tap", "0.5:left"}, {"--touch", "1:-3,4.5"}, {"--ads", "fill=1"},
        {"--pref-text", "NAME="},
        // 10,000,000 frames once rounded as the run rounds them: the most a run may have.
        {"--dt", "0.0001", "--seconds", "1000.000049999"},
    };
    for (const auto& args : accepted) {
        std::string error;
        EXPECT_TRUE(Parses(args, error)) << args[0] << " '" << args[1] << "': " << error;
    }
    // Counted as the run counts them, and said so.
    std::string error;
    EXPECT_FALSE(Parses({"--dt", "0.0001", "--seconds", "1000.00005"}, error));
    EXPECT_NE(error.find("10000001 frames"), std::string::npos) << error;
}
