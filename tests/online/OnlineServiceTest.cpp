// The online games service over real sockets: the HTTP worker, sign-in and fallback, the ticket
// pool, the outbox across a stop of the game, and what each answer to a post does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "backends/curl/CurlHttpClient.h"
#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/services/OnlineGamesService.h"
#include "engine/services/ServiceScreens.h"
#include "engine/store/FileStorePersistence.h"
#include "tests/online/TinyBoardServer.h"

namespace {

namespace fs = std::filesystem;
using hop::test::TinyBoardServer;

// A file that cannot be opened reads as an empty string, so a check that some text is absent also
// passes when the file is missing.
std::string Read(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Pumps the service as frames do until `done` or five seconds.
// (The local service is advanced too, as every registered service is in a frame.)
template <class Done>
bool Pump(engine::OnlineGamesService& s, Done done, double seconds = 5, engine::LocalGamesService* local = nullptr) {
    // The limit is real time on the steady clock, so a change of the wall clock cannot cut a wait
    // short or stretch it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        // Each pass reports a 60th of a second but sleeps only about 2 ms, so the service's time
        // can run up to some eight times faster than the limit's.
        s.Advance(1.0 / 60);
        if (local) local->Advance(1.0 / 60);
        // The condition is asked after the advance, so one that already holds still costs the
        // service one step.
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Tests that pass a condition that is never true use this way out to let time go by, and
    // ignore the result.
    return false;
}

// Everything the service keeps, in a folder of its own; the log kept for the test.
struct Device {
    // The folder is emptied first, so a Device starts as a new player even if an earlier one had
    // the same name. Launches on one Device share its files, which is how the tests model stopping
    // and starting the game.
    explicit Device(const std::string& name) : dir(fs::temp_directory_path() / ("hs-online-" + name)) {
        fs::remove_all(dir);
        // The sink holds this object's address, so the Device has to stay where it is and outlive
        // the launches that log; the tests declare it before them.
        previous = engine::Log::SetSink([this](engine::LogLevel, std::string_view text) { log += std::string(text) + "\n"; });
    }
    // The earlier sink goes back before the members are destroyed, so no later line is written to
    // a dead string.
    ~Device() { engine::Log::SetSink(previous); }
    fs::path dir;
    std::string log;
    engine::LogSink previous;
};

// One launch of the game on a device.
struct Launch {
    Launch(Device& d, const std::string& url, engine::OnlineGamesSettings settings = Quick())
        : http(url), gamesFile(d.dir, "games.json", "games service"), accountFile(d.dir, "online.json", "online board"),
          outboxFile(d.dir, "outbox.json", "online board"), local(gamesFile, Local()),
          online(http, local, accountFile, outboxFile, std::move(settings)) {}
    static engine::LocalGamesSettings Local() {
        engine::LocalGamesSettings s;
        s.latency = 0;
        return s;
    }
    static engine::OnlineGamesSettings Quick() {
        engine::OnlineGamesSettings s;
        // Short waits between tries let a failed post go out again well within Pump's five
        // seconds.
        s.retryMin = 0.05;
        s.retryMax = 0.2;
        return s;
    }
    // True means that the answer came in time and was a success, not that the server was reached:
    // with the server away the local board also signs the player in, so tests check online()
    // separately.
    bool SignIn() {
        bool answered = false, ok = false;
        online.SignIn([&](bool success) { answered = true, ok = success; });
        return Pump(online, [&] { return answered; }, 5, &local) && ok;
    }
    engine::curl::CurlHttpClient http;
    engine::FileStorePersistence gamesFile, accountFile, outboxFile;
    engine::LocalGamesService local;
    // Built from the members above, so it stays last: made after them and destroyed before them.
    engine::OnlineGamesService online;
};

// With no ticket in hand the test is marked failed but goes on with an empty one, as gtest's
// ASSERT macros cannot be used in a function that returns a value.
engine::RunTicket TicketOf(engine::OnlineGamesService& s) {
    std::optional<engine::RunTicket> t = s.TakeTicket();
    EXPECT_TRUE(t.has_value());
    return t.value_or(engine::RunTicket{});
}

// Drives the client alone, without the service: a full exchange, a timeout, a port nobody listens
// on and an address that is not HTTP.
TEST(CurlHttpClientTest, CarriesMethodBodyAndTokenAndComesBackWithoutAnAnswerWhenItCannot) {
    TinyBoardServer server(hop::test::FreePort());
    engine::curl::CurlHttpClient http(server.url());
    std::vector<engine::HttpResponse> got;
    // Polls until the answer with this id turns up. After 3000 polls, at least six seconds, it
    // gives up with a default response, and the checks that follow judge that.
    auto wait = [&](uint64_t id) {
        for (int i = 0; i < 3000; ++i) {
            http.Poll(got);
            for (auto& r : got)
                if (r.id == id) return r;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return engine::HttpResponse{};
    };
    engine::HttpRequest echo;
    echo.method = "POST";
    echo.path = "/echo";
    echo.body = R"({"a":1})";
    echo.bearer = "abc";
    const engine::HttpResponse r = wait(http.Send(echo));
    // The echo route answers with an error status on purpose: body and Retry-After must come
    // through with a 429 too.
    ASSERT_EQ(r.status, 429);
    const auto j = nlohmann::json::parse(r.body);
    EXPECT_EQ(j["method"], "POST");
    EXPECT_EQ(j["auth"], "Bearer abc");
    EXPECT_EQ(j["body"], R"({"a":1})");
    // The request never sets a content type, so the client has to add this one itself.
    EXPECT_EQ(j["type"], "application/json");
    EXPECT_EQ(r.retryAfter, 7);

    engine::HttpRequest slow;
    slow.path = "/slow";
    // The route takes 1.5 seconds to answer, so 0.3 runs out first. Status 0 stands for no HTTP
    // answer at all, with the cause in the error text.
    slow.timeoutSeconds = 0.3;
    const engine::HttpResponse late = wait(http.Send(slow));
    EXPECT_EQ(late.status, 0);
    EXPECT_FALSE(late.error.empty());

    // FreePort has let go of the port, so the connection fails. The failure must still come back
    // through Poll, once and under the id that Send gave.
    engine::curl::CurlHttpClient nobody("http://127.0.0.1:" + std::to_string(hop::test::FreePort()));
    engine::HttpRequest any;
    any.path = "/healthz";
    const uint64_t id = nobody.Send(any);
    std::vector<engine::HttpResponse> none;
    for (int i = 0; i < 2000 && none.empty(); ++i) nobody.Poll(none), std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].id, id);
    EXPECT_EQ(none[0].status, 0);

    // The scheme is judged when the client is made; nothing has to be sent to find out.
    engine::curl::CurlHttpClient notHttp("file:///etc/passwd");
    EXPECT_FALSE(notHttp.valid());
}

TEST(OnlineGamesServiceTest, SignsInAsANewPlayerKeepsItsTokenPrivateAndSpareTicketsInHand) {
    TinyBoardServer server(hop::test::FreePort());
    Device device("signin");
    {
        // The inner scope ends this launch, so the files are examined as a stopped game leaves
        // them.
        Launch game(device, server.url());
        ASSERT_TRUE(game.SignIn());
        EXPECT_TRUE(game.online.online());
        EXPECT_EQ(game.online.account().name, "Hopper 7");
        // The test asks for no tickets: the service fills its pool to two by itself after sign-in.
        ASSERT_TRUE(Pump(game.online, [&] { return game.online.spareTickets() == 2; }));
    }
    const fs::path account = device.dir / "online.json";
    struct stat st {};
    ASSERT_EQ(::stat(account.c_str(), &st), 0);
    // Read and write for the owner and nothing for others, because the file holds the player's
    // token.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(Read(account).find(TinyBoardServer::kToken), std::string::npos);
    EXPECT_EQ(device.log.find(TinyBoardServer::kToken), std::string::npos) << "the token reached the log";

    // The next launch is the same player, its spares kept.
    Launch again(device, server.url());
    // Checked before signing in, so these two can only have come from the device's files.
    EXPECT_EQ(again.online.spareTickets(), 2u);
    ASSERT_TRUE(again.SignIn());
    // The counts cover both launches: a second registration would make this 2, and a needless
    // refill would raise the tickets above 2.
    EXPECT_EQ(server.players, 1);
    EXPECT_EQ(server.tickets, 2);
}

TEST(OnlineGamesServiceTest, ARunPlayedWhileTheServerIsAwayWaitsInTheOutboxAndIsPostedOnceWhenItIsBack) {
    // One port is chosen for the whole test, so the server that comes back is found at the address
    // the earlier launches used.
    const int port = hop::test::FreePort();
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    Device device("outbox");
    engine::RunTicket ticket;
    {
        // Held in an optional so that it can be stopped while the launch that talks to it goes on.
        std::optional<TinyBoardServer> server(std::in_place, port);
        Launch game(device, url);
        ASSERT_TRUE(game.SignIn());
        ASSERT_TRUE(Pump(game.online, [&] { return game.online.spareTickets() == 2; }));
        // The ticket is taken while the server is up; the run keeps its id through both later
        // launches.
        ticket = TicketOf(game.online);
        server.reset();  // the server stops during the run

        game.online.SubmitRun(ticket, 42, "the replay");
        // The service learns that the server is gone from a request that fails, so the test waits
        // for online() to turn false.
        ASSERT_TRUE(Pump(game.online, [&] { return !game.online.online(); }));
        // The game stops before the server is back: the run is in the outbox file.
        EXPECT_NE(Read(device.dir / "outbox.json").find(ticket.runId), std::string::npos);
    }
    // Signed in offline, the local board stands in.
    {
        Launch game(device, url);
        EXPECT_TRUE(game.SignIn());
        EXPECT_FALSE(game.online.online());
        // A launch that could not post must have read the run from the file and still hold it.
        EXPECT_FALSE(game.online.outbox().empty());
    }
    TinyBoardServer server(port);
    Launch game(device, url);
    ASSERT_TRUE(game.SignIn());
    ASSERT_TRUE(Pump(game.online, [&] { return game.online.outbox().empty(); }));
    // Stops the test here if there is no outcome, as the next lines dereference it.
    ASSERT_TRUE(game.online.lastOutcome());
    EXPECT_EQ(game.online.lastOutcome()->verdict, engine::RunVerdict::Accepted);
    EXPECT_EQ(game.online.lastOutcome()->score, 42);
    // A further 0.3 seconds gives a wrongly repeated post time to arrive before the list is
    // compared.
    Pump(game.online, [] { return false; }, 0.3);
    EXPECT_EQ(server.posts, std::vector<std::string>{ticket.runId});
    // The run has to leave the file as well as memory, or the next launch would load it again.
    EXPECT_EQ(Read(device.dir / "outbox.json").find(ticket.runId), std::string::npos);
}

// The server gives each case's answer to the first post and accepts later ones, so the number of
// posts shows whether the client tried again. The 4xx cases end after one post, the 5xx cases
// after two.
TEST(OnlineGamesServiceTest, EachAnswerToAPostEndsOrKeepsTheRunAsItShould) {
    struct Case {
        const char* name;
        TinyBoardServer::Answer first;
        engine::RunVerdict verdict;
        int posts;  // how many times the run reaches the server
        const char* reason;
        bool onServer = false;  // the run is there (an earlier post of it was taken)
    };
    // The two reused_ticket cases get the same answer and differ in onServer alone: with it the
    // replay route finds the run with a 200, without it the route gives a 404 and the run counts
    // as lost. The 413 answer has no reason field, so its error text is the reason expected.
    const Case cases[] = {
        {"mismatch", {422, {{"error", "refused"}, {"reason", "mismatch"}, {"message", "another score"}}, ""}, engine::RunVerdict::Refused, 1, "mismatch"},
        {"too large", {413, {{"error", "too_large"}, {"message", "too large"}}, ""}, engine::RunVerdict::Refused, 1, "too_large"},
        {"taken before", {422, {{"error", "refused"}, {"reason", "reused_ticket"}}, ""}, engine::RunVerdict::TakenBefore, 1, "", true},
        {"ticket used, run lost", {422, {{"error", "refused"}, {"reason", "reused_ticket"}}, ""}, engine::RunVerdict::Refused, 1, "lost_by_server"},
        {"busy, then accepted", {503, {{"error", "busy"}}, "1"}, engine::RunVerdict::Accepted, 2, ""},
        {"server error, then accepted", {500, {{"error", "internal"}}, ""}, engine::RunVerdict::Accepted, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Server and device are new for each case, so posts and log lines of one case cannot count
        // for another.
        TinyBoardServer server(hop::test::FreePort());
        int answered = 0;
        // Runs on a server thread with the server's mutex already held, so it may change keptRuns
        // directly but must not lock that mutex again.
        server.onPost = [&](const std::string& id, const nlohmann::json& body) {
            if (c.onServer) server.keptRuns.push_back(id);
            // The first post sees 0 and gets the case's answer; the second sees 1 and is accepted,
            // which makes the busy case two posts.
            if (answered++ == 0) return c.first;
            return TinyBoardServer::Answer{200, {{"status", "accepted"}, {"run_id", id}, {"score", body["score"]}}, ""};
        };
        Device device("answers");
        Launch game(device, server.url());
        ASSERT_TRUE(game.SignIn());
        ASSERT_TRUE(Pump(game.online, [&] { return game.online.spareTickets() > 0; }));
        game.online.SubmitRun(TicketOf(game.online), 17, "the replay");
        // An empty outbox is not enough: the verdict must also have moved on from Waiting. The
        // outcome is dereferenced only once the outbox is empty.
        ASSERT_TRUE(Pump(game.online, [&] {
            return game.online.outbox().empty() && game.online.lastOutcome()->verdict != engine::RunVerdict::Waiting;
        }));
        Pump(game.online, [] { return false; }, 0.5);  // nothing more goes out
        EXPECT_EQ(game.online.lastOutcome()->verdict, c.verdict);
        EXPECT_EQ(game.online.lastOutcome()->reason, c.reason);
        EXPECT_EQ(static_cast<int>(server.posts.size()), c.posts);
        if (c.verdict == engine::RunVerdict::Refused) {
            // For the first case this looks for "not counted: mismatch".
            EXPECT_NE(device.log.find(std::string("not counted: ") + c.reason), std::string::npos);
        }
    }
}

TEST(OnlineGamesServiceTest, ARowsRunIsFetchedAndHandedToTheHostOrTheBoardSaysWhyItCannotAndStays) {
    // The row rectangles and the touch at the end depend on the screen size, so it is fixed first.
    engine::Screen::SetSize(1080, 1920);
    TinyBoardServer server(hop::test::FreePort());
    server.onBoard = [](const std::string& path) -> nlohmann::json {
        // One handler serves all board routes, so the player's own rank is told from the list by
        // its path.
        if (path.find("/rank/") != std::string::npos) return {{"rank", 3}, {"score", 5}, {"entries", 3}};
        return {{"entries", 3},
                {"rows",
                 {{{"rank", 1}, {"player_id", 1}, {"name", "Ann"}, {"score", 30}, {"run_id", "kept"}},
                  {{"rank", 2}, {"player_id", 2}, {"name", "Bo"}, {"score", 20}, {"run_id", "gone"}},
                  {{"rank", 3}, {"player_id", 7}, {"name", "Hopper 7"}, {"score", 5}, {"run_id", "../../players/me"}}}}};
    };
    // Only this run has a replay; "gone" is in neither of the server's lists and gets a 404.
    server.replays["kept"] = "the replay's bytes";
    std::vector<std::string> handed;
    bool refuse = false;
    engine::OnlineGamesSettings settings = Launch::Quick();
    // The callback refers to locals of the test, which are declared before the launch and so
    // outlive it.
    settings.watch = [&](std::string_view bytes, std::string& error) {
        if (refuse) {
            error = "not a replay";
            return false;
        }
        handed.emplace_back(bytes);
        return true;
    };
    Device device("watch");
    Launch game(device, server.url(), std::move(settings));
    ASSERT_TRUE(game.SignIn());
    game.online.ShowLeaderboardUI();
    ASSERT_TRUE(Pump(game.online, [&] { return game.online.worldScreen() && game.online.worldScreen()->rows.size() == 3; }));
    // A copy, so these checks do not depend on what the live screen does next.
    const engine::LeaderboardScreenView view = *game.online.worldScreen();
    EXPECT_TRUE(view.rowsWatchable);
    EXPECT_EQ(view.rows[0].runId, "kept");
    EXPECT_EQ(view.rows[2].runId, "") << "an id that would change the request's path is not used";
    // A row left without a run id cannot be watched, and no fetch starts.
    EXPECT_FALSE(game.online.WatchRow(2));

    // Not on the server: said on the board, which stays.
    ASSERT_TRUE(game.online.WatchRow(1));
    // The notice is there as soon as WatchRow returns, before the service is advanced.
    EXPECT_EQ(game.online.watchNotice(), "LOADING THE RUN...");
    EXPECT_FALSE(game.online.WatchRow(0)) << "one fetch at a time";
    ASSERT_TRUE(Pump(game.online, [&] { return !game.online.fetchingRun(); }));
    EXPECT_EQ(game.online.watchNotice(), "THIS RUN IS NO LONGER KEPT");
    EXPECT_TRUE(game.online.worldScreen() && game.online.worldScreen()->open);

    // Fetched, and refused by the host.
    refuse = true;
    ASSERT_TRUE(game.online.WatchRow(0));
    ASSERT_TRUE(Pump(game.online, [&] { return !game.online.fetchingRun(); }));
    EXPECT_EQ(game.online.watchNotice(), "THIS RUN CANNOT BE SHOWN");
    // The host's own error text goes to the log, while the player sees the general notice.
    EXPECT_NE(device.log.find("cannot be watched (not a replay)"), std::string::npos) << device.log;
    EXPECT_TRUE(game.online.worldScreen() && game.online.worldScreen()->open);
    EXPECT_TRUE(handed.empty());

    // A press on the first row: its run handed to the host, and the board closes.
    refuse = false;
    std::vector<engine::PixelRect> rects;
    engine::service_screens::LeaderboardRowRects(*game.online.worldScreen(), 1920, rects);
    ASSERT_EQ(rects.size(), 3u);
    // The middle of the first row, away from its edges.
    const engine::Vec2 at{rects[0].x + rects[0].width / 2, rects[0].y + rects[0].height / 2};
    game.online.HandleTouches({{5, at, engine::TouchPhase::Began}});
    game.online.HandleTouches({{5, at, engine::TouchPhase::Ended}});
    // The press alone starts the fetch; no frame has been advanced since the touches.
    EXPECT_TRUE(game.online.fetchingRun());
    ASSERT_TRUE(Pump(game.online, [&] { return !handed.empty(); }));
    EXPECT_EQ(handed, std::vector<std::string>{"the replay's bytes"});
    // The screen object is still there after the hand-over, only marked as closed.
    EXPECT_FALSE(game.online.worldScreen()->open);
}

}  // namespace
