// The screen wipe, the score drop-in, the tutorial hints, the sliding button groups and the
// press feedback, on the real scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/run/GameManager.h"
#include "game/ui/AnimButtonHierarchy.h"
#include "game/ui/AnimationTextTuto.h"
#include "game/ui/AnimationTransition.h"
#include "game/ui/ButtonAnimation.h"
#include "tests/game/UiHarness.h"

using hop::uitest::UiHarness;

namespace {
constexpr double kFrame = 1.0 / 60;
}

TEST(UiAnimationTest, OpeningWipeHoldsThenUncoversTheScreenAndSwitchesOff) {
    UiHarness h;
    EXPECT_TRUE(h.active("Transition")) << "covered before the first frame";
    h.Frame();
    const auto* outStart = h.First("event", "CanvasManager.OnAnimationTransitionOutStart");
    ASSERT_NE(outStart, nullptr);
    EXPECT_EQ(outStart->frame, 1u);
    const double t0 = h.time();
    auto& left = h.get<engine::UIImage>("TransitionLeft");
    EXPECT_EQ(left.color, engine::Camera::main(*h.scene)->backgroundColor);
    // Held until 0.3 s, half way out at 0.6 s (out-quad: 3/4 of the way), gone at 0.9 s.
    h.Seconds(0.3 - kFrame);
    EXPECT_NEAR(h.localX("TransitionLeft"), 0, 1);
    EXPECT_NEAR(h.localX("TransitionRight"), 0, 1);
    h.Seconds(0.3);
    EXPECT_NEAR(h.localX("TransitionLeft"), -540 * 0.75f, 20);
    EXPECT_NEAR(h.localX("TransitionRight"), 540 * 0.75f, 20);
    EXPECT_EQ(h.Count("event", "CanvasManager.OnAnimationTransitionOutEnd"), 0);
    h.Seconds(0.3 + kFrame);
    const auto* outEnd = h.First("event", "CanvasManager.OnAnimationTransitionOutEnd");
    ASSERT_NE(outEnd, nullptr);
    // The wipe's clock starts with the frame it was started in.
    EXPECT_NEAR(outEnd->time - t0, 0.9, 1.5 * kFrame);
    EXPECT_FALSE(h.active("Transition"));
    EXPECT_FLOAT_EQ(h.localX("TransitionLeft"), -540);
    EXPECT_FLOAT_EQ(h.localX("TransitionRight"), 540);
    h.Seconds(2);
    EXPECT_EQ(h.Count("event", "CanvasManager.OnAnimationTransitionOutStart"), 1);
}

TEST(UiAnimationTest, ClosingWipeMeetsAtPointSixAndHandsOverAtPointEight) {
    UiHarness h;
    h.Seconds(1);
    auto& wipe = *h.scene->FindFirstActive<hop::CanvasManager>()->m_animationTransition;
    int called = 0;
    double calledAt = 0;
    h.Forget();
    const double t0 = engine::Time::Main().realtimeSinceStartup();
    wipe.DoAnimationIn([&] {
        ++called;
        calledAt = engine::Time::Main().realtimeSinceStartup();
    });
    EXPECT_TRUE(h.active("Transition"));
    EXPECT_EQ(h.Count("event", "CanvasManager.OnAnimationTransitionInStart"), 1);
    h.Seconds(0.6 - kFrame);
    EXPECT_GT(h.localX("TransitionRight"), 0);
    h.Frame();
    EXPECT_FLOAT_EQ(h.localX("TransitionLeft"), 0);
    EXPECT_FLOAT_EQ(h.localX("TransitionRight"), 0);
    EXPECT_EQ(called, 0);
    h.Seconds(0.25);
    EXPECT_EQ(called, 1);
    EXPECT_NEAR(calledAt - t0, 0.8, kFrame * 1.5);
    const auto* inEnd = h.First("event", "CanvasManager.OnAnimationTransitionInEnd");
    ASSERT_NE(inEnd, nullptr);
    EXPECT_NEAR(inEnd->realtime - t0, 0.8, kFrame * 1.5);
    EXPECT_TRUE(h.active("Transition")) << "the closing wipe stays up for the reload";
}

TEST(UiAnimationTest, ClosingWipeStandsStillWithTheGamesTimeButItsLastPauseRunsInRealTime) {
    UiHarness h;
    h.Seconds(1);
    auto& wipe = *h.cm().m_animationTransition;
    int called = 0;
    engine::Time::Main().timeScale = 0;
    wipe.DoAnimationIn([&] { ++called; });
    h.Seconds(1);
    EXPECT_FLOAT_EQ(h.localX("TransitionLeft"), -540);
    engine::Time::Main().timeScale = 1;
    while (h.localX("TransitionLeft") < 0) h.Frame();
    engine::Time::Main().timeScale = 0;
    h.Seconds(0.1);
    EXPECT_EQ(called, 0);
    h.Seconds(0.15);
    EXPECT_EQ(called, 1);
}

TEST(UiAnimationTest, ScoreDropsInFromAboveAndTheHintsSlideInFromBothSides) {
    UiHarness h;
    h.Frame();
    // Set at the wipe's start, moved on from the next tween step.
    EXPECT_GT(h.must("ScoreDisplay").transform().localPosition().y, 3000);
    // Each hint from its own side, so they never cross on the way in.
    EXPECT_GT(h.localX("TutoRight"), 1500) << "first child from the right";
    EXPECT_LT(h.localX("TutoLeft"), -1500) << "second child from the left";
    h.Seconds(1.05);
    EXPECT_FLOAT_EQ(h.must("ScoreDisplay").transform().localPosition().y, -90);
    EXPECT_FLOAT_EQ(h.localX("TutoLeft"), -215);
    EXPECT_FLOAT_EQ(h.localX("TutoRight"), 215);
}

TEST(UiAnimationTest, FirstTouchPulsesItsHintAndTwoSecondsLaterTheHintsSlideAway) {
    UiHarness h;
    h.Seconds(1.2);
    // This harness's first hop falls; the hints' own timing is checked as if the run went on
    // (what an early game over does to them is the next test's).
    hop::GameManager::OnGameOverEnded.Unsubscribe<&hop::AnimationTextTuto::Hide>(&h.get<hop::AnimationTextTuto>("Tuto"));
    h.TapLeft();
    h.Frame(4);  // 0.07 s after the first touch
    EXPECT_LT(h.scaleX("TutoLeft"), 1);
    EXPECT_FLOAT_EQ(h.scaleX("TutoRight"), 1);
    h.Seconds(1);
    EXPECT_FLOAT_EQ(h.scaleX("TutoLeft"), 1);
    h.TapRight();  // within the two seconds: pulses, does not move the exit
    h.Frame(4);
    EXPECT_LT(h.scaleX("TutoRight"), 1);
    h.Seconds(0.7);  // 1.83 s
    EXPECT_FLOAT_EQ(h.localX("TutoLeft"), -215) << "still waiting for the exit";
    h.Seconds(0.75);  // 0.58 s into the in-back slide, past its pull-back
    EXPECT_GT(h.localX("TutoLeft"), 0) << "sliding out to the right";
    EXPECT_GT(h.localX("TutoRight"), 215) << "to the right as well";
    EXPECT_TRUE(h.active("Tuto"));
    h.Seconds(0.5);
    EXPECT_FALSE(h.active("Tuto"));
    // Both went out to the right and were put back in place for nobody.
    EXPECT_FLOAT_EQ(h.localX("TutoLeft"), -215);
    EXPECT_FLOAT_EQ(h.localX("TutoRight"), 215);
    h.TapLeft();
    h.Frame(4);
    EXPECT_FLOAT_EQ(h.scaleX("TutoLeft"), 1);
}

TEST(UiAnimationTest, PressFeedbackShrinksActsAtPointTwoAndIsBackAtPointFour) {
    constexpr float kPressed = hop::ButtonAnimation::kPressScale;
    UiHarness h({.prefs = {{"LIFE", 0}}});
    h.Frame();
    h.GameOver();
    h.ClickNow("ButtonMask");  // the click lands in the second frame, which starts the feedback
    EXPECT_FALSE(h.active("MaskShopScreen"));
    h.Seconds(0.2 - 2 * kFrame);
    EXPECT_NEAR(h.scaleX("ButtonMask"), kPressed, 0.02f);
    EXPECT_FALSE(h.active("MaskShopScreen"));
    h.Frame();  // 0.2 s
    EXPECT_NEAR(h.scaleX("ButtonMask"), kPressed, 1e-4);
    EXPECT_TRUE(h.active("MaskShopScreen"));
    h.Seconds(0.2);
    EXPECT_FLOAT_EQ(h.scaleX("ButtonMask"), 1);

    // On a button that is off: the same feedback, nothing else.
    h.ClickNow("ButtonCloseMask");
    h.Seconds(1.1);
    h.ClickNow("ButtonContinueWithLife");
    h.Seconds(0.2 - kFrame);
    EXPECT_NEAR(h.scaleX("ButtonContinueWithLife"), kPressed, 1e-4);
    h.Seconds(0.2);
    EXPECT_FLOAT_EQ(h.scaleX("ButtonContinueWithLife"), 1);
    EXPECT_TRUE(h.pm().isGameOver);
    EXPECT_EQ(h.gm().GetLife(), 0);
}

// The smallest size on screen each button of a screen reaches while pressed, against its size at
// rest: one scene per button, so what a press opens never covers the next button.
struct PressedSize {
    std::string name;
    bool feedback = false;
    float rest = 0, pressedW = 0, pressedH = 0;  // the pressed sizes as fractions of the rest's
};

std::vector<PressedSize> PressEveryButton(bool gameOver) {
    auto settle = [gameOver](UiHarness& h) {
        h.Frame();
        if (gameOver) h.GameOver();
        else h.Seconds(1.2);  // the opening wipe has gone
    };
    std::vector<std::string> names;
    {
        UiHarness h({.prefs = {{"LIFE", 1}, {"DIAMOND", 150}}, .rewardedAd = true});
        settle(h);
        std::vector<engine::Button*> buttons;
        h.scene->FindAll(buttons);
        for (engine::Button* b : buttons)
            if (b->gameObject().activeInHierarchy()) names.push_back(b->gameObject().name);
    }
    std::vector<PressedSize> out;
    for (const std::string& name : names) {
        UiHarness h({.prefs = {{"LIFE", 1}, {"DIAMOND", 150}}, .rewardedAd = true});
        settle(h);
        auto* rect = h.must(name).GetComponent<engine::RectTransform>();
        const engine::Rect rest = rect->ScreenRect();
        PressedSize p{name, h.must(name).GetComponent<hop::ButtonAnimation>() != nullptr, rest.width, 1, 1};
        h.Click(name);
        for (int i = 0; i < 30 && h.active(name); ++i) {
            h.Frame();
            const engine::Rect now = rect->ScreenRect();
            p.pressedW = std::min(p.pressedW, now.width / rest.width);
            p.pressedH = std::min(p.pressedH, now.height / rest.height);
        }
        out.push_back(p);
    }
    return out;
}

TEST(UiAnimationTest, APressShrinksEveryButtonOfTheStartAndGameOverScreensToNineTenthsOfItsSize) {
    constexpr float kPressed = hop::ButtonAnimation::kPressScale;
    int withFeedback = 0;
    for (bool gameOver : {false, true}) {
        const std::vector<PressedSize> sizes = PressEveryButton(gameOver);
        EXPECT_FALSE(sizes.empty());
        for (const PressedSize& p : sizes) {
            SCOPED_TRACE(p.name + (gameOver ? " on the game-over screen" : " on the start screen"));
            if (p.feedback) {
                ++withFeedback;
                // Small round buttons and wide pills alike: a press, not a dot.
                EXPECT_NEAR(p.pressedW, kPressed, 2e-3f);
                EXPECT_NEAR(p.pressedH, kPressed, 2e-3f);
            } else {
                // Acts at once, with nothing to shrink.
                EXPECT_FLOAT_EQ(p.pressedW, 1);
                EXPECT_FLOAT_EQ(p.pressedH, 1);
            }
        }
    }
    // The offers, the restart, and the shop, leaderboard, star, music and sound buttons.
    EXPECT_GE(withFeedback, 10);
}

TEST(UiAnimationTest, ASecondPressDuringTheFirstActsOnceAndTheButtonEndsAtItsSize) {
    UiHarness h({.prefs = {{"LIFE", 0}, {"DIAMOND", 300}}});
    h.Frame();
    h.GameOver();
    // Caught while growing back.
    h.ClickNow("ButtonMusic");
    h.Seconds(0.3);
    h.ClickNow("ButtonMusic");
    h.Seconds(0.5);
    EXPECT_FLOAT_EQ(h.scaleX("ButtonMusic"), 1);
    // Caught while shrinking: the first press is never handed on.
    h.ClickNow("ButtonContinueWithDiamond");
    h.Frame(3);
    h.ClickNow("ButtonContinueWithDiamond");
    h.Seconds(0.5);
    EXPECT_EQ(h.store.GetInt("DIAMOND"), 200);
    EXPECT_FLOAT_EQ(h.scaleX("ButtonContinueWithDiamond"), 1);
}

TEST(UiAnimationTest, ButtonGroupsSlideInFromAlternatingSidesAndAPressDoesNotStrandThem) {
    UiHarness h({.prefs = {{"LIFE", 2}}});
    h.Frame();
    h.TapLeft();
    h.Frame(30);
    h.pm().LaunchGameOver();
    while (h.Count("event", "GameManager.OnGameOverEnded") == 0) h.Frame();
    h.Frame();
    EXPECT_GT(h.localX("ButtonContinueWithLife"), 1000);
    EXPECT_LT(h.localX("ButtonContinueWithDiamond"), -1000);
    EXPECT_GT(h.localX("ButtonGet3Life"), 1000);
    EXPECT_LT(h.localX("ButtonGet300Diamonds"), -1000);
    // Pressed while still sliding in: the slide goes on to its place.
    h.Seconds(0.2);
    h.ClickNow("ButtonContinueWithLife");
    h.Seconds(1);
    EXPECT_FLOAT_EQ(h.localX("ButtonContinueWithLife"), -215);
    EXPECT_FLOAT_EQ(h.localX("ButtonContinueWithDiamond"), 215);
    EXPECT_EQ(h.gm().GetLife(), 1);
}

TEST(UiAnimationTest, AButtonGroupSlidesOutAndResetsButAnEmptyOneStays) {
    UiHarness h;
    h.Frame();
    engine::GameObject& empty = h.scene->CreateObject("EmptyGroup", &h.must("Canvas"));
    auto& emptyGroup = empty.AddComponent<hop::AnimButtonHierarchy>();
    emptyGroup.DoAnimOut();
    h.Seconds(1.2);
    EXPECT_TRUE(empty.activeSelf());

    h.GameOver();
    auto& offers = h.get<hop::AnimButtonHierarchy>("OfferButtons");
    offers.DoAnimOut();
    h.Seconds(0.5);
    EXPECT_GT(h.localX("ButtonContinueWithLife"), 500) << "first child to the right";
    EXPECT_LT(h.localX("ButtonContinueWithDiamond"), -500) << "second child to the left";
    h.Seconds(0.6);
    EXPECT_FALSE(h.active("OfferButtons"));
    EXPECT_FLOAT_EQ(h.localX("ButtonContinueWithLife"), -215);
    EXPECT_FLOAT_EQ(h.localX("ButtonContinueWithDiamond"), 215);
}
TEST(UiAnimationTest, AnEarlyDeathTakesTheHintsAwayBeforeTheGameOverScreen) {
    UiHarness h;
    h.Seconds(1.2);
    h.TapLeft();  // this harness's first hop falls: the game-over screen comes within 2.2 s
    bool hintsWithScreen = false;
    for (int i = 0; i < 4 * 60; ++i) {
        h.Frame();
        hintsWithScreen = hintsWithScreen || (h.active("GameOverScreen") && h.active("Tuto"));
    }
    EXPECT_TRUE(h.active("GameOverScreen"));
    EXPECT_FALSE(h.active("Tuto"));
    EXPECT_FALSE(hintsWithScreen) << "a hint was still in view with the game-over screen";
}
