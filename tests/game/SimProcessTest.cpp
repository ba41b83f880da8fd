// The simulator as a process: the files its options name, a second game on one folder, the
// signals that stop it, and the modes of what it writes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/game/SimRun.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Said {
    int status = -1;  // exit status, -1 when it did not exit
    std::string text;
};

// Runs the simulator through the shell, killed after 20 s (a hang is a failure, not a stuck test).
Said Sim(const std::string& args) {
    const std::string cmd = "timeout 20 " + std::string(HOPSCALE_SIM_PATH) + " " + args + " 2>&1 >/dev/null";
    Said r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) r.text += buffer;
    const int raw = ::pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// Starts the simulator in the background with `env` added; its pid.
pid_t Start(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    std::vector<std::string> all = {HOPSCALE_SIM_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings = env;
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

// Waits until `file` holds at least `bytes` bytes (false after 20 s).
bool WaitForBytes(const std::string& file, std::uintmax_t bytes) {
    for (int i = 0; i < 2000; ++i) {
        std::error_code ec;
        if (fs::file_size(file, ec) >= bytes && !ec) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Whether a game holds the folder's lock now (waits up to 20 s for it).
bool WaitUntilLocked(const std::string& folder) {
    for (int i = 0; i < 2000; ++i) {
        const int fd = ::open((folder + "/game.lock").c_str(), O_RDONLY | O_CLOEXEC);
        const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (fd >= 0) ::close(fd);
        if (held) return true;
        ::usleep(10 * 1000);
    }
    return false;
}

std::string LastLine(const std::string& file) {
    std::ifstream in(file);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

class SimProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = hop::test::TempPath("sim-process");
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string dir_;
};

TEST_F(SimProcessTest, OnlyRegularFilesAreReadOrWrittenAndEachProblemIsNamedAtStart) {
    const std::string fifo = dir_ + "/fifo", folder = dir_ + "/folder", big = dir_ + "/big.jsonl";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(folder);
    std::ofstream(big) << "{}\n";
    fs::resize_file(big, 16u * 1024u * 1024u + 1);  // one byte over the bound
    struct Bad {
        std::string args, says;
    };
    const std::vector<Bad> cases = {
        {"--trace " + fifo, "--trace"},       {"--stats " + fifo, "--stats"},   {"--record " + fifo, "--record"},
        {"--replay " + fifo, "--replay"},     {"--script " + fifo, "--script"}, {"--trace " + folder, "--trace"},
        {"--stats " + folder, "--stats"},     {"--record " + folder, "--record"}, {"--replay /dev/zero", "--replay"},
        {"--stats /dev/null", "--stats"},     {"--replay " + big, "16777216 bytes"}, {"--script " + big, "16777216 bytes"},
    };
    for (const Bad& bad : cases) {
        const std::string length = bad.args.find("--replay") == 0 ? "" : "--seconds 600 --bot ";
        const std::string stats = dir_ + "/stats.json";
        fs::remove(stats);
        const Said r = Sim(length + bad.args + (bad.args.find("--stats") == 0 ? "" : " --stats " + stats));
        EXPECT_EQ(r.status, 2) << bad.args << ": " << r.text;
        EXPECT_NE(r.text.find(bad.says), std::string::npos) << bad.args << ": " << r.text;
        EXPECT_FALSE(fs::exists(stats) && fs::file_size(stats) > 0) << bad.args << ": something ran";
    }
    // "-" stays standard output where it is allowed.
    EXPECT_EQ(Sim("--seconds 0.1 --trace - --stats -").status, 0);
}

TEST_F(SimProcessTest, AFullDiskUnderTheTraceIsAFailureOfTheRun) {
    // A file size limit stands for a full disk: every write past it fails.
    const std::string cmd = "ulimit -f 8; trap '' XFSZ; exec " + std::string(HOPSCALE_SIM_PATH) +
                            " --seconds 2 --bot --trace " + dir_ + "/trace.jsonl >/dev/null 2>&1";
    const int raw = std::system(("sh -c \"" + cmd + "\"").c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << raw;
}

TEST_F(SimProcessTest, ASignalEndsThePlayWithItsFinalLineAndNothingLeftBehind) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const std::string tmp = dir_ + "/tmp" + std::to_string(signal), trace = dir_ + "/trace.jsonl";
        fs::create_directories(tmp);
        const pid_t pid = Start({"--seconds", "3000", "--bot", "--trace", trace}, {"TMPDIR=" + tmp});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitForBytes(trace, 20000));
        ASSERT_EQ(::kill(pid, signal), 0);
        int raw = 0;
        ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == signal) << raw;
        const nlohmann::json last = nlohmann::json::parse(LastLine(trace), nullptr, false);
        ASSERT_FALSE(last.is_discarded()) << LastLine(trace);
        EXPECT_EQ(last["kind"], "final");
        EXPECT_TRUE(fs::is_empty(tmp)) << "the temporary data folder is removed";
    }
}

TEST_F(SimProcessTest, OneGamePlaysAFolderAtATimeAndACrashLeavesItFree) {
    const std::string data = dir_ + "/data";
    const pid_t first = Start({"--seconds", "3000", "--bot", "--data-dir", data});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitUntilLocked(data));
    const Said second = Sim("--seconds 0.5 --pref DIAMOND=7 --data-dir " + data);
    EXPECT_EQ(second.status, 1) << second.text;
    EXPECT_NE(second.text.find("another game is playing"), std::string::npos) << second.text;
    // The first one dies as a crash would: the folder is free at once.
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    int raw = 0;
    ASSERT_EQ(::waitpid(first, &raw, 0), first);
    const Said after = Sim("--seconds 0.5 --pref DIAMOND=7 --data-dir " + data);
    EXPECT_EQ(after.status, 0) << after.text;
}

TEST_F(SimProcessTest, OutputsHaveTheirModesWhateverTheUmask) {
    const std::string trace = dir_ + "/trace.jsonl", record = dir_ + "/play.jsonl", stats = dir_ + "/stats.json";
    std::ofstream(trace) << "old";
    ::chmod(trace.c_str(), 0666);  // a file already there keeps no more than its kind may have
    const mode_t before = ::umask(0);
    const Said r = Sim("--seconds 0.2 --trace " + trace + " --record " + record + " --stats " + stats);
    ::umask(before);
    ASSERT_EQ(r.status, 0) << r.text;
    auto mode = [](const std::string& f) {
        struct stat st {};
        ::stat(f.c_str(), &st);
        return st.st_mode & 0777;
    };
    EXPECT_EQ(mode(trace), 0600u);
    EXPECT_EQ(mode(record), 0600u) << "a recording holds the store's contents";
    EXPECT_EQ(mode(stats), 0644u);
}

}  // namespace
