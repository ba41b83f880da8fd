// The `hopscale` program as a player or a script runs it: its options, a short scripted run that
// writes a screenshot and a trace, and what it says when there is no display.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/desktop/Png.h"

namespace {

namespace fs = std::filesystem;

// `status` stays -1 when the command could not be started or did not exit by itself, so it can't
// match the 0, 1 or 2 that the tests expect.
struct Result {
    int status = -1;
    std::string output;  // standard output and error together
};

// Runs the game with `env` (NAME=VALUE ...) in front and `args` after it, through `shell` (a
// prefix of shell commands), killed after 60 s: a hang is a failure, not a stuck test.
Result RunGame(const std::string& env, const std::string& args, const std::string& shell = "") {
    // `exec` makes `timeout` take the shell's place, so pclose() gets its status: the game's own,
    // or 124 when the 60 s run out. `env` and `args` are pasted in as shell text: `env` may
    // therefore hold `-u NAME` to unset a variable, and callers must quote paths themselves.
    const std::string command = shell + "exec timeout 60 env " + env + " '" + HS_GAME_EXECUTABLE + "' " + args + " 2>&1";
    Result r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    // Reads to the end of the stream before pclose(), because a game with much to say would
    // otherwise block on a full pipe while this side waits for it to exit.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
    const int raw = pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// Whether a game holds the folder's lock now (waits up to 20 s for it).
bool WaitUntilLocked(const std::string& folder) {
    // 2000 tries, 10 ms apart, make the 20 s.
    for (int i = 0; i < 2000; ++i) {
        const int fd = ::open((folder + "/game.lock").c_str(), O_RDONLY | O_CLOEXEC);
        // Tries to take the lock without waiting: EWOULDBLOCK means another open of the file has
        // it. While the file does not exist yet, fd is -1 and the loop goes on. errno is read
        // before close() can change it, and the close also drops a lock this try got.
        const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (fd >= 0) ::close(fd);
        if (held) return true;
        ::usleep(10 * 1000);
    }
    return false;
}

// Gives each test a new folder under the system's temporary one, so no saved progress, lock or
// output passes from one test to the next.
class ExecutableTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "hopscale-exe-XXXXXX").string();
        // mkdtemp() writes the chosen name over the X's in place, so it needs the string's own
        // writable buffer, and `pattern` is the real path only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // With an error code remove_all() reports instead of throwing, so a failed cleanup does
        // not fail the test. After a failed SetUp `dir_` is empty and nothing is removed.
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
    // Each case pairs one bad option with a word the message must contain, so a refusal for some
    // other reason does not pass. `--window 12` lacks a height, for example, and `--ads fill=2`
    // has a known key with a value that is refused.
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
    // 1 and not the 2 of a bad option: the command line is fine, the machine lacks something.
    // Unsetting WAYLAND_DISPLAY keeps the session the tests run in from lending its display.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("needs a display"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("browser"), std::string::npos) << r.output;
    // Nothing set at all: SDL's fallback to a driver that shows nothing is refused too.
    const Result none = RunGame("-u WAYLAND_DISPLAY -u DISPLAY -u SDL_VIDEODRIVER", "--data-dir '" + dir_ + "/data' --quit-at 1");
    EXPECT_EQ(none.status, 1) << none.output;
    EXPECT_NE(none.output.find("needs a display"), std::string::npos) << none.output;
}

TEST_F(ExecutableTest, AScriptedRunWritesItsScreenshotAndTraceAndQuits) {
    // The unnamed stream closes at the end of this statement, so the script is whole on disk
    // before the game opens it.
    std::ofstream(dir_ + "/taps.jsonl") << "{\"t\": 1.0, \"tap\": \"left\"}\n{\"t\": 1.4, \"tap\": \"right\"}\n";
    // The times build on each other: taps at 1.0 and 1.4, the screenshot at 1.8 after both, the
    // quit at 2. The three drivers let it run with no screen, graphics card or sound device.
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
    // The test never made the `data` folder, so this also shows that the game creates it.
    EXPECT_TRUE(fs::exists(dir_ + "/data/prefs.json"));
}

const char* const kOffscreen = "SDL_VIDEODRIVER=offscreen SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy";

// A file that can't be opened gives an empty list, so callers that index into it must check first.
std::vector<std::string> Lines(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(ExecutableTest, TheTerminalShowsInfoLinesOnlyWhenAskedAndTheTraceKeepsThemAll) {
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose);
        // to_string() turns the flag into 0 or 1, so the runs write trace0.jsonl and trace1.jsonl
        // and the second can't pass on the first one's lines.
        const std::string trace = dir_ + "/trace" + std::to_string(verbose) + ".jsonl";
        const Result r = RunGame(kOffscreen, "--data-dir '" + dir_ + "/data' --quit-at 1.5 --trace '" + trace + "'" +
                                                 (verbose ? " --verbose" : ""));
        ASSERT_EQ(r.status, 0) << r.output;
        // Comparing with `verbose` checks both directions: no info line without the option, at
        // least one with it.
        EXPECT_EQ(r.output.find("[info]") != std::string::npos, verbose) << r.output;
        bool traced = false;
        for (const std::string& line : Lines(trace)) traced = traced || line.find("\"level\":\"info\"") != std::string::npos;
        EXPECT_TRUE(traced) << "the ad service's info lines are in the trace";
    }
}

// A trace or a recording that the disk refuses is a failed run, not a quiet success.
TEST_F(ExecutableTest, AnOutputFileThatCannotBeWrittenWholeFailsTheRun) {
    // A file size limit of 4 KB stands for a full disk; a long stored text makes the recording's
    // header longer than that.
    const std::string full = "ulimit -f 8; trap '' XFSZ; ";
    // 6000 characters in one value are past the 4096 bytes (8 blocks of 512) by themselves.
    const std::string longText = " --pref-text NOTE=" + std::string(6000, 'x');
    // The loop variable is a std::string built from each literal, so the `+` in the expected
    // message joins text.
    for (const std::string option : {"--trace", "--record"}) {
        SCOPED_TRACE(option);
        const std::string file = dir_ + "/out.jsonl";
        // The limit and the ignored XFSZ signal are set in the shell and survive its `exec`. With
        // the signal ignored, a write past the limit returns an error the game can report, where
        // by default it would kill the process.
        const Result r = RunGame(kOffscreen, "--data-dir '" + dir_ + "/data' --quit-at 0.5 " + option + " " + file + longText, full);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(option + " '" + file + "' could not be written"), std::string::npos) << r.output;
    }
}

// Files the options name are regular files, checked before anything runs (a FIFO would hang the
// game), and every option's problem is named with one status, 2.
TEST_F(ExecutableTest, EveryOptionIsCheckedBeforeTheGameStarts) {
    const std::string fifo = dir_ + "/fifo", folder = dir_ + "/folder", data = " --data-dir '" + dir_ + "/data'";
    // Nothing ever opens the other end of this FIFO, so a plain open of it for reading or writing
    // would wait forever.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(folder);
    struct Bad {
        std::string args, says;
    };
    // `data` is left out where the case gives its own --data-dir, and for --replay. In `"--seed" +
    // data` the value is missing, and the next word is another option.
    const std::vector<Bad> cases = {
        {"--trace " + fifo + data, "--trace"},     {"--stats " + fifo + data, "--stats"},
        {"--record " + fifo + data, "--record"},   {"--replay " + fifo, "--replay"},
        {"--script " + fifo + data, "--script"},   {"--screenshot 1:" + fifo + data, "--screenshot"},
        {"--trace " + folder + data, "--trace"},   {"--stats " + folder + data, "--stats"},
        {"--screenshot 1:" + folder + data, "--screenshot"}, {"--replay /dev/zero", "--replay"},
        {"--data-dir " + fifo, "--data-dir"},      {"--data-dir ''", "--data-dir"},
        {"--quit-at ''" + data, "--quit-at"},      {"--seed ''" + data, "--seed"},
        {"--window ''" + data, "--window"},        {"--fullscreen=7" + data, "--fullscreen"},
        {"--bot --bot-continue=3" + data, "--bot-continue"}, {"--seed" + data, "--seed"},
        {"--ghost " + fifo + data, "--ghost"},     {"--watch " + fifo + data, "--watch"},
    };
    for (const Bad& bad : cases) {
        // The valid --quit-at at the end bounds a run that was wrongly accepted. It also means
        // that in the `--quit-at ''` case the empty value must be refused although a good one
        // follows.
        const Result r = RunGame(kOffscreen, bad.args + " --quit-at 30");
        EXPECT_EQ(r.status, 2) << bad.args << ": " << r.output;
        EXPECT_NE(r.output.find(bad.says), std::string::npos) << bad.args << ": " << r.output;
    }
}

// Two games on one folder would each save over the other: the second says so and goes.
TEST_F(ExecutableTest, ASecondGameOnTheSameFolderSaysSoAndLeavesTheFirstOneAlone) {
    const std::string data = dir_ + "/data";
    // Started by hand because RunGame returns only when the game has ended, and this one must
    // still be running. Its output is thrown away since nobody reads the pipe.
    const std::string first = "exec timeout 60 env " + std::string(kOffscreen) + " '" + HS_GAME_EXECUTABLE +
                              "' --data-dir '" + data + "' --quit-at 6 --pref DIAMOND=6 >/dev/null 2>&1";
    FILE* running = popen(first.c_str(), "r");
    ASSERT_NE(running, nullptr);
    // Without this wait the second game could get the lock first and the roles would swap. The
    // first quits at 6, which leaves time for the second to come and go.
    ASSERT_TRUE(WaitUntilLocked(data));
    const Result second = RunGame(kOffscreen, "--data-dir '" + data + "' --quit-at 0.5 --pref DIAMOND=7");
    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_NE(second.output.find("already open"), std::string::npos) << second.output;
    // pclose() waits for the first game to end, so prefs.json is read only after its last save.
    EXPECT_EQ(WEXITSTATUS(pclose(running)), 0);
    std::ifstream saved(data + "/prefs.json");
    const std::string progress((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    // The two runs store different values, 6 and 7, so the number in the file tells which of them
    // wrote it.
    EXPECT_NE(progress.find("\"DIAMOND\": 6"), std::string::npos) << "the first game saved, and only it: " << progress;
}

// Whatever the umask: traces 0600, screenshots and statistics 0644, and the game's own data
// folder 0700 even when it was made open by something else.
TEST_F(ExecutableTest, OutputsAndTheDataFolderHaveTheirModesWhateverTheUmask) {
    fs::create_directories(dir_ + "/xdg/hopscale");
    ::chmod((dir_ + "/xdg/hopscale").c_str(), 0777);
    // The child inherits this mask. With 0 nothing is taken away from the modes the game asks for,
    // so a file created with a plain 0666 would show up as such. The old mask is back before the
    // first ASSERT, which may leave the function.
    const mode_t before = ::umask(0);
    const Result r = RunGame(std::string(kOffscreen) + " XDG_DATA_HOME='" + dir_ + "/xdg'",
                             "--quit-at 0.5 --trace '" + dir_ + "/t.jsonl' --stats '" + dir_ + "/s.json' --screenshot 0.2:'" +
                                 dir_ + "/shot.png' --record '" + dir_ + "/r.jsonl'");
    ::umask(before);
    ASSERT_EQ(r.status, 0) << r.output;
    auto mode = [](const std::string& f) {
        // Zeroed, so a file that is missing reads as mode 0 and fails its check.
        struct stat st {};
        ::stat(f.c_str(), &st);
        return st.st_mode & 0777;
    };
    EXPECT_EQ(mode(dir_ + "/t.jsonl"), 0600u);
    EXPECT_EQ(mode(dir_ + "/r.jsonl"), 0600u);
    EXPECT_EQ(mode(dir_ + "/s.json"), 0644u);
    EXPECT_EQ(mode(dir_ + "/shot.png"), 0644u);
    // No --data-dir was given: the folder comes from XDG_DATA_HOME with `hopscale` under it, the
    // one opened to 0777 above.
    EXPECT_EQ(mode(dir_ + "/xdg/hopscale"), 0700u);
    EXPECT_EQ(mode(dir_ + "/xdg/hopscale/prefs.json"), 0600u);
}

TEST_F(ExecutableTest, StoredValuesAndServiceSettingsMeanWhatTheyMeanInTheSimulatorAndFinalIsLast) {
    const std::string trace = dir_ + "/trace.jsonl";
    const Result r = RunGame(kOffscreen, "--data-dir '" + dir_ + "/data' --quit-at 1 --pref LIFE=7 --pref DIAMOND=250 "
                                         "--pref-text NOTE=hello --games signin=fail,latency=0.1 --ads init=fail "
                                         "--trace '" + trace + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<std::string> lines = Lines(trace);
    // back() on an empty list is undefined, so this has to stop the test.
    ASSERT_FALSE(lines.empty());
    const std::string& last = lines.back();
    EXPECT_NE(last.find("\"kind\":\"final\""), std::string::npos) << "final is the last line, after the quit steps";
    EXPECT_NE(last.find("\"lives\":7"), std::string::npos) << last;
    EXPECT_NE(last.find("\"diamonds\":250"), std::string::npos) << last;
    bool flushBeforeFinal = false, signInFailed = false, adsFailed = false;
    for (const std::string& line : lines) {
        // The order needs no index: the last line was checked to be the final one, so a flush
        // found here came earlier.
        flushBeforeFinal = flushBeforeFinal || line.find("\"op\":\"flush\"") != std::string::npos;
        // Both texts must be on the same line, or a failure reported by another service would
        // count as the sign-in's.
        signInFailed = signInFailed || (line.find("\"kind\":\"games\"") != std::string::npos &&
                                        line.find("\"success\":false") != std::string::npos);
        adsFailed = adsFailed || line.find("The initialization has failed") != std::string::npos;
    }
    EXPECT_TRUE(flushBeforeFinal) << "the quit's save comes before the final line";
    EXPECT_TRUE(signInFailed);
    EXPECT_TRUE(adsFailed);
}

}  // namespace
