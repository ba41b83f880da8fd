// Replays across hosts: a bot play recorded in the window (SDL's offscreen driver) gives the same
// trace when the simulator replays it, and a simulator recording gives the same trace in the
// window. The desktop game refuses a bad replay before it opens anything.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/desktop/DesktopOptions.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kOffscreen = "SDL_VIDEODRIVER=offscreen SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy";

int RunProgram(const std::string& env, const std::string& program, const std::string& args) {
    const std::string command = "env " + env + " '" + program + "' " + args + " >/dev/null 2>&1";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The game's lines of a trace, without what only the desktop host writes: its own "desktop"
// lines, its audio device's message, and its save after the quit steps (the line just before
// the final one).
std::string GameLines(const std::string& trace) {
    std::istringstream in(trace);
    std::vector<std::string> kept;
    for (std::string line; std::getline(in, line);) {
        const nlohmann::json j = nlohmann::json::parse(line);
        if (j["kind"] == "desktop") continue;
        if (j["kind"] == "log" && j["text"].get<std::string>().rfind("No audio device", 0) == 0) continue;
        if (j["kind"] == "final" && !kept.empty() && kept.back().find("\"op\":\"flush\"") != std::string::npos)
            kept.pop_back();
        kept.push_back(line);
    }
    std::string out;
    for (const std::string& l : kept) out += l + "\n";
    return out;
}

class ReplayWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "hopscale-replay-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string Path(const char* name) const { return dir_ + "/" + name; }
    std::string dir_;
};

TEST_F(ReplayWindowTest, AWindowRecordingReplaysHeadlessToTheSameTrace) {
    ASSERT_EQ(RunProgram(kOffscreen, HS_GAME_EXECUTABLE,
                  "--data-dir " + Path("data") + " --seed 9 --bot --bot-continue --bot-miss 0.2 --bot-restarts 1 --record " +
                      Path("window.jsonl") + " --trace " + Path("window-trace.jsonl") + " --stats " + Path("stats.json")),
              0);
    ASSERT_EQ(RunProgram("", HS_SIM_EXECUTABLE, "--replay " + Path("window.jsonl") + " --trace " + Path("sim-trace.jsonl")), 0);
    const std::string window = GameLines(Read(Path("window-trace.jsonl")));
    ASSERT_GT(window.size(), 10000u);
    EXPECT_TRUE(window == Read(Path("sim-trace.jsonl"))) << "the headless replay differs from the window's play";

    // The bot ended the play by itself; the window's stats count its allocations.
    const nlohmann::json stats = nlohmann::json::parse(Read(Path("stats.json")));
    EXPECT_EQ(stats["restarts"], 1);
    EXPECT_GE(stats["continues"].get<int>(), 3);
    EXPECT_TRUE(stats["allocs_per_frame"].is_number());
    EXPECT_GT(stats["frames"].get<int>(), 0);
}

TEST_F(ReplayWindowTest, ASimulatorRecordingReplaysInTheWindowToTheSameTrace) {
    ASSERT_EQ(RunProgram("", HS_SIM_EXECUTABLE,
                  "--screen 540x960 --seed 4 --bot --bot-miss 0.2 --bot-restarts 1 --record " + Path("sim.jsonl") +
                      " --trace " + Path("sim-trace.jsonl")),
              0);
    ASSERT_EQ(RunProgram(kOffscreen, HS_GAME_EXECUTABLE,
                  "--replay " + Path("sim.jsonl") + " --replay-speed 4 --trace " + Path("window-trace.jsonl")),
              0);
    const std::string sim = Read(Path("sim-trace.jsonl"));
    ASSERT_GT(sim.size(), 10000u);
    EXPECT_TRUE(GameLines(Read(Path("window-trace.jsonl"))) == sim) << "the window's replay differs from the play";
}

TEST_F(ReplayWindowTest, WithoutAWindowSizeTheReplayTakesTheRecordedOne) {
    ASSERT_EQ(RunProgram("", HS_SIM_EXECUTABLE, "--seconds 1 --screen 600x1000 --record " + Path("small.jsonl")), 0);
    for (auto [extra, w, h] : {std::tuple{"", 600, 1000}, {"--window 300x500", 300, 500}}) {
        std::string args = std::string("hopscale --replay ") + Path("small.jsonl") + " " + extra;
        std::vector<std::string> words;
        std::istringstream in(args);
        for (std::string word; in >> word;) words.push_back(word);
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        hop::desktop::DesktopOptions o;
        std::string error;
        bool help = false;
        ASSERT_TRUE(hop::desktop::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), o, error, help)) << error;
        EXPECT_FALSE(o.fitDisplay) << extra;
        EXPECT_EQ(o.width, w) << extra;
        EXPECT_EQ(o.height, h) << extra;
    }
}

TEST_F(ReplayWindowTest, ABadReplayIsRefusedBeforeTheWindowOpens) {
    std::ofstream(Path("bad.jsonl")) << "{\"format\":\"hopscale-replay\",\"version\":1}\n";
    // No display at all: had it tried to open a window, it would fail with status 1.
    const std::string env = "-u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 DISPLAY=:97";
    EXPECT_EQ(RunProgram(env, HS_GAME_EXECUTABLE, "--replay " + Path("bad.jsonl")), 2);
    EXPECT_EQ(RunProgram(env, HS_GAME_EXECUTABLE, "--replay " + Path("missing.jsonl")), 2);
    EXPECT_EQ(RunProgram(env, HS_GAME_EXECUTABLE, "--replay-speed 2"), 2);
}

}  // namespace
