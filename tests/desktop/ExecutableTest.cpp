// The `hopscale` program as a player or a script runs it: its options, a short scripted run that
// writes a screenshot and a trace, and what it says when there is no display.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/desktop/Png.h"

namespace {

namespace fs = std::filesystem;

struct Result {
    int status = -1;
    std::string output;  // standard output and error together
};

// Runs the game with `env` (NAME=VALUE ...) in front and `args` after it.
Result RunGame(const std::string& env, const std::string& args) {
    const std::string command = "env " + env + " '" + HS_GAME_EXECUTABLE + "' " + args + " 2>&1";
    Result r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
    const int raw = pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

class ExecutableTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "hopscale-exe-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string dir_;
};

TEST_F(ExecutableTest, HelpListsTheOptionsAndBadOptionsAreRefused) {
    const Result help = RunGame("", "--help");
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--window", "--fullscreen", "--data-dir", "--seed", "--tap", "--click", "--script", "--trace",
                               "--screenshot", "--quit-at", "--pref", "--pref-text", "--ads", "--games", "--verbose"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
    struct Bad {
        const char* args;
        const char* says;
    };
    for (const Bad& bad : {Bad{"--window 12", "--window"}, Bad{"--seed -3", "--seed"}, Bad{"--screenshot nowhere", "--screenshot"},
                           Bad{"--tap 1:up", "--tap"}, Bad{"--quit-at soon", "--quit-at"}, Bad{"--frobnicate", "frobnicate"},
                           Bad{"--pref LIFE", "--pref"}, Bad{"--ads fill=2", "--ads"}, Bad{"--games signin=maybe", "--games"},
                           Bad{"--data-dir /dev/null", "/dev/null"}}) {
        const Result r = RunGame("", bad.args);
        EXPECT_EQ(r.status, 2) << bad.args;
        EXPECT_NE(r.output.find(bad.says), std::string::npos) << r.output;
    }
}

TEST_F(ExecutableTest, WithoutADisplayItSaysSoAndHowToPlayInTheBrowser) {
    // An X display that does not exist stands for a machine without one.
    const Result r = RunGame("-u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 DISPLAY=:97", "--data-dir '" + dir_ + "/data' --quit-at 1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("needs a display"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("browser"), std::string::npos) << r.output;
    // Nothing set at all: SDL's fallback to a driver that shows nothing is refused too.
    const Result none = RunGame("-u WAYLAND_DISPLAY -u DISPLAY -u SDL_VIDEODRIVER", "--data-dir '" + dir_ + "/data' --quit-at 1");
    EXPECT_EQ(none.status, 1) << none.output;
    EXPECT_NE(none.output.find("needs a display"), std::string::npos) << none.output;
}

TEST_F(ExecutableTest, AScriptedRunWritesItsScreenshotAndTraceAndQuits) {
    std::ofstream(dir_ + "/taps.jsonl") << "{\"t\": 1.0, \"tap\": \"left\"}\n{\"t\": 1.4, \"tap\": \"right\"}\n";
    const Result r = RunGame("SDL_VIDEODRIVER=offscreen SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy",
                             "--window 270x480 --seed 5 --data-dir '" + dir_ + "/data' --script '" + dir_ +
                                 "/taps.jsonl' --screenshot 1.8:'" + dir_ + "/shot.png' --trace '" + dir_ +
                                 "/trace.jsonl' --quit-at 2");
    ASSERT_EQ(r.status, 0) << r.output;
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    std::string error;
    ASSERT_TRUE(hop::app::ReadPng(dir_ + "/shot.png", w, h, pixels, error)) << error;
    EXPECT_EQ(w, 270);
    EXPECT_EQ(h, 480);
    std::ifstream trace(dir_ + "/trace.jsonl");
    std::string line, all;
    while (std::getline(trace, line)) all += line + "\n";
    EXPECT_NE(all.find("\"op\":\"start\""), std::string::npos);
    EXPECT_NE(all.find("\"op\":\"first_frame\""), std::string::npos);
    // The two taps started the run and hopped; the last line is the final snapshot.
    EXPECT_NE(all.find("GameManager.OnGameStart"), std::string::npos) << all.substr(0, 2000);
    EXPECT_NE(all.find("\"kind\":\"final\""), std::string::npos);
    EXPECT_TRUE(fs::exists(dir_ + "/data/prefs.json"));
}

const char* const kOffscreen = "SDL_VIDEODRIVER=offscreen SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy";

std::vector<std::string> Lines(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(ExecutableTest, TheTerminalShowsInfoLinesOnlyWhenAskedAndTheTraceKeepsThemAll) {
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose);
        const std::string trace = dir_ + "/trace" + std::to_string(verbose) + ".jsonl";
        const Result r = RunGame(kOffscreen, "--data-dir '" + dir_ + "/data' --quit-at 1.5 --trace '" + trace + "'" +
                                                 (verbose ? " --verbose" : ""));
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output.find("[info]") != std::string::npos, verbose) << r.output;
        bool traced = false;
        for (const std::string& line : Lines(trace)) traced = traced || line.find("\"level\":\"info\"") != std::string::npos;
        EXPECT_TRUE(traced) << "the ad service's info lines are in the trace";
    }
}

// A trace or a recording that the disk refuses is a failed run, not a quiet success.
TEST_F(ExecutableTest, AnOutputFileThatCannotBeWrittenWholeFailsTheRun) {
    for (const std::string option : {"--trace", "--record"}) {
        SCOPED_TRACE(option);
        const Result r = RunGame(kOffscreen, "--data-dir '" + dir_ + "/data' --quit-at 0.5 " + option + " /dev/full");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(option + " '/dev/full' could not be written"), std::string::npos) << r.output;
    }
}

TEST_F(ExecutableTest, StoredValuesAndServiceSettingsMeanWhatTheyMeanInTheSimulatorAndFinalIsLast) {
    const std::string trace = dir_ + "/trace.jsonl";
    const Result r = RunGame(kOffscreen, "--data-dir '" + dir_ + "/data' --quit-at 1 --pref LIFE=7 --pref DIAMOND=250 "
                                         "--pref-text NOTE=hello --games signin=fail,latency=0.1 --ads init=fail "
                                         "--trace '" + trace + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<std::string> lines = Lines(trace);
    ASSERT_FALSE(lines.empty());
    const std::string& last = lines.back();
    EXPECT_NE(last.find("\"kind\":\"final\""), std::string::npos) << "final is the last line, after the quit steps";
    EXPECT_NE(last.find("\"lives\":7"), std::string::npos) << last;
    EXPECT_NE(last.find("\"diamonds\":250"), std::string::npos) << last;
    bool flushBeforeFinal = false, signInFailed = false, adsFailed = false;
    for (const std::string& line : lines) {
        flushBeforeFinal = flushBeforeFinal || line.find("\"op\":\"flush\"") != std::string::npos;
        signInFailed = signInFailed || (line.find("\"kind\":\"games\"") != std::string::npos &&
                                        line.find("\"success\":false") != std::string::npos);
        adsFailed = adsFailed || line.find("The initialization has failed") != std::string::npos;
    }
    EXPECT_TRUE(flushBeforeFinal) << "the quit's save comes before the final line";
    EXPECT_TRUE(signInFailed);
    EXPECT_TRUE(adsFailed);
}

}  // namespace
