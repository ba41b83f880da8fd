// The daily climb and look-aways against the real board: hopscale-server started here on
// 127.0.0.1 with its own SQLite database, the game's sessions played in real time (the server
// takes no run sooner than it lasts) with the game's own transport.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/session/GameSession.h"
#include "app/session/TouchSources.h"
#include "app/tools/Bot.h"
#include "app/tools/DailyGhost.h"
#include "app/tools/RankedRuns.h"
#include "app/tools/Replay.h"
#include "app/tools/ScriptedInput.h"
#include "backends/curl/CurlHttpClient.h"
#include "engine/base/FixedStepClock.h"
#include "engine/loop/DrawListBuilder.h"
#include "engine/store/MemoryStorePersistence.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIText.h"
#include "game/player/GhostCharacter.h"
#include "game/player/PlayerManager.h"
#include "game/run/GameManager.h"
#include "game/run/PlatformLogic.h"
#include "tests/online/TinyBoardServer.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Gives an empty string when the file can't be opened, so a failure message can quote a log that
// was never written.
std::string Read(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// One blocking request through the game's transport.
engine::HttpResponse Ask(const std::string& url, const std::string& path, const std::string& bearer = {}) {
    // Each call makes a client of its own, so the answers polled here can't belong to a session's
    // requests.
    engine::curl::CurlHttpClient http(url);
    engine::HttpRequest r;
    r.path = path;
    r.bearer = bearer;
    r.timeoutSeconds = 5;
    const uint64_t id = http.Send(r);
    std::vector<engine::HttpResponse> got;
    // The 2 ms sleeps add up to at least 6 s, longer than the 5 s request timeout, so the
    // transport can report its own timeout before this loop gives up. If nothing has come by then,
    // the caller gets a default-constructed response.
    for (int i = 0; i < 3000; ++i) {
        http.Poll(got);
        for (auto& a : got)
            if (a.id == id) return a;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return {};
}

json AskJson(const std::string& url, const std::string& path, const std::string& bearer = {}) {
    // With exceptions turned off, a body that is not JSON comes back as a discarded value instead
    // of throwing.
    return json::parse(Ask(url, path, bearer).body, nullptr, false);
}

// The real server on a port and folder of its own.
class Board {
public:
    // Starts the server as a child process and returns once /healthz answers 200. The port is
    // chosen before the fork, so parent and child agree on it. The parent sleeps up to 500 × 20
    // ms, that is 10 s, between its tries. Running out of tries records a test failure but does
    // not throw, so the object still exists and its destructor still ends the child.
    explicit Board(fs::path dir) : dir_(std::move(dir)), port_(hop::test::FreePort()) {
        pid_ = fork();
        if (pid_ == 0) {
            // Standard output and error both go to this file, beside the server's data folder,
            // where log() reads them back.
            const int fd = ::open((dir_ / "server.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            dup2(fd, 1);
            dup2(fd, 2);
            // Named strings, because the pointers passed to execl must stay valid until the call
            // replaces the process.
            const std::string listen = "127.0.0.1:" + std::to_string(port_), data = (dir_ / "server").string();
            execl(HS_SERVER_EXECUTABLE, HS_SERVER_EXECUTABLE, "--listen", listen.c_str(), "--data-dir", data.c_str(), "--rate",
                  "0", "--player-rate", "0", "--verify-threads", "2", "--threads", "4", static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit ends the child without running the exit
            // handlers or flushing the stdio buffers it copied from the test process.
            _exit(127);
        }
        for (int i = 0; i < 500; ++i) {
            if (Ask(url(), "/healthz").status == 200) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "the server did not start: " << Read(dir_ / "server.log");
    }
    ~Board() {
        // A pid of -1 or 0 must never reach kill, which would then signal a whole set of processes
        // instead of one child.
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        // Waits until the child has really ended, so the caller can delete the folder without the
        // server still writing to it.
        waitpid(pid_, &status, 0);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string log() const { return Read(dir_ / "server.log"); }

private:
    fs::path dir_;
    int port_;
    pid_t pid_ = -1;
};

// Touches a test hands in, as a finger would.
struct Fingers : engine::TouchSource {
    std::vector<engine::Touch> next;
    void Poll(double, std::vector<engine::Touch>& out) override {
        // Touches are appended to what is already in out and then forgotten, so each one is
        // delivered in a single poll.
        out.insert(out.end(), next.begin(), next.end());
        next.clear();
    }
};

struct Pose {
    float x, y;
};

// The player's device: its account and outbox outlive its sessions, as the files do.
struct Device {
    engine::curl::CurlHttpClient http;
    engine::MemoryStorePersistence progress, account, outbox;
    explicit Device(const std::string& url) : http(url) {}
};

// One session of the game on the board, as the hosts build it: every run on a ticket, recorded;
// a daily one on the ticket given, with its store empty in memory and the ghost when given.
class Online {
public:
    // Builds the parts and the setup, then the session, whose beforeLoad hook creates ranked_.
    // That hook must have run by the time make_unique returns, because ranked_ is dereferenced
    // straight afterwards. The device must outlive this object, since the session works on
    // pointers into it.
    Online(Device& device, uint64_t seed, std::optional<engine::RunTicket> daily = std::nullopt,
           const hop::app::DailyGhost* ghost = nullptr)
        : clock_(1.0 / 60) {
        hop::app::SessionParts parts;
        parts.clock = &clock_;
        parts.http = &device.http;
        parts.onlineAccount = &device.account;
        parts.outbox = &device.outbox;
        // `daily` is tested here and for the warm-up below, both before it is moved into the
        // shared holder.
        parts.store = daily ? &dailyStore_ : &device.progress;
        hop::app::SessionSetup setup;
        setup.seed = seed;
        setup.width = 540;
        setup.height = 960;
        engine::LocalAdSettings ads;
        std::string why;
        engine::LocalAdService::ParseSettings("init=fail", ads, why);
        setup.ads = hop::app::GameAdSettings(ads, seed);
        setup.games = engine::LocalGamesSettings{};
        setup.online = engine::OnlineGamesSettings{};
        setup.onlineWarmUp = daily ? 0 : 3;
        setup.log = [](engine::LogLevel, std::string_view) {};
        // The hook's captures are const, but what a shared_ptr points to is not, so the ticket can
        // still be moved out inside it.
        auto ticket = std::make_shared<std::optional<engine::RunTicket>>(std::move(daily));
        setup.beforeLoad = [this, ticket](hop::app::GameSession& s) {
            // Uses the session passed in, because session_ is not assigned until the constructor
            // of GameSession has returned.
            ranked_.emplace(*s.online(), "test", hop::app::FormatGamesSettings({}));
            if (*ticket) {
                ranked_->PlayOnly(std::move(**ticket));
                s.online()->SetPlayingDaily(true);
            }
        };
        setup.beforeEachLoad = [this](hop::app::GameSession& s) { ranked_->OnSceneLoad(s); };
        // Must come before the setup is moved into the session on the next line.
        if (ghost) ghost->Attach(setup);
        session_ = std::make_unique<hop::app::GameSession>(parts, std::move(setup));
        // Touches pass through ranked_ on their way to the session. A test that wants a bot to
        // play replaces this inner source and leaves the session's own source alone.
        ranked_->SetInner(&fingers);
        session_->SetTouches(&*ranked_);
        // Taken after loading, so the time spent building the session doesn't make the first
        // frames late.
        started_ = Clock::now();
    }
    ~Online() { session_->Quit(); }

    // One frame, at the pace of real time.
    void Step() {
        // The deadline is counted from the start, not from the previous frame, so a late frame is
        // caught up by the next ones instead of adding drift. The frame length is rounded up from
        // 1/60 s: frame 3600 is due at 60.0012 s, for 60 s of game time.
        std::this_thread::sleep_until(started_ + std::chrono::microseconds(16667) * session_->steps());
        session_->Step();
    }
    template <class F>
    bool StepUntil(F done, double seconds) {
        // The limit is in wall-clock seconds. The condition is tested before the deadline and
        // before any step, so one that already holds costs no frame, and one met by the last step
        // still counts.
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (Clock::now() > until) return false;
            Step();
        }
        return true;
    }
    // A press of the UI object `name`, as a finger gives it.
    void Press(const std::string& name) {
        // The assertions leave only this function; the calling test carries on after a failed
        // press.
        engine::GameObject* o = scene().FindObject(name);
        ASSERT_NE(o, nullptr) << name;
        ASSERT_TRUE(o->activeInHierarchy()) << name;
        const engine::Vec2 at = o->GetComponent<engine::RectTransform>()->ScreenCenter();
        // Press and release share a finger id and a position but go out in two separate frames, so
        // one call advances the session by two steps.
        fingers.next = {{41, at, engine::TouchPhase::Began}};
        Step();
        fingers.next = {{41, at, engine::TouchPhase::Ended}};
        Step();
    }
    engine::Scene& scene() { return session_->scene(); }
    hop::app::GameSession& session() { return *session_; }
    engine::OnlineGamesService& board() { return *session_->online(); }
    hop::app::RankedRuns& ranked() { return *ranked_; }
    int Points() {
        auto* gm = scene().FindFirstActive<hop::GameManager>();
        // Without an active GameManager the result is -1, so a wait for some number of points
        // simply goes on.
        return gm ? gm->GetPoint() : -1;
    }
    Pose Body() {
        // Needs an active PlayerManager. The position is that of its sprite, which is also what
        // the ghost is compared with later.
        auto* pm = scene().FindFirstActive<hop::PlayerManager>();
        return {pm->spriteTransform->position().x, pm->spriteTransform->position().y};
    }
    // The run is over: submitted, then posted and answered.
    std::optional<engine::RunOutcome> Finish() {
        // The session keeps stepping while the answer is awaited, for at most 60 s. On a timeout
        // the result may be empty or still Waiting, so callers check both that it exists and its
        // verdict.
        ranked_->Finish();
        StepUntil([&] { return board().lastOutcome() && board().lastOutcome()->verdict != engine::RunVerdict::Waiting; }, 60);
        return board().lastOutcome();
    }

    Fingers fingers;

private:
    // Members are destroyed in reverse order, so the session goes before ranked_, the daily store
    // and the clock, all of which it was given pointers to.
    engine::FixedStepClock clock_;
    engine::MemoryStorePersistence dailyStore_;
    std::optional<hop::app::RankedRuns> ranked_;
    std::unique_ptr<hop::app::GameSession> session_;
    Clock::time_point started_;
};

// Where the first platforms of a fresh game on `seed` stand.
std::vector<Pose> FirstPlatforms(engine::Scene& scene) {
    std::vector<hop::PlatformLogic*> found;
    scene.FindAll(found);
    std::vector<Pose> out;
    for (hop::PlatformLogic* p : found) out.push_back({p->transform().position().x, p->transform().position().y});
    // Sorting by x lets two scenes be compared index by index, whatever order FindAll returns.
    std::sort(out.begin(), out.end(), [](const Pose& a, const Pose& b) { return a.x < b.x; });
    return out;
}

// Gives each test a temporary folder and a server with an empty database, so the exact row and
// entry counts in the tests hold.
class DailyClimbTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(HS_SERVER_EXECUTABLE)) << HS_SERVER_EXECUTABLE;
        // mkdtemp replaces the X's in place, so the string has to be writable and afterwards holds
        // the real path.
        std::string pattern = (fs::temp_directory_path() / "hopscale-daily-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        board_.emplace(dir_);
    }
    void TearDown() override {
        // The log is read while board_ still exists. The folder is removed after the server has
        // stopped, and it is kept when the test failed.
        if (HasFailure()) std::cerr << board_->log();
        board_.reset();
        if (!HasFailure()) fs::remove_all(dir_);
    }
    fs::path dir_;
    std::optional<Board> board_;
};

// The bot's settings of a short run that ends in a game over.
hop::app::BotSettings ShortRun(double miss = 0.25) {
    hop::app::BotSettings s;
    s.miss = miss;
    s.restarts = 0;
    return s;
}

TEST_F(DailyClimbTest, ARunPausedByLookingAwayIsRecordedWithItsPauseAndVerifiedWithItsScore) {
    Device device(board_->url());
    Online game(device, 11);
    ASSERT_TRUE(game.ranked().recording()) << "the first run is on a ticket";
    hop::app::Bot bot(game.scene(), ShortRun(), 11);
    // Merges the bot's taps with the test's own, so Press can reach the Resume button while the
    // bot stays connected.
    hop::app::BothTouchSources both(game.fingers, bot);
    game.ranked().SetInner(&both);
    ASSERT_TRUE(game.StepUntil([&] { return game.Points() >= 3; }, 30)) << "the bot's run got under way";
    // The player looks away: the run pauses, and comes back paused until Resume.
    ASSERT_TRUE(game.session().LookAway());
    // The recorder is told separately from the session; the replay text is checked for the
    // look-away further down.
    game.ranked().LookAway();
    const int pausedAt = game.Points();
    // 90 frames are 1.5 s, during which the bot is still connected as a touch source.
    for (int i = 0; i < 90; ++i) game.Step();
    EXPECT_EQ(game.Points(), pausedAt) << "the taps on the pause screen are no hops";
    game.Press("ButtonResume");
    ASSERT_TRUE(game.StepUntil([&] { return bot.finished(); }, 120));
    // The game's own count is taken before submitting, to be compared with the score the server
    // reports.
    const int points = game.Points();
    EXPECT_GT(points, pausedAt);
    const std::string replay = game.ranked().text();
    EXPECT_NE(replay.find("\"look_away\":true"), std::string::npos);
    const std::optional<engine::RunOutcome> outcome = game.Finish();
    ASSERT_TRUE(outcome);
    ASSERT_EQ(outcome->verdict, engine::RunVerdict::Accepted) << outcome->reason << ": " << outcome->message;
    EXPECT_EQ(outcome->score, points);
    const json top = AskJson(board_->url(), "/v1/boards/best?period=all");
    ASSERT_EQ(top["rows"].size(), 1u) << top.dump();
    EXPECT_EQ(top["rows"][0]["score"], points);
}

// One `ticket` variable carries the test through its sessions: the first obtains a ticket with the
// button and the second plays it, then a third obtains another and the last plays that beside the
// ghost. Each session is closed by its block before the next begins.
TEST_F(DailyClimbTest, TheDailyButtonPlaysTheDaysSeedOnItsBoardAndTheDaysBestComesBackAsTheGhost) {
    Device device(board_->url());
    // The seed is asked of the server directly, so the expected value doesn't come through the
    // game's own client.
    const json day = AskJson(board_->url(), "/v1/daily");
    const uint64_t seed = day["seed"].get<uint64_t>();
    std::optional<engine::RunTicket> ticket;
    {
        Online game(device, 5);
        ASSERT_TRUE(game.StepUntil([&] { return game.board().Status().offered; }, 10)) << "today's climb is offered";
        // Pressed once the opening wipe has gone, as a player can.
        ASSERT_TRUE(game.StepUntil(
            [&] { return game.scene().FindObject("ButtonDailyStartContent") && !game.scene().FindObject("Transition"); }, 3));
        auto* tries = game.scene().FindObject("ButtonDailyStartTries")->GetComponent<engine::UIText>();
        EXPECT_EQ(tries->text, "5 TRIES TODAY");
        game.Press("ButtonDailyStart");
        // The condition asks once per frame and stores what it gets, so the ticket survives the
        // end of this session.
        ASSERT_TRUE(game.StepUntil([&] { return (ticket = game.board().TakeDailyTicket()).has_value(); }, 10));
        EXPECT_EQ(ticket->board, "daily");
        EXPECT_EQ(ticket->seed, seed) << "the day's seed, the same for everyone";
        EXPECT_EQ(ticket->store, "{}");
        EXPECT_EQ(game.board().Status().attemptsLeft, 4);
        EXPECT_EQ(game.Points(), 0) << "the press was the button's, no hop";
    }
    // This request names no account, and value() falls back to -1 when the answer has no
    // attempts_left.
    EXPECT_EQ(AskJson(board_->url(), "/v1/daily", "").value("attempts_left", -1), -1);

    // The daily run: the day's staircase, played to its game over, posted to the daily board.
    std::vector<Pose> path;  // by frame
    int points = 0;
    // Copied now, because the ticket is moved into the daily session below.
    const std::string runId = ticket->runId;
    // A fresh game of the day's seed (one session at a time), for the platforms it lays.
    std::vector<Pose> want;
    {
        // This session has no HTTP client and no store, so its platforms depend on the seed alone
        // and not on the ticket.
        engine::FixedStepClock clock(1.0 / 60);
        hop::app::SessionParts parts;
        parts.clock = &clock;
        hop::app::SessionSetup fresh;
        fresh.seed = seed;
        fresh.width = 540;
        fresh.height = 960;
        fresh.log = [](engine::LogLevel, std::string_view) {};
        hop::app::GameSession offline(parts, std::move(fresh));
        want = FirstPlatforms(offline.scene());
        // Keeps the comparison below from passing on an empty or nearly empty list.
        ASSERT_GE(want.size(), 10u);
    }
    {
        Online daily(device, 5, std::move(ticket));
        const std::vector<Pose> platforms = FirstPlatforms(daily.scene());
        ASSERT_EQ(platforms.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            // Exact equality is intended: the same seed must give the same floats.
            EXPECT_EQ(platforms[i].x, want[i].x) << i;
            EXPECT_EQ(platforms[i].y, want[i].y) << i;
        }
        // The daily session itself offers no first try.
        daily.Step();
        EXPECT_FALSE(daily.scene().FindObject("ButtonDailyStartContent", true)->activeSelf());
        EXPECT_TRUE(daily.board().Status().playing);
        hop::app::Bot bot(daily.scene(), ShortRun(0.08), 8);
        daily.ranked().SetInner(&bot);
        ASSERT_TRUE(daily.StepUntil(
            [&] {
                // The pose at the end of each frame, by its number.
                path.resize(daily.session().steps() + 1);
                // The condition runs before each step and once after the last, so path[n] is the
                // pose after n steps. One step was already taken above, so the first entry written
                // is path[1]; path[0] stays zero and is not read by the ghost comparison.
                path[daily.session().steps()] = daily.Body();
                return bot.finished();
            },
            120));
        points = daily.Points();
        ASSERT_GT(points, 0) << path.size() << " frames; over " << daily.scene().FindFirstActive<hop::PlayerManager>()->isGameOver;
        const std::optional<engine::RunOutcome> outcome = daily.Finish();
        ASSERT_TRUE(outcome);
        ASSERT_EQ(outcome->verdict, engine::RunVerdict::Accepted) << outcome->reason << ": " << outcome->message;
        EXPECT_EQ(outcome->score, points);
        EXPECT_EQ(outcome->rankDay, 1);
    }
    const json dailyBoard = AskJson(board_->url(), "/v1/boards/daily");
    ASSERT_EQ(dailyBoard["rows"].size(), 1u) << dailyBoard.dump();
    EXPECT_EQ(dailyBoard["rows"][0]["score"], points);
    EXPECT_EQ(dailyBoard["rows"][0]["run_id"], runId);
    EXPECT_EQ(AskJson(board_->url(), "/v1/boards/best?period=all")["entries"], 0) << "not on the best board";

    // The next launch: the day's best is that run; its verified replay becomes the ghost of the
    // next try, which follows the path the run took, frame for frame.
    hop::app::DailyGhost ghost;
    {
        Online game(device, 6);
        // Waits for the replay itself, identified by the run it belongs to, because SetReplay
        // needs its text next.
        ASSERT_TRUE(game.StepUntil([&] { return game.board().dailyBestReplayRun() == runId; }, 10));
        std::string error;
        ASSERT_TRUE(ghost.SetReplay(game.board().dailyBestReplay(), error)) << error;
        game.board().Start();
        ASSERT_TRUE(game.StepUntil([&] { return (ticket = game.board().TakeDailyTicket()).has_value(); }, 10));
        // The count went from 4 to 3 although this is a new session, since the account is kept in
        // the device.
        EXPECT_EQ(game.board().Status().attemptsLeft, 3);
    }
    // Preparation goes in slices of 8 ms until Prepare reports its end; whether the ghost is
    // usable is asserted separately. It is finished before the session starts, so the ghost can be
    // there from the first frame.
    while (!ghost.Prepare(std::chrono::milliseconds(8))) {
    }
    ASSERT_TRUE(ghost.ready());
    Online daily(device, 6, std::move(ticket), &ghost);
    const Pose start = daily.Body();
    bool drawnAhead = false;
    // Writing f + 1 < size avoids the unsigned wrap that size - 1 would give on an empty path. The
    // cap of 900 frames limits this part to about 15 s of real time.
    for (size_t f = 0; f + 1 < path.size() && f < 900; ++f) {
        daily.Step();
        ASSERT_EQ(daily.session().steps(), f + 1);
        auto* g = daily.scene().FindFirstActive<hop::GhostCharacter>();
        ASSERT_NE(g, nullptr);
        ASSERT_TRUE(g->visible()) << "frame " << f + 1;
        // After step f + 1 the ghost must stand exactly where the recorded body stood after as
        // many steps. A lag of a single frame would fail as soon as the body moves.
        ASSERT_EQ(g->transform().position().x, path[f + 1].x) << "frame " << f + 1;
        ASSERT_EQ(g->transform().position().y, path[f + 1].y) << "frame " << f + 1;
        // The drawing is checked once, when the ghost is at least 3 units to the right of the
        // player's start and the two bodies stand apart.
        if (g->transform().position().x - start.x >= 3 && !drawnAhead) {
            engine::DrawList list;
            engine::DrawListBuilder().Build(daily.scene(), engine::Screen::width(), engine::Screen::height(), list);
            int bodies = 0;
            // The comparison adds 1 for each item whose picture is the body.
            for (const engine::DrawItem& item : list.items()) bodies += item.picture.name == "body";
            EXPECT_EQ(bodies, 2) << "the player and the ghost";
            drawnAhead = true;
        }
    }
    // Without this, a run that never got 3 units ahead would skip the drawing check unnoticed.
    EXPECT_TRUE(drawnAhead) << "the recorded run never got a step ahead";
    // No touches were handed to this session, so a changed x would mean that the replay also moved
    // the player.
    EXPECT_EQ(daily.Body().x, start.x) << "nobody touched: the player stayed";
}

}  // namespace
