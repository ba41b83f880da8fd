// Recorded plays: a replay gives back the recorded play's trace byte for byte, and a replay file
// that is damaged, cut short or not a replay at all is refused before anything runs.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/tools/Replay.h"
#include "tests/game/SimRun.h"

using nlohmann::json;

namespace {

// The file is read in binary, so the text holds its exact bytes. A file that can't be opened gives
// an empty string rather than an error.
std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The temporary stream closes at the end of this statement, so the text is on disk before a
// simulator process is started to read it. A file already at the path is replaced.
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Changes the first match and leaves later ones. A `from` that is missing fails the test here,
// because the text would come back unchanged and a good replay would then pass for a damaged one.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(ReplayTest, ABotPlayWithRestartsReplaysToTheSameTraceByteForByte) {
    const std::string record = hop::test::TempPath("replay_bot.jsonl");
    const auto played = hop::test::RunSimWithStats({"--bot", "--bot-restarts", "1", "--bot-miss", "0.1", "--seed", "11",
                                                    "--pref", "DIAMOND=40", "--ads", "fill=1,rewarded=watch", "--record",
                                                    record});
    // Two empty traces would also compare equal, so the play must first have written a trace of
    // some size.
    ASSERT_GT(played.bytes.size(), 1000u);
    // The replay gets the recording and nothing else: the seed, the store values and the ad
    // settings have to come out of the file.
    const auto replayed = hop::test::RunSimWithStats({"--replay", record});
    // The comparison is made inside EXPECT_TRUE so that a failure prints the short message and not
    // two whole traces.
    EXPECT_TRUE(played.bytes == replayed.bytes) << "the replay's trace differs";
    // Shows that the recording really spans a restart; without one the test would prove less than
    // its name says.
    EXPECT_EQ(played.stats["restarts"], 1);
    EXPECT_EQ(replayed.stats["points_per_run"], played.stats["points_per_run"]);

    // What the header holds is what the play started from.
    hop::app::Replay r;
    std::string error;
    ASSERT_TRUE(hop::app::LoadReplay(record, r, error)) << error;
    EXPECT_EQ(r.header.seed, 11u);
    EXPECT_EQ(r.header.width, 1080);
    EXPECT_EQ(std::get<int>(r.header.store.at("DIAMOND")), 40);
    EXPECT_EQ(r.frames, played.stats["frames"].get<uint64_t>());
}

class RefusedReplayTest : public ::testing::Test {
protected:
    // One short play is recorded for the whole suite. Its two taps begin and end, which makes the
    // four touches that a case below changes to 5, and the left tap at a quarter of the 1080 pixel
    // width gives the "x":270 that other cases edit.
    static void SetUpTestSuite() {
        good_ = new std::string;
        const std::string path = hop::test::TempPath("replay_good.jsonl");
        hop::test::RunSim({"--seconds", "1.5", "--tap", "0.5:left", "--tap", "1:right", "--record", path});
        *good_ = Read(path);
    }
    static void TearDownTestSuite() { delete good_; }
    static std::string* good_;
};
std::string* RefusedReplayTest::good_ = nullptr;

// Runs the simulator as a separate process with its output thrown away. std::system returns a wait
// status, not the exit code, so it has to be unpacked; a process that did not exit normally gives
// -1, which matches neither 0 nor 2.
int ExitStatus(const std::string& args) {
    const std::string cmd = std::string(HOPSCALE_SIM_PATH) + " " + args + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(RefusedReplayTest, EachBadFileIsRefusedWithWhatIsWrongAndExitStatusTwo) {
    const std::string& good = *good_;
    // The unedited text must parse, or the refusals below could come from something other than the
    // edit each case makes.
    ASSERT_TRUE(hop::app::ParseReplay(good).replay) << hop::app::ParseReplay(good).error;
    const size_t endLine = good.rfind("{\"check\"");
    ASSERT_NE(endLine, std::string::npos);
    const size_t firstTouch = good.find("{\"frame\"");
    ASSERT_NE(firstTouch, std::string::npos);
    // `what` names the case in failure messages, and `says` is a fragment that the parser's error
    // must contain.
    struct Bad {
        const char* what;
        std::string text;
        const char* says;
    };
    // The end line is outside the checksum: only its own checks can refuse its count.
    auto withFrames = [&good, endLine](const std::string& frames) {
        // The search starts at the end line, so the count changed is the one there. The 9 is the
        // length of "frames": with its quotes and colon, which puts `at` on the first digit.
        const size_t at = good.find("\"frames\":", endLine) + 9;
        // The old number ends at the next comma or closing brace, so this works whether or not the
        // count is the last field.
        return good.substr(0, at) + frames + good.substr(good.find_first_of(",}", at));
    };
    const Bad cases[] = {
        {"empty", "", "empty"},
        {"foreign: a trace", "{\"frame\":1,\"t\":0,\"kind\":\"scene\",\"op\":\"load\"}\n", "not a Hopscale replay"},
        {"foreign: not JSON", "PK\x03\x04 binary\n", "not a Hopscale replay"},
        {"a later version", Replace(good, "\"version\":1", "\"version\":2"), "version 2"},
        {"cut before the end line", good.substr(0, endLine), "truncated"},
        {"cut in the middle of a line", good.substr(0, endLine + 10), "truncated"},
        {"a changed touch", Replace(good, "\"x\":270", "\"x\":271"), "checksum"},
        {"a changed header", Replace(good, "\"seed\":1", "\"seed\":2"), "checksum"},
        {"a line that is not JSON", good.substr(0, firstTouch) + "{\"frame\":3,\n" + good.substr(firstTouch), "line 2"},
        {"a bad phase", Replace(good, "\"phase\":\"began\"", "\"phase\":\"pressed\""), "phase"},
        {"a touch far off any screen", Replace(good, "\"x\":270", "\"x\":1e300"), "pixels"},
        {"frames going back", good.substr(0, firstTouch) + "{\"frame\":999,\"finger\":0,\"phase\":\"began\",\"x\":1,\"y\":1}\n" +
                                  good.substr(firstTouch),
         "back in time"},
        {"a bad header field", Replace(good, "\"dt\":", "\"dt\":-"), "\"dt\""},
        {"a line after the end", good + "{\"frame\":1}\n", "after the end"},
        {"a touch count that does not match", Replace(good, "\"touches\":4", "\"touches\":5"), "touches"},
        // The same bounds as the command line's.
        {"more frames than a play runs", withFrames("1000000000000"), "more than a play runs"},
        {"frames at the largest count", withFrames("18446744073709551615"), "more than a play runs"},
        {"a step below the smallest", Replace(good, "\"dt\":0.016666666666666666", "\"dt\":1e-300"), "\"dt\""},
    };
    const std::string trace = hop::test::TempPath("refused_trace.jsonl");
    // Each text goes through the parser for its message and then through the real program for its
    // exit status.
    for (const Bad& bad : cases) {
        const hop::app::ReplayParse parsed = hop::app::ParseReplay(bad.text);
        EXPECT_FALSE(parsed.replay) << bad.what;
        EXPECT_NE(parsed.error.find(bad.says), std::string::npos) << bad.what << ": " << parsed.error;
        const std::string path = hop::test::TempPath("replay_bad.jsonl");
        Write(path, bad.text);
        // A trace left by an earlier case would look like this one's output. Removing a file that
        // does not exist is not an error.
        std::filesystem::remove(trace);
        EXPECT_EQ(ExitStatus("--replay " + path + " --trace " + trace), 2) << bad.what;
        EXPECT_FALSE(std::filesystem::exists(trace)) << bad.what << ": something ran";
    }
    EXPECT_EQ(ExitStatus("--replay /nonexistent/replay.jsonl"), 2);
    // A replay says how the play starts: nothing else may.
    const std::string path = hop::test::TempPath("replay_ok.jsonl");
    Write(path, good);
    EXPECT_EQ(ExitStatus("--replay " + path + " --seed 3"), 2);
    EXPECT_EQ(ExitStatus("--replay " + path + " --bot"), 2);
    // The same file alone is accepted, so the two refusals above come from the added options.
    EXPECT_EQ(ExitStatus("--replay " + path), 0);
}

}  // namespace

TEST(ReplayTest, WallClocksAreReadOnlyInTheirOneFormAndWrittenBackTheSame) {
    struct Case {
        const char* text;
        bool ok;
    };
    // The cases sit on both sides of each limit: 2028 has a 29 February and 2027 does not, and one
    // second before 1970 is refused. The forms with a space or a plus sign are ones that common
    // number readers would let through.
    const Case cases[] = {
        {"2026-01-01T12:00:00", true},  {"1970-01-01T00:00:00", true},  {"2028-02-29T23:59:59", true},
        {"9999-12-31T23:59:59", true},  {"2026-04-31T12:00:00", false}, {"2027-02-29T12:00:00", false},
        {"1969-12-31T23:59:59", false}, {"2026-13-01T12:00:00", false}, {"2026-01-01T24:00:00", false},
        {"2026-01-01T12:60:00", false}, {"2026-00-01T12:00:00", false}, {"2026-01-00T12:00:00", false},
        {"2026- 1-01T12:00:00", false}, {"+026-01-01T12:00:00", false}, {"2026-01-01 12:00:00", false},
        {"2026-01-01T12:00:0", false},  {"2026-01-01T12:00:000", false}, {"", false},
    };
    for (const Case& c : cases) {
        // Starting at 0 would hide a missing result for 1970-01-01T00:00:00, whose right answer is
        // 0. With -7 the text written back would differ.
        int64_t seconds = -7;
        EXPECT_EQ(hop::app::ParseWallClock(c.text, seconds), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(hop::app::FormatWallClock(seconds), c.text);
        }
    }
    int64_t seconds = 0;
    ASSERT_TRUE(hop::app::ParseWallClock("2026-01-01T12:00:00", seconds));
    // Noon on this day is 20454 days and 43200 seconds after the start of 1970, so 20454 * 86400 +
    // 43200. The exact number shows that no local time zone is added, which the round trip alone
    // could not.
    EXPECT_EQ(seconds, 1767268800);
}
