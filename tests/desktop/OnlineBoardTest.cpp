// The desktop game against the real online board: hopscale-server started here on 127.0.0.1 with
// its own SQLite database, the game run as a player runs it (a bot plays), the board read back.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "app/desktop/DesktopRunner.h"
#include "app/desktop/Png.h"
#include "app/tools/WatchRun.h"
#include "backends/curl/CurlHttpClient.h"
#include "engine/scene/Scene.h"
#include "engine/services/OnlineGamesService.h"
#include "engine/services/ServiceScreens.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/player/PlayerManager.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string Read(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

int FreePort() {
    // The kernel's pick for a socket bound to port 0, let go at once.
    const std::string line = "python3 -c 'import socket;s=socket.socket();s.bind((\"127.0.0.1\",0));print(s.getsockname()[1])'";
    FILE* p = popen(line.c_str(), "r");
    int port = 0;
    if (p && std::fscanf(p, "%d", &port) != 1) port = 0;
    if (p) pclose(p);
    return port;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& output) {
    const pid_t pid = fork();
    if (pid == 0) {
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        dup2(fd, 1);
        dup2(fd, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// One blocking request (the game's own transport).
engine::HttpResponse Get(const std::string& url, const std::string& path) {
    engine::curl::CurlHttpClient http(url);
    engine::HttpRequest r;
    r.path = path;
    r.timeoutSeconds = 5;
    const uint64_t id = http.Send(r);
    std::vector<engine::HttpResponse> got;
    for (int i = 0; i < 3000; ++i) {
        http.Poll(got);
        for (auto& a : got)
            if (a.id == id) return a;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return {};
}

// The server, on its own port and data folder, started and stopped as an operator would.
class Board {
public:
    explicit Board(fs::path dir) : dir_(std::move(dir)), port_(FreePort()) { Start(); }
    ~Board() { Stop(SIGTERM); }
    void Start() {
        pid_ = Spawn({HS_SERVER_EXECUTABLE, "--listen", "127.0.0.1:" + std::to_string(port_), "--data-dir", (dir_ / "server").string(),
                      "--rate", "0", "--player-rate", "0", "--verify-threads", "2", "--threads", "4"},
                     {}, dir_ / "server.log");
        for (int i = 0; i < 500; ++i) {
            if (Get(url(), "/healthz").status == 200) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "the server did not start: " << Read(dir_ / "server.log");
    }
    void Stop(int signal) {
        if (pid_ <= 0) return;
        kill(pid_, signal);
        Wait(pid_);
        pid_ = -1;
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    json Fetch(const std::string& path) const {
        const engine::HttpResponse r = Get(url(), path);
        return json::parse(r.body, nullptr, false);
    }
    // The accepted runs the database holds (each run once: its id is the table's key).
    int AcceptedRuns() const {
        const std::string line = "python3 -c 'import sqlite3,sys;print(sqlite3.connect(sys.argv[1]).execute(\"select count(*) from runs\").fetchone()[0])' '" +
                                 (dir_ / "server" / "board.sqlite").string() + "'";
        FILE* p = popen(line.c_str(), "r");
        int n = -1;
        if (p && std::fscanf(p, "%d", &n) != 1) n = -1;
        if (p) pclose(p);
        return n;
    }
    // A counter of /metrics since the server started (its labels as written there), 0 when absent.
    double Metric(const std::string& name) const {
        const std::string text = Get(url(), "/metrics").body;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(name + " ", 0) == 0) return std::stod(line.substr(name.size() + 1));
        return 0;
    }

private:
    fs::path dir_;
    int port_;
    pid_t pid_ = -1;
};

const std::vector<std::string> kHeadless = {"SDL_VIDEODRIVER=offscreen", "SDL_RENDER_DRIVER=software", "SDL_AUDIODRIVER=dummy"};

class OnlineBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(HS_SERVER_EXECUTABLE)) << HS_SERVER_EXECUTABLE << ": build the headless preset first";
        std::string pattern = (fs::temp_directory_path() / "hopscale-online-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        game_ = dir_ / "game";
        board_.emplace(dir_);
    }
    void TearDown() override {
        board_.reset();
        if (!HasFailure()) fs::remove_all(dir_);
    }
    // The game with a bot playing one run to its game over (then it quits), on the board.
    pid_t StartRun(uint64_t seed, std::vector<std::string> extra = {}) {
        std::vector<std::string> argv = {HS_GAME_EXECUTABLE, "--data-dir", game_.string(), "--server", board_->url(),
                                         "--window", "360x640", "--bot", "--bot-restarts", "0", "--bot-miss", "0.3",
                                         "--seed", std::to_string(seed), "--trace", (dir_ / ("trace-" + std::to_string(seed))).string()};
        if (std::find(extra.begin(), extra.end(), "--bot-restarts") != extra.end())
            argv.erase(std::find(argv.begin(), argv.end(), "--bot-restarts"), std::find(argv.begin(), argv.end(), "--bot-miss"));
        argv.insert(argv.end(), extra.begin(), extra.end());
        return Spawn(argv, kHeadless, dir_ / "game.log");
    }
    int PlayRun(uint64_t seed, std::vector<std::string> extra = {}) { return Wait(StartRun(seed, std::move(extra))); }
    // A launch that only signs in (and posts what waits), then quits.
    int Launch(double seconds) {
        return Wait(Spawn({HS_GAME_EXECUTABLE, "--data-dir", game_.string(), "--window", "360x640", "--quit-at",
                           std::to_string(seconds)},
                          kHeadless, dir_ / "game.log"));
    }
    // The games-service lines of a run's trace.
    std::vector<json> GamesLines(uint64_t seed) const {
        std::vector<json> out;
        std::istringstream lines(Read(dir_ / ("trace-" + std::to_string(seed))));
        for (std::string line; std::getline(lines, line);) {
            json j = json::parse(line, nullptr, false);
            if (j.is_object() && j.value("kind", "") == "games") out.push_back(std::move(j));
        }
        return out;
    }
    int FinalPoints(uint64_t seed) const {
        std::istringstream lines(Read(dir_ / ("trace-" + std::to_string(seed))));
        int points = -1;
        for (std::string line; std::getline(lines, line);) {
            json j = json::parse(line, nullptr, false);
            if (j.is_object() && j.value("kind", "") == "final") points = j.value("points", -1);
        }
        return points;
    }
    json Account() const {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(game_, ec))
            if (e.path().filename().string().rfind("online-", 0) == 0 && e.path().extension() == ".json" &&
                e.path().filename().string().find(".bak") == std::string::npos)
                return json::parse(Read(e.path()), nullptr, false);
        return {};
    }
    std::string Outbox() const {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(game_, ec))
            if (e.path().filename().string().rfind("outbox-", 0) == 0 && e.path().extension() == ".json") return Read(e.path());
        return {};
    }
    // The player's row on the all-time board, if any.
    json MyRow() const {
        const json board = board_->Fetch("/v1/boards/best?period=all&limit=100");
        if (!board.is_object()) return {};
        for (const json& row : board.value("rows", json::array()))
            if (row["player_id"] == Account().value("player_id", -1)) return row;
        return {};
    }
    fs::path dir_, game_;
    std::optional<Board> board_;
};

TEST_F(OnlineBoardTest, RunsAfterARestartStartFromWhatTheServerKnowsAndAreAllCounted) {
    // Two restarts: three runs in one launch, each from the progress the last one ended with.
    ASSERT_EQ(PlayRun(31, {"--bot-restarts", "2"}), 0) << Read(dir_ / "game.log");
    int accepted = 0;
    for (const json& g : GamesLines(31)) accepted += g["op"] == "run_accepted";
    EXPECT_EQ(accepted, 3) << Read(dir_ / "game.log");
    EXPECT_EQ(board_->AcceptedRuns(), 3);
    EXPECT_EQ(Read(dir_ / "game.log").find("not counted"), std::string::npos) << Read(dir_ / "game.log");
}

TEST_F(OnlineBoardTest, ARunIsPostedAndTheBoardShowsTheScoreTheServerVerified) {
    ASSERT_EQ(PlayRun(5), 0) << Read(dir_ / "game.log");
    const int points = FinalPoints(5);
    ASSERT_GT(points, 0);
    bool accepted = false;
    for (const json& g : GamesLines(5)) accepted = accepted || (g["op"] == "run_accepted" && g["score"] == points);
    EXPECT_TRUE(accepted) << Read(dir_ / "game.log");
    const json row = MyRow();
    ASSERT_TRUE(row.is_object()) << board_->Fetch("/v1/boards/best?period=all").dump();
    EXPECT_EQ(row["score"], points);
    EXPECT_EQ(row["name"], Account()["name"]);
    EXPECT_EQ(board_->AcceptedRuns(), 1);
    // The token stays out of what the game writes besides its account file.
    const std::string token = Account().value("token", "");
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(Read(dir_ / "game.log").find(token), std::string::npos);
    EXPECT_EQ(Read(dir_ / "trace-5").find(token), std::string::npos);
}

TEST_F(OnlineBoardTest, AServerStoppedDuringPlayGetsTheRunOnceWhenItIsBack) {
    const pid_t game = StartRun(7);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // the run is under way
    board_->Stop(SIGKILL);
    ASSERT_EQ(Wait(game), 0) << "the game plays on to its game over and quits";
    const int points = FinalPoints(7);
    ASSERT_GT(points, 0);
    EXPECT_NE(Outbox().find("\"score\":" + std::to_string(points)), std::string::npos) << "the run waits in the outbox";

    board_->Start();
    ASSERT_EQ(Launch(3), 0);
    EXPECT_EQ(Outbox().find("\"score\""), std::string::npos) << "posted";
    EXPECT_EQ(MyRow().value("score", -1), points);
    ASSERT_EQ(Launch(2), 0);
    EXPECT_EQ(board_->AcceptedRuns(), 1) << "posted once";
}

TEST_F(OnlineBoardTest, KillsOfTheGameOrTheServerDuringAPostLoseNothingAndDoubleNothing) {
    std::mt19937 random(11);
    int ranked = 0;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // A player of its own each round: a run cut off by a kill may leave the progress on the
        // device behind the server's (its last writes unsaved), and later runs of that player
        // would not start from what the server knows.
        game_ = dir_ / ("game" + std::to_string(round));
        const bool killGame = round % 2 == 0;
        const pid_t game = StartRun(20 + round);
        // Once the run is in the outbox its post is on its way: a kill at a random moment of it.
        bool queued = false;
        for (int i = 0; i < 3000 && !queued; ++i) {
            queued = Outbox().find("\"score\"") != std::string::npos;
            if (!queued) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(queued) << Read(dir_ / "game.log");
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 120)(random)));
        if (killGame) {
            kill(game, SIGKILL);
            Wait(game);
        } else {
            board_->Stop(SIGKILL);
            Wait(game);
            board_->Start();
        }
        // The next launch posts what waits.
        const size_t logBefore = Read(dir_ / "game.log").size();
        ASSERT_EQ(Launch(3), 0);
        EXPECT_EQ(Outbox().find("\"score\""), std::string::npos) << "the outbox is empty";
        if (MyRow().is_object()) {
            ++ranked;
        } else {
            // Only a server killed after it took the ticket and before its verdict loses a run
            // (the server's fault), and the game says so.
            EXPECT_FALSE(killGame) << "the run is on the board";
            EXPECT_NE(Read(dir_ / "game.log").find("not counted: lost_by_server", logBefore), std::string::npos);
        }
    }
    EXPECT_GE(ranked, 2);
    EXPECT_EQ(board_->AcceptedRuns(), ranked) << "each run once" << Read(dir_ / "game.log");
}

TEST_F(OnlineBoardTest, ARefusedRunIsNotCountedSaysWhyAndIsNotPostedAgain) {
    // Progress the server never saw: the run cannot be ranked.
    ASSERT_EQ(PlayRun(9, {"--pref", "DIAMOND=500", "--verbose"}), 0);
    bool refused = false;
    for (const json& g : GamesLines(9)) refused = refused || g["op"] == "run_refused";
    EXPECT_TRUE(refused);
    EXPECT_NE(Read(dir_ / "game.log").find("not counted: forged_store"), std::string::npos) << Read(dir_ / "game.log");
    EXPECT_EQ(Outbox().find("\"score\""), std::string::npos);
    ASSERT_EQ(Launch(2), 0);
    EXPECT_EQ(board_->Metric("hopscale_http_requests_total{route=\"POST /v1/runs/{id}\",status=\"422\"}"), 1)
        << "posted once";
    EXPECT_EQ(board_->AcceptedRuns(), 0);
    EXPECT_FALSE(MyRow().is_object());
}

// The daily climb as a player meets it: its button on the start screen, a run on the day's seed
// (the spikes end it while the player stands), on the daily board with the verified score; the
// next launch's try has that run beside as its ghost.
TEST_F(OnlineBoardTest, TheDailyButtonPlaysTheDaysSeedOnTheDailyBoardWithTheDaysBestAsTheGhost) {
    const uint64_t seed = board_->Fetch("/v1/daily")["seed"].get<uint64_t>();
    auto daily = [&](uint64_t n) {
        // The player has the music off: the daily run keeps to it.
        return Wait(Spawn({HS_GAME_EXECUTABLE, "--data-dir", game_.string(), "--server", board_->url(), "--window", "360x640",
                           "--click", "2:ButtonDailyStart", "--tap", "4:left", "--quit-at", "25", "--verbose", "--pref",
                           "MusicOff=1", "--trace", (dir_ / ("trace-" + std::to_string(n))).string()},
                          kHeadless, dir_ / "game.log"));
    };
    ASSERT_EQ(daily(1), 0) << Read(dir_ / "game.log");
    // Two sessions: the player's, then the daily run's, laid on the day's seed.
    std::vector<json> slots;
    int starts = 0, music = 0, effects = 0;
    std::istringstream lines(Read(dir_ / "trace-1"));
    for (std::string line; std::getline(lines, line);) {
        json j = json::parse(line, nullptr, false);
        if (j.value("kind", "") == "desktop" && j.value("op", "") == "start") ++starts;
        // A load's slots come before its start line; the player's session laid none after its own.
        if (starts == 1 && j.value("kind", "") == "slot") slots.push_back(j);
        // Its frames come after its start line.
        if (starts == 2 && j.value("kind", "") == "audio") music += j.value("op", "") == "play_music";
        if (starts == 2 && j.value("kind", "") == "audio") effects += j.value("op", "") == "play_fx";
    }
    EXPECT_EQ(music, 0) << "the music stays off in the daily run";
    EXPECT_GT(effects, 0) << "the effects are on";
    ASSERT_EQ(starts, 2) << Read(dir_ / "game.log");
    const fs::path fresh = dir_ / "fresh";
    ASSERT_EQ(Wait(Spawn({HS_SIM_EXECUTABLE, "--seed", std::to_string(seed), "--seconds", "0.1", "--trace", fresh.string()}, {},
                         dir_ / "sim.log")),
              0);
    std::vector<json> want;
    std::istringstream freshLines(Read(fresh));
    for (std::string line; std::getline(freshLines, line);) {
        json j = json::parse(line, nullptr, false);
        if (j.value("kind", "") == "slot") want.push_back(j);
    }
    ASSERT_GE(want.size(), 20u);
    ASSERT_GE(slots.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        for (const char* k : {"platform", "diamond", "x", "y"}) EXPECT_EQ(slots[i][k], want[i][k]) << "slot " << i << " " << k;
    const int points = FinalPoints(1);
    bool accepted = false;
    for (const json& g : GamesLines(1)) accepted = accepted || (g["op"] == "run_accepted" && g["score"] == points);
    EXPECT_TRUE(accepted) << Read(dir_ / "game.log");
    const json rows = board_->Fetch("/v1/boards/daily")["rows"];
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["score"], points);
    EXPECT_EQ(rows[0]["player_id"], Account()["player_id"]);
    EXPECT_EQ(board_->Fetch("/v1/boards/best?period=all")["entries"], 0);

    const size_t logBefore = Read(dir_ / "game.log").size();
    ASSERT_EQ(daily(2), 0) << Read(dir_ / "game.log");
    EXPECT_NE(Read(dir_ / "game.log").find("the day's best run climbs beside as the ghost", logBefore), std::string::npos)
        << Read(dir_ / "game.log");
    EXPECT_EQ(board_->Fetch("/v1/boards/daily")["rows"].size(), 1u) << "one player, one row: the best of the two";
}

// A click of the window at play-area pixels from the bottom-left (the window is the play area).
void ClickAt(engine::Vec2 at, int windowHeight) {
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = static_cast<Sint32>(std::lround(at.x));
        e.button.y = windowHeight - static_cast<Sint32>(std::lround(at.y));
        SDL_PushEvent(&e);
    }
}

void Press(SDL_Keycode key) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }
}

TEST_F(OnlineBoardTest, ARowsRunIsWatchedFromTheBoardAndEndsOnTheScoreTheRowShows) {
    ASSERT_EQ(PlayRun(5), 0) << Read(dir_ / "game.log");
    const json row = MyRow();
    ASSERT_TRUE(row.is_object()) << board_->Fetch("/v1/boards/best?period=all").dump();
    const std::string runId = row["run_id"];
    const int64_t score = row["score"];

    // Another player, in the window: to a game over, the board, the row pressed, watched at 4x.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    hop::desktop::DesktopOptions o;
    o.width = 540;
    o.height = 960;
    o.dataDir = (dir_ / "watcher").string();
    o.server = board_->url();
    o.seed = 3;
    for (int i = 20; i < 900; ++i) o.screenshots.push_back({i * 0.1, ""});
    o.quitAt = 120;
    int phase = 0;
    double since = 0;
    int64_t watchedPoints = -1;
    hop::desktop::RunHooks hooks;
    hooks.onScreenshot = [&](engine::Scene& scene, const hop::desktop::Screenshot& shot, const std::vector<uint32_t>& argb,
                             int w, int h) {
        auto* pm = scene.FindFirstActive<hop::PlayerManager>();
        auto* board = dynamic_cast<engine::OnlineGamesService*>(engine::GamesService::Main());
        if (!pm || !board) return;
        if (phase == 0 && shot.t > 2.5 && board->online()) {
            Press(SDLK_LEFT);  // the run starts; the spikes catch a character that stands still
            phase = 1;
        } else if (phase == 1 && pm->isGameOver) {
            engine::GameObject* button = scene.FindObject("ButtonLeaderboard");
            auto* b = button ? button->GetComponent<engine::Button>() : nullptr;
            if (!b || !b->IsInteractable()) return;
            if (since == 0) since = shot.t;
            if (shot.t - since < 0.8) return;  // slid in
            ClickAt(engine::RectTransform::ScreenRectOf(*button).center(), h);
            phase = 2;
        } else if (phase == 2) {
            const auto view = board->worldScreen();
            if (!view || view->opacity < 1) return;
            for (size_t i = 0; i < view->rows.size(); ++i) {
                if (view->rows[i].runId != runId) continue;
                std::vector<engine::PixelRect> rects;
                engine::service_screens::LeaderboardRowRects(*view, static_cast<float>(h), rects);
                fs::create_directories(HS_SCREENSHOT_DIR);
                std::string why;
                EXPECT_TRUE(hop::app::WritePng(std::string(HS_SCREENSHOT_DIR) + "/world_board_rows.png", w, h, argb.data(), why)) << why;
                ClickAt({rects[i].x + rects[i].width / 2, rects[i].y + rects[i].height / 2}, h);
                phase = 3;
            }
        }
    };
    hooks.onWatchFrame = [&](hop::app::WatchRun& watch) {
        if (phase == 3) {
            Press(SDLK_4);
            phase = 4;
        }
        if (watch.over() && watchedPoints < 0) {
            watchedPoints = watch.points();
            EXPECT_EQ(watch.speed(), 4);
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    };
    hop::desktop::RunReport report;
    std::string error;
    EXPECT_EQ(hop::desktop::RunGame(o, hooks, report, error), 0) << error;
    EXPECT_GE(phase, 4) << "stopped at step " << phase;
    EXPECT_EQ(watchedPoints, score) << "the watched run ends on the row's score";
}

}  // namespace
