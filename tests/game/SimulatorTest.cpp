// The simulator's contract: options, trace lines, reproducibility.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/game/SimRun.h"

using nlohmann::json;

using hop::test::RunSim;

namespace {

// Tests the simulator from two sides. Option errors and exit codes are checked on a real child
// process started through the shell, while the content of a run is checked in process through
// RunSim, which returns the trace lines as JSON. Most checks on a run read its last line, the
// final snapshot. Tests with several runs link them through a seed, a data folder or a recording,
// so the order of those runs matters. Temporary files come from TempPath, whose process id keeps
// suites running side by side apart.
int ExitStatus(const std::string& args) {
    std::string cmd = std::string(HOPSCALE_SIM_PATH) + " " + args + " >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    return WEXITSTATUS(status);
}

}  // namespace

TEST(SimulatorTest, BadInputExitsWithStatusTwoAndRunsNothing) {
    const std::string script = hop::test::TempPath("bad_script.jsonl");
    // The first line is valid and the second has text for its time, so the script must be refused
    // even though the fault comes after a good line.
    std::ofstream(script) << "{\"t\":1,\"tap\":\"left\"}\n{\"t\":\"soon\",\"tap\":\"left\"}\n";
    for (const std::string& args : std::vector<std::string>{"--seed x", "--dt 0", "--seconds -1", "--screen 10", "--tap 1:up", "--tap soon:left", "--touch 1:5",
          "--pref LIFE=many", "--script " + script, "--script /nonexistent/file", "--bogus"}) {
        // The extra option comes last, so after "--seconds -1" a valid "--seconds 0" follows, and
        // the bad value must still be refused.
        EXPECT_EQ(ExitStatus(args + " --seconds 0"), 2) << args;
    }
    // A valid command must give 0, or a simulator that refuses everything would pass the loop
    // above.
    EXPECT_EQ(ExitStatus("--seconds 0.1"), 0);
}

// Every bad option is named before anything runs; a trace that cannot be written is an error.
TEST(SimulatorTest, BadOptionsAreNamedAndBoundsHold) {
    const std::string file = hop::test::TempPath("not_a_folder");
    std::ofstream(file) << "x";
    struct Bad {
        std::string args, says;
    };
    // The frames case multiplies out: 86400 s at 0.0001 s a frame is 864,000,000 frames. The
    // quotes around ' -1' carry the leading space past the shell; number parsers such as strtoull
    // accept spaces and signs, so the seed needs a stricter check. 18446744073709551616 is 2^64,
    // one more than 64 unsigned bits hold.
    for (const Bad& bad : std::vector<Bad>{{"--script /dev/zero", "--script"}, {"--script /", "--script"},
                                           {"--dt 1e-7", "--dt"}, {"--dt 1e-300", "--dt"},
                                           {"--dt 0.0001 --seconds 86400", "frames"},
                                           {"--seed ' -1'", "--seed"}, {"--seed +5", "--seed"},
                                           {"--seed 18446744073709551616", "--seed"},
                                           {"--data-dir " + file, "--data-dir"}, {"--data-dir ''", "--data-dir"},
                                           {"--data-dir /dev/null", "--data-dir"}}) {
        // The frames case brings its own length and must keep it; the others get a length of 0.
        const std::string length = bad.args.find("--seconds") == std::string::npos ? " --seconds 0 " : " ";
        // The order of the redirections matters: stderr is first pointed at the pipe, then stdout
        // alone is dropped. The other way round, both would be lost.
        const std::string cmd = std::string(HOPSCALE_SIM_PATH) + length + bad.args + " 2>&1 >/dev/null";
        FILE* p = ::popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string said;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p)) said += buffer;
        const int status = ::pclose(p);
        EXPECT_EQ(WEXITSTATUS(status), 2) << bad.args << ": " << said;
        EXPECT_NE(said.find(bad.says), std::string::npos) << bad.args << ": " << said;
    }
    // 2^64 - 1, the largest seed that fits, is still accepted.
    EXPECT_EQ(ExitStatus("--seconds 0.1 --seed 18446744073709551615"), 0);
}

TEST(SimulatorTest, TraceLinesCarryFrameTimeAndKindAndEndWithTheSnapshot) {
    auto lines = RunSim({"--seconds", "1", "--tap", "0.5:left", "--pref", "DIAMOND=7"});
    ASSERT_FALSE(lines.empty());
    bool sawLoad = false, sawSlot = false, sawEvent = false;
    for (auto& l : lines) {
        // Stops the test here, since turning a missing kind into a string would throw.
        ASSERT_TRUE(l.contains("frame") && l.contains("t") && l.contains("kind")) << l.dump();
        const std::string kind = l["kind"];
        sawLoad |= kind == "scene" && l["op"] == "load";
        sawSlot |= kind == "slot";
        // Only the first such event is compared, as later ones carry other points and frames.
        if (kind == "event" && l["name"] == "GameManager.OnSetPoint" && !sawEvent) {
            sawEvent = true;
            EXPECT_EQ(l["args"], json::array({0}));
            // The tap at 0.5 s falls in frame 30, which is 60 frames a second.
            EXPECT_EQ(l["frame"], 30);
        }
    }
    EXPECT_TRUE(sawLoad && sawSlot && sawEvent);
    const json& f = lines.back();
    EXPECT_EQ(f["kind"], "final");
    EXPECT_EQ(f["diamonds"], 7);
    EXPECT_EQ(f["lives"], 3);
    EXPECT_EQ(f["active_platforms"], 50);
    EXPECT_EQ(f["player"], json::array({3.0, 3.0}));
}

TEST(SimulatorTest, AResumeFromThePauseIsNoNewPieceOfMusic) {
    auto lines = RunSim({"--seconds", "6", "--bot", "--click", "3:ButtonPause", "--click", "4:ButtonResume"});
    std::vector<std::string> music;
    for (auto& l : lines)
        if (l["kind"] == "audio" && l["source"] == "music") music.push_back(l["op"]);
    // The resume shows as "play"; a second "play_music" would mean the piece was started afresh.
    EXPECT_EQ(music, (std::vector<std::string>{"play_music", "pause", "play", "stop"}));
}

TEST(SimulatorTest, SameSeedAndTapsGiveTheSameRun) {
    const std::vector<std::string> args = {"--seconds", "4", "--seed", "7", "--tap", "0.3:right", "--tap", "0.6:left",
                                           "--tap", "0.9:left"};
    auto a = RunSim(args), b = RunSim(args);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << i;
    auto c = RunSim({"--seconds", "4", "--seed", "8", "--tap", "0.3:right"});
    // The two fields are joined as text, so a difference in either one is enough.
    EXPECT_NE(a.back()["countSpawn"].dump() + a.back()["spikes"].dump(),
              c.back()["countSpawn"].dump() + c.back()["spikes"].dump());
}

TEST(SimulatorTest, ADataFolderKeepsTheStoreAcrossRuns) {
    const std::string dir = hop::test::TempPath("hopscale-sim-store");
    // Values left by an earlier process with the same id would otherwise be read as this test's
    // own.
    std::system(("rm -rf " + dir).c_str());
    RunSim({"--seconds", "0.2", "--data-dir", dir, "--pref", "SCORE_BEST=9", "--pref", "DIAMOND=4"});
    // The quit flushed both: the second run reads them without being told.
    auto lines = RunSim({"--seconds", "0.2", "--data-dir", dir});
    EXPECT_EQ(lines.back()["best"], 9);
    EXPECT_EQ(lines.back()["diamonds"], 4);
}

// A stored count below 0 (an edited file, a replay's header) is read as 0 and said so: never
// shown, spent or posted as it is.
TEST(SimulatorTest, StoredCountsThatCannotBeNegativeAreReadAsZero) {
    struct Case {
        const char* key;
        const char* field;  // of the final line
    };
    for (const Case& c : {Case{"LIFE", "lives"}, Case{"DIAMOND", "diamonds"}, Case{"SCORE_BEST", "best"}, Case{"SCORE", "last"}}) {
        SCOPED_TRACE(c.key);
        const std::string record = hop::test::TempPath("negative.jsonl");
        // The order is fixed: the first pass writes the recording that the second replays. The
        // replay gets no preference of its own, so its negative count comes from the recording.
        for (const bool replayed : {false, true}) {
            SCOPED_TRACE(replayed ? "from a replay's header" : "from the store");
            const auto lines = replayed ? RunSim({"--replay", record})
                                        : RunSim({"--seconds", "1", "--pref", std::string(c.key) + "=-2147483648",
                                                  "--record", record});
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back()[c.field], 0);
            bool warned = false;
            for (const json& l : lines)
                warned = warned || (l["kind"] == "log" && l["text"].get<std::string>().find(std::string("Stored ") + c.key) !=
                                                              std::string::npos);
            EXPECT_TRUE(warned);
            // Looks through the texts of the final line for the raw number, as a corrected counter
            // alone would not show that the display was corrected too.
            for (const auto& [name, text] : lines.back()["texts"].items())
                EXPECT_EQ(text.get<std::string>().find("-2147483648"), std::string::npos) << name << ": " << text;
        }
    }
}
