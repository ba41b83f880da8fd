// One fader for every screen: what it shows, and when the screen takes and blocks touches.
#include <gtest/gtest.h>

#include "engine/base/FixedStepClock.h"
#include "engine/loop/GameLoop.h"
#include "engine/scene/Scene.h"
#include "engine/state/EngineState.h"
#include "engine/ui/CanvasGroup.h"
#include "game/ui/ScreenFader.h"

using hop::ScreenFader;

namespace {

// A screen with a running loop at 0.1 seconds a step, so a fade of one second takes about ten
// frames. The loop works on the scene and the clock, which are therefore declared before it.
struct Screen {
    engine::EngineStateScope state{1};
    engine::Scene scene;
    engine::FixedStepClock clock{0.1};
    engine::GameLoop loop{scene, clock};
    engine::CanvasGroup* group = nullptr;
    Screen() {
        scene.Load([this](engine::Scene& s) { group = &s.CreateObject("screen").AddComponent<engine::CanvasGroup>(); });
        // The screen starts switched off with both touch flags false, so a true value seen later
        // was set by the fader.
        group->gameObject().SetActive(false);
        group->interactable = group->blocksRaycasts = false;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) loop.Frame();
    }
};

}  // namespace

TEST(ScreenFaderTest, AScreenThatFollowsTouchesTakesThemWhileSeenAndBlocksThemUntilGone) {
    Screen s;
    ScreenFader fader(ScreenFader::Touches::FollowFade);
    int shown = 0, hidden = 0;
    fader.Show(s.group, 1.0f, [&] { ++shown; });
    EXPECT_TRUE(s.group->gameObject().activeSelf());
    EXPECT_EQ(s.group->alpha, 0.0f);
    EXPECT_TRUE(s.group->interactable && s.group->blocksRaycasts) << "touches from the first frame of the fade-in";
    // Half of the fade: the alpha must be strictly between its ends, which rules out a jump.
    s.Frames(5);
    EXPECT_GT(s.group->alpha, 0.0f);
    EXPECT_LT(s.group->alpha, 1.0f);
    // Eleven frames in all, one more than ten steps of 0.1, so rounding in the summed time can't
    // leave the fade unfinished.
    s.Frames(6);
    EXPECT_EQ(s.group->alpha, 1.0f);
    EXPECT_EQ(shown, 1);

    fader.Hide(s.group, 1.0f, [&] { ++hidden; });
    EXPECT_FALSE(s.group->interactable) << "no touch is taken once the screen starts to leave";
    s.Frames(5);
    EXPECT_TRUE(s.group->blocksRaycasts) << "the leaving screen still covers what is under it";
    EXPECT_TRUE(s.group->gameObject().activeSelf());
    s.Frames(6);
    EXPECT_FALSE(s.group->blocksRaycasts);
    EXPECT_FALSE(s.group->gameObject().activeSelf());
    EXPECT_EQ(s.group->alpha, 0.0f);
    EXPECT_EQ(hidden, 1);
    // Hiding must run its own callback and not the one left from Show.
    EXPECT_EQ(shown, 1);
}

TEST(ScreenFaderTest, ANewFadeStopsTheRunningOneAndAPlainScreenKeepsItsTouchFlags) {
    Screen s;
    ScreenFader fader;
    int shown = 0, faded = 0;
    fader.Show(s.group, 1.0f, [&] { ++shown; });
    // The fade-in is under way and far from its end when the next fade replaces it.
    s.Frames(3);
    fader.Fade(s.group, 0.8f, 0.0f, 0.5f, [&] { ++faded; });
    // The new fade needs five frames. Ten also carry the time past the end of the first one, so
    // its callback would have run by now if it had not been stopped.
    s.Frames(10);
    EXPECT_EQ(shown, 0) << "the stopped fade-in never completes";
    EXPECT_EQ(faded, 1);
    EXPECT_FALSE(s.group->gameObject().activeSelf()) << "faded to 0: switched off";
    EXPECT_FALSE(s.group->interactable || s.group->blocksRaycasts) << "a plain screen's flags are its own";
}
