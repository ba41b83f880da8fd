// The rate prompt: counting game overs, the prompt past the threshold and its three answers.
#include <gtest/gtest.h>

#include "game/ui/RateUsManager.h"
#include "tests/game/UiHarness.h"

using hop::uitest::UiHarness;

namespace {

// Runs the rate prompt against one stored integer under kKey: a count of game overs up to 30, or
// -1 once the player has given a final answer. GameOverStarts advances the count or brings up the
// prompt, and Prompted also waits out the fade-in, because the buttons answer nothing before it
// ends. Tests that start the store at 30 stand one game over away from the prompt.
constexpr const char* kKey = "NUMOFLEVELPLAYED";

void GameOverStarts(UiHarness& h) {
    h.gm().GameOverStart();
    h.Frame();
}

// A prompt faded in and answering.
void Prompted(UiHarness& h) {
    GameOverStarts(h);
    // An ASSERT in a helper returns from the helper alone, so the calling test goes on after a
    // failure here.
    ASSERT_TRUE(h.active("RateUsPopup"));
    h.Seconds(1.05);
    ASSERT_FLOAT_EQ(h.get<engine::CanvasGroup>("RateUsPopup").alpha, 1);
}

}  // namespace

TEST(UiRateUsTest, AFreshInstallIsAskedAtTheThirtyFirstGameOverAndTheCountStopsThere) {
    UiHarness h;
    h.Seconds(1);
    EXPECT_FALSE(h.active("RateUsPopup"));
    for (int n = 1; n <= 30; ++n) {
        h.Forget();
        GameOverStarts(h);
        EXPECT_EQ(h.store.GetInt(kKey), n);
        EXPECT_GE(h.Find("store", "flush", h.Find("store", "set_int NUMOFLEVELPLAYED=" + std::to_string(n))), 0) << n;
        EXPECT_FALSE(h.active("RateUsPopup")) << n;
    }
    // The stored 30 has reached the threshold, so game over 31 shows the prompt in place of
    // counting; a flush still follows although 31 is not written.
    h.Forget();
    GameOverStarts(h);
    EXPECT_TRUE(h.active("RateUsPopup"));
    EXPECT_EQ(h.store.GetInt(kKey), 30);
    EXPECT_EQ(h.Find("store", "set_int NUMOFLEVELPLAYED=31"), -1);
    EXPECT_GE(h.Find("store", "flush"), 0);
}

TEST(UiRateUsTest, YesOpensTheStorePageOnlyOnceFadedInAndIsTheFinalAnswer) {
    UiHarness h({.prefs = {{kKey, 30}}});
    h.Seconds(1);
    GameOverStarts(h);
    h.Seconds(0.4);
    h.ClickNow("ButtonRateYes");  // still fading in: nothing
    EXPECT_EQ(h.Count("url", "market://details?id=org.hopscale.game"), 0);
    EXPECT_EQ(h.store.GetInt(kKey), 30);
    // 0.4 s plus 0.7 s is 1.1 s since the game over, past the 1.05 s after which Prompted expects
    // full alpha.
    h.Seconds(0.7);
    h.ClickNow("ButtonRateYes");
    EXPECT_EQ(h.Count("url", "market://details?id=org.hopscale.game"), 1);
    EXPECT_EQ(h.store.GetInt(kKey), -1);
    EXPECT_GE(h.Find("store", "flush", h.Find("store", "set_int NUMOFLEVELPLAYED=-1")), 0);
    h.Seconds(0.4);
    EXPECT_TRUE(h.active("RateUsPopup"));
    h.ClickNow("ButtonRateLater");  // the first answer stands: the player who said yes is not asked again
    h.ClickNow("ButtonRateNever");
    EXPECT_EQ(h.store.GetInt(kKey), -1);
    // Later stores 0 when it answers, so a write of 0 would show that the second press had been
    // taken.
    EXPECT_EQ(h.Find("store", "set_int NUMOFLEVELPLAYED=0"), -1);
    h.Seconds(1.1);
    EXPECT_FALSE(h.active("RateUsPopup"));
    EXPECT_EQ(h.get<engine::Button>("ButtonRateYes").onClick.listenerCount(), 0);
    EXPECT_EQ(h.Count("url", "market://details?id=org.hopscale.game"), 1);
}

TEST(UiRateUsTest, AYesThatNothingCanOpenSaysSoAndStillCounts) {
    UiHarness h({.prefs = {{kKey, 30}}});
    h.linksOpen = false;
    h.Seconds(1);
    Prompted(h);
    h.ClickNow("ButtonRateYes");
    EXPECT_EQ(h.text("LinkNoticeText"), "THE STORE COULD NOT BE OPENED");
    EXPECT_EQ(h.store.GetInt(kKey), -1);
}

TEST(UiRateUsTest, NeverStopsTheCountingForGoodAndLaterStartsItAgain) {
    {
        UiHarness h({.prefs = {{kKey, 30}}});
        h.Seconds(1);
        Prompted(h);
        h.ClickNow("ButtonRateNever");
        EXPECT_EQ(h.store.GetInt(kKey), -1);
        EXPECT_EQ(h.Count("url", "market://details?id=org.hopscale.game"), 0);
        h.Seconds(1.1);
        h.Forget();
        // 40 game overs are more than the 30 a fresh count needs, so counting that had quietly
        // started again would show here as a changed value or a prompt.
        for (int i = 0; i < 40; ++i) GameOverStarts(h);
        EXPECT_EQ(h.store.GetInt(kKey), -1);
        EXPECT_EQ(h.Find("store", "set_int NUMOFLEVELPLAYED=-1"), -1) << "nothing is written any more";
        EXPECT_FALSE(h.active("RateUsPopup"));
    }
    {
        UiHarness h({.prefs = {{kKey, 30}}});
        h.Seconds(1);
        Prompted(h);
        h.ClickNow("ButtonRateLater");
        EXPECT_EQ(h.store.GetInt(kKey), 0);
        h.Seconds(1.1);
        GameOverStarts(h);
        EXPECT_EQ(h.store.GetInt(kKey), 1);
        EXPECT_FALSE(h.active("RateUsPopup"));
    }
}

TEST(UiRateUsTest, AnUnansweredPromptComesBackAndAnswersOncePerPress) {
    UiHarness h({.prefs = {{kKey, 0}}});
    h.Seconds(1);
    // With the threshold at 0 a stored 0 already suffices, so the first game over prompts and no
    // thirty rounds are needed.
    h.get<hop::RateUsManager>("RateUs").NumberOfLevelPlayedToShowRateUs = 0;
    Prompted(h);
    Prompted(h);  // shown again at the next game over, the count untouched
    EXPECT_EQ(h.store.GetInt(kKey), 0);
    EXPECT_EQ(h.get<engine::Button>("ButtonRateYes").onClick.listenerCount(), 1);
    h.ClickNow("ButtonRateYes");
    EXPECT_EQ(h.Count("url", "market://details?id=org.hopscale.game"), 1);
    EXPECT_EQ(h.store.GetInt(kKey), -1);
}
