// The daily climb's buttons as the player sees them: there only while the games service offers
// the day's climb, saying the tries, faded and asking nothing with none left, the start screen's
// gone once a run starts; a press is the button's (no hop) and asks for the day's run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/session/GameSession.h"
#include "engine/base/FixedStepClock.h"
#include "engine/services/DailyClimb.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIText.h"
#include "game/run/GameManager.h"
#include "game/ui/DailyClimbButton.h"

namespace {

// Runs a real GameSession against a fake climb service and a scripted finger, and reads the
// buttons back from the scene by name. A test writes the fake's status and then steps the session,
// since the fake announces no change: only a later step can bring it to the button. Touches are
// queued in the same way and polled by a step. Who took a press shows in two places, the fake's
// count of starts and GameManager's started().
struct FakeClimb : engine::DailyClimb {
    engine::DailyClimbStatus status;
    int starts = 0;
    engine::DailyClimbStatus Status() const override { return status; }
    // Counts and leaves the status alone, so the offer still stands after a press and a test can
    // press again.
    void Start() override { ++starts; }
};

struct Fingers : engine::TouchSource {
    std::vector<engine::Touch> next;
    // Hands each queued touch over once, whatever the time asked for; left in the queue, a Began
    // would come again with every poll.
    void Poll(double, std::vector<engine::Touch>& out) override {
        out.insert(out.end(), next.begin(), next.end());
        next.clear();
    }
};

struct Game {
    engine::FixedStepClock clock{1.0 / 60};
    Fingers fingers;
    // Declared after the clock and the fingers it is given pointers to, so it is destroyed before
    // them.
    std::unique_ptr<hop::app::GameSession> session;
    FakeClimb climb;
    Game() {
        hop::app::SessionParts parts;
        parts.clock = &clock;
        parts.touches = &fingers;
        hop::app::SessionSetup setup;
        setup.width = 720;
        setup.height = 1280;
        setup.log = [](engine::LogLevel, std::string_view) {};
        session = std::make_unique<hop::app::GameSession>(parts, std::move(setup));
        engine::DailyClimb::SetMain(&climb);
    }
    // Runs before the members go, so the global pointer is cleared while climb still exists;
    // climb, declared last, is destroyed before the session.
    ~Game() { engine::DailyClimb::SetMain(nullptr); }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) session->Step();
    }
    engine::GameObject* Find(const std::string& name) { return session->scene().FindObject(name, true); }
    bool Shown(const std::string& name) { return Find(name)->activeInHierarchy(); }
    std::string Tries(const std::string& name) { return Find(name + "Tries")->GetComponent<engine::UIText>()->text; }
    // The finger comes down in one step and lifts in the next, at the same place, so a call moves
    // the game on by two frames.
    void Touch(engine::Vec2 at) {
        fingers.next = {{5, at, engine::TouchPhase::Began}};
        session->Step();
        fingers.next = {{5, at, engine::TouchPhase::Ended}};
        session->Step();
    }
    engine::Vec2 Centre(const std::string& name) { return Find(name)->GetComponent<engine::RectTransform>()->ScreenCenter(); }
};

TEST(DailyClimbButtonTest, TheTriesReadAsTheServerCountsThem) {
    struct Case {
        int attempts, left;
        bool starting;
        const char* says;
    };
    // With -1 for the tries left, the text falls back to the day's allowance. Starting wins over
    // the count: 4 of 5 left still reads STARTING...
    for (const Case& c : std::vector<Case>{{5, 5, false, "5 TRIES TODAY"},
                                           {5, 2, false, "2 TRIES LEFT TODAY"},
                                           {5, 1, false, "1 TRY LEFT TODAY"},
                                           {5, 0, false, "NO TRIES LEFT TODAY"},
                                           {3, -1, false, "3 TRIES A DAY"},
                                           {5, 4, true, "STARTING..."}})
        EXPECT_EQ(hop::DailyClimbButton::TriesText(c.attempts, c.left, c.starting), c.says);
}

TEST(DailyClimbButtonTest, ShownOnlyWhileOfferedFadedWithNoTryLeftAndTheStartOneLeavesWithTheRun) {
    Game game;
    game.Steps(90);  // past the opening wipe
    EXPECT_FALSE(game.Shown("ButtonDailyStart")) << "no daily climb offered: no button";

    game.climb.status = {true, false, false, 5, 5};
    game.Steps(1);
    ASSERT_TRUE(game.Shown("ButtonDailyStart"));
    EXPECT_EQ(game.Tries("ButtonDailyStart"), "5 TRIES TODAY");
    game.Touch(game.Centre("ButtonDailyStart"));
    EXPECT_EQ(game.climb.starts, 1);
    auto* gm = game.session->scene().FindFirstActive<hop::GameManager>();
    EXPECT_FALSE(gm->started()) << "the press was the button's, not the run's first touch";

    game.climb.status.attemptsLeft = 0;
    game.Steps(1);
    EXPECT_EQ(game.Tries("ButtonDailyStart"), "NO TRIES LEFT TODAY");
    EXPECT_EQ(game.Find("ButtonDailyStart")->GetComponent<engine::CanvasGroup>()->alpha, 0.5f);
    // The faded button must still swallow the touch: neither the count of starts nor started() may
    // change.
    game.Touch(game.Centre("ButtonDailyStart"));
    EXPECT_EQ(game.climb.starts, 1) << "no try left: the press asks for nothing";
    EXPECT_FALSE(gm->started()) << "nor is it a tap on the run";

    // A daily run's own start screen offers no first try.
    game.climb.status = {true, false, true, 5, 4};
    game.Steps(1);
    EXPECT_FALSE(game.Shown("ButtonDailyStart"));
    // Only this flag changes, so the button's return shows that playing had hidden it. It also has
    // to be back on screen for its leaving with the run to mean anything.
    game.climb.status.playing = false;
    game.Steps(1);
    ASSERT_TRUE(game.Shown("ButtonDailyStart"));

    // A tap on the play area starts the run: the start screen's button goes.
    game.Touch({100, 700});
    ASSERT_TRUE(gm->started());
    game.Steps(1);
    EXPECT_FALSE(game.Shown("ButtonDailyStart"));
    EXPECT_FALSE(game.Shown("ButtonDailyAgain")) << "the game-over screen's waits for the game over";
}

}  // namespace
