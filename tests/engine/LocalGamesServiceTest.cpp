// The local games service: sign-in, score reports, its saved state and its leaderboard screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/services/LocalGamesService.h"
#include "engine/store/FileStorePersistence.h"
#include "engine/store/MemoryStorePersistence.h"

using namespace engine;

namespace {

constexpr double kStep = 1.0 / 60.0;

void Pump(LocalGamesService& s, double seconds) {
    // Rounds to the nearest step, so 0.6 s is 36 calls even if the division comes out slightly
    // below that.
    for (int i = 0, n = static_cast<int>(seconds / kStep + 0.5); i < n; ++i) s.Advance(kStep);
}

// Without rivals a board holds nothing but what the test reports.
LocalGamesSettings NoRivals() {
    LocalGamesSettings s;
    s.rivals.clear();
    return s;
}

// Signs in and waits for the answer.
void SignIn(LocalGamesService& s) {
    s.SignIn({});
    // Follows the configured latency and adds 0.1 s, so the answer is in whatever latency a test
    // sets.
    Pump(s, s.settings().latency + 0.1);
    // A failed ASSERT in a helper returns from the helper only; the calling test carries on.
    ASSERT_TRUE(s.signedIn());
}

class LocalGamesServiceTest : public ::testing::Test {
protected:
    void SetUp() override { Screen::SetSize(1080, 1920); }
};

TEST_F(LocalGamesServiceTest, SignInAnswersLaterWithTheConfiguredResult) {
    for (bool succeeds : {true, false}) {
        MemoryStorePersistence file;
        LocalGamesSettings settings;
        settings.signInSucceeds = succeeds;
        LocalGamesService games(file, settings);
        // Empty until the callback runs, which keeps "no answer yet" apart from an answer of
        // false.
        std::optional<bool> answer;
        games.SignIn([&](bool ok) { answer = ok; });
        EXPECT_FALSE(answer.has_value());  // never inside the call
        // 0.4 s here and 0.6 s after the next pump enclose the default latency.
        Pump(games, 0.4);
        EXPECT_FALSE(answer.has_value());
        Pump(games, 0.2);
        // An empty optional equals neither true nor false, so this also fails when no answer came.
        EXPECT_EQ(answer, succeeds);
        EXPECT_EQ(games.signedIn(), succeeds);
    }
}

TEST_F(LocalGamesServiceTest, ActivationMakesItTheActiveSocialServiceUntilItIsGone) {
    MemoryStorePersistence file;
    {
        LocalGamesService games(file);
        // Constructing a service does not make it the active one; only Activate does.
        EXPECT_NE(GamesService::ActiveSocial(), &games);
        games.Activate();
        EXPECT_EQ(GamesService::ActiveSocial(), &games);
    }
    // The destructor has to clear the shared pointer, or later callers would reach a destroyed
    // object.
    EXPECT_EQ(GamesService::ActiveSocial(), nullptr);
}

TEST_F(LocalGamesServiceTest, ScoresAreTakenOnlyWhenSignedInAndTheBoardKeepsTheBest) {
    MemoryStorePersistence file;
    LocalGamesService games(file, NoRivals());
    std::vector<bool> answers;
    auto note = [&](bool ok) { answers.push_back(ok); };
    games.ReportScore(10, "board", note);
    Pump(games, 0.6);
    // A refused report is still answered, with false and after the latency.
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_FALSE(games.BestScore("board"));

    SignIn(games);
    games.ReportScore(30, "board", note);
    // A lower score is accepted and answered with true, but the best stays at 30.
    games.ReportScore(20, "board", note);
    games.ReportScore(5, "", note);  // no leaderboard named
    Pump(games, 0.6);
    // The list keeps growing through the test, so its first false is the report made while signed
    // out.
    EXPECT_EQ(answers, (std::vector<bool>{false, true, true, false}));
    EXPECT_EQ(games.BestScore("board"), 30);
    EXPECT_FALSE(games.BestScore("other"));

    games.SignOut();
    games.ReportScore(99, "board", note);
    Pump(games, 0.6);
    EXPECT_EQ(answers.back(), false);
    // Signing out leaves the stored scores in place, and the refused 99 does not reach the board.
    EXPECT_EQ(games.BestScore("board"), 30);
}

TEST_F(LocalGamesServiceTest, TheStateSurvivesInItsOwnFileWrittenAtomically) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("hopscale-games-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    {
        // Declared before the service, which refers to it, so it is destroyed after it. The block
        // ends both before the file is opened again.
        FileStorePersistence file(dir, "games.json", "games service");
        LocalGamesService games(file);
        SignIn(games);
        games.ReportScore(77, "best", {});
        Pump(games, 0.6);
        EXPECT_TRUE(std::filesystem::exists(dir / "games.json"));
        // A finished save leaves no temporary file beside the real one.
        EXPECT_FALSE(std::filesystem::exists(dir / "games.json.tmp"));
    }
    {
        FileStorePersistence file(dir, "games.json", "games service");
        LocalGamesService games(file);
        // Read without signing in: the score comes from the file alone.
        EXPECT_EQ(games.BestScore("best"), 77);
        // The rivals met with the board are kept with it.
        EXPECT_EQ(games.Standings("best").size(), games.settings().rivals.size() + 1);
    }
    // A damaged file is reported, kept aside, and the service starts afresh.
    { std::ofstream(dir / "games.json") << "{not json"; }
    // Without the backup there is no good copy to fall back on, which forces the fresh start this
    // part is about.
    std::filesystem::remove(dir / "games.json.bak");
    std::vector<std::string> warnings;
    // The sink writes to a local vector by reference, so it must not stay installed once this test
    // has returned.
    LogSink previous = Log::SetSink([&](LogLevel level, std::string_view text) {
        if (level == LogLevel::Warning) warnings.emplace_back(text);
    });
    {
        FileStorePersistence file(dir, "games.json", "games service");
        LocalGamesService games(file);
        EXPECT_FALSE(games.BestScore("best"));
    }
    // Put back before the checks, because a failing ASSERT returns at once and would leave the
    // sink pointing at a dead vector.
    Log::SetSink(previous);
    ASSERT_FALSE(warnings.empty());
    // Searching backwards from position 0 can only match at the very start, so this tests for the
    // prefix, which is the label given to the persistence.
    for (const std::string& w : warnings) EXPECT_EQ(w.rfind("games service: ", 0), 0u) << w;
    EXPECT_NE(warnings[0].find((dir / "games.json").string()), std::string::npos) << warnings[0];
    EXPECT_TRUE(std::filesystem::exists(dir / "games.json.corrupt-1"));
    std::filesystem::remove_all(dir);
}

TEST_F(LocalGamesServiceTest, RejectsAStateOfTheWrongShape) {
    // In turn: an unknown version, no player, a score that is not a whole number, and a list where
    // an object belongs.
    for (const char* doc : {R"({"version":2,"player":{"id":"a","name":"b"}})", R"({"version":1})",
                            R"({"version":1,"player":{"id":"a","name":"b"},"leaderboards":{"x":[{"id":"a","name":"b","score":1.5}]}})",
                            R"([1,2])"}) {
        MemoryStorePersistence file(doc);
        LogSink previous = Log::SetSink([](LogLevel, std::string_view) {});
        LocalGamesService games(file);
        // Restored right after the constructor, where the state is read, so only the expected
        // complaints are silenced.
        Log::SetSink(previous);
        EXPECT_TRUE(games.Standings("x").empty()) << doc;
    }
    // The same structure as the third text above but with a whole number as the score, which shows
    // that the structure itself is accepted.
    MemoryStorePersistence good(R"({"version":1,"player":{"id":"me","name":"Me"},"leaderboards":{"x":[{"id":"me","name":"Me","score":12}]}})");
    LocalGamesService games(good);
    EXPECT_EQ(games.BestScore("x"), 12);
}

TEST_F(LocalGamesServiceTest, TheLeaderboardScreenListsTheTopScoresWithThePlayerHighlighted) {
    MemoryStorePersistence file;
    LocalGamesSettings s;
    // The player's 35 will fall between B and C, giving rank 3, one below the two rows shown.
    s.rivals = {{"A", 50}, {"B", 40}, {"C", 30}};
    s.rowsShown = 2;
    LocalGamesService games(file, s);
    games.SetDefaultLeaderboardForUI("best");
    games.ShowLeaderboardUI();  // signed out: nothing to show
    EXPECT_FALSE(games.Active());

    SignIn(games);
    games.ReportScore(35, "best", {});
    Pump(games, 0.6);
    games.ShowLeaderboardUI();
    ASSERT_TRUE(games.Active());
    auto view = games.leaderboardScreen();
    ASSERT_TRUE(view);
    // The top two, then the player's own row below them.
    ASSERT_EQ(view->rows.size(), 3u);
    EXPECT_EQ(view->rows[0].name, "A");
    EXPECT_EQ(view->rows[1].name, "B");
    // The rank counts the whole board, not the rows on screen; C, now fourth, is left out.
    EXPECT_EQ(view->rows[2].rank, 3);
    EXPECT_EQ(view->rows[2].score, 35);
    EXPECT_TRUE(view->rows[2].localPlayer);
    EXPECT_FALSE(view->rows[0].localPlayer);

    const PixelRect c = view->closeButton;
    const Vec2 centre{c.x + c.width / 2, c.y + c.height / 2};
    // A full tap in the middle of the screen, away from the control, must not close the board.
    games.HandleTouches({Touch{1, {540, 960}, TouchPhase::Began}});
    games.HandleTouches({Touch{1, {540, 960}, TouchPhase::Ended}});
    EXPECT_TRUE(games.Active());
    games.HandleTouches({Touch{2, centre, TouchPhase::Began}});
    games.HandleTouches({Touch{2, centre, TouchPhase::Ended}});
    EXPECT_FALSE(games.Active());
    EXPECT_FALSE(games.leaderboardScreen());
}

TEST(LocalGamesServiceSettingsTest, ParsesTheCompactText) {
    LocalGamesSettings s;
    std::string error;
    ASSERT_TRUE(LocalGamesService::ParseSettings("signin=fail,latency=2", s, error)) << error;
    EXPECT_FALSE(s.signInSucceeds);
    EXPECT_EQ(s.latency, 2);
    for (const char* bad : {"signin=maybe", "latency=-1", "latency=x", "name=bob", "signin"}) {
        // A rejected text must leave the values of the successful parse above, fail and 2,
        // untouched.
        EXPECT_FALSE(LocalGamesService::ParseSettings(bad, s, error)) << bad;
        EXPECT_FALSE(s.signInSucceeds);
        EXPECT_EQ(s.latency, 2);
    }
}

}  // namespace
