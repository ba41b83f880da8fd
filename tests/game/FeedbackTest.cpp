// What the player sees answer a run: the landing's squash and dust, the score's pop, the diamond
// flying to its counter, the new-best banner and sparkles (once a run), the death flash.
#include <gtest/gtest.h>

#include "engine/render/ParticleSystem.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UIImage.h"
#include "game/player/LandingFeedback.h"
#include "game/run/GameManager.h"
#include "game/ui/HudFeedback.h"
#include "tests/game/UiHarness.h"

namespace hop::uitest {
namespace {

TEST(FeedbackTest, AScoringLandingSquashesTheBodyPuffsDustAndPopsTheScore) {
    UiHarness h;
    h.Seconds(1.2);
    engine::Transform& body = h.must("Body").transform();
    const engine::Vec3 rest = body.localScale();
    h.gm().AddPoint(1);  // what a landing on a platform does
    EXPECT_GT(body.localScale().x, rest.x * 1.1f) << "squashed wide";
    EXPECT_LT(body.localScale().y, rest.y * 0.9f) << "and flat";
    EXPECT_GT(h.scaleX("ScoreText"), 1.1f);
    EXPECT_GT(h.get<engine::ParticleSystem>("Dust").aliveCount(), 0);
    h.Seconds(0.5);
    EXPECT_NEAR(body.localScale().x, rest.x, rest.x * 1e-3f);
    EXPECT_NEAR(body.localScale().y, rest.y, rest.y * 1e-3f);
    EXPECT_FLOAT_EQ(h.scaleX("ScoreText"), 1);
    EXPECT_EQ(h.get<engine::ParticleSystem>("Dust").aliveCount(), 0);
    EXPECT_EQ(h.get<engine::ParticleSystem>("Sparkles").aliveCount(), 0) << "a first run has no best to beat";
    EXPECT_EQ(h.get<engine::CanvasGroup>("NewBestBanner").alpha, 0);
}

TEST(FeedbackTest, BeatingTheBestShowsTheBannerAndSparklesOnceAndMarksTheBestAtTheGameOver) {
    UiHarness h({.prefs = {{"SCORE_BEST", 2}}});
    h.Seconds(1.2);
    auto& banner = h.get<engine::CanvasGroup>("NewBestBanner");
    h.gm().AddPoint(2);  // ties: not beaten
    EXPECT_EQ(banner.alpha, 0);
    h.gm().AddPoint(1);
    EXPECT_EQ(banner.alpha, 1);
    h.Frame();
    EXPECT_EQ(h.get<engine::UIText>("LastScoreText").color.a, 1.0f) << "the last score still reads beside the banner";
    const int sparkles = h.get<engine::ParticleSystem>("Sparkles").aliveCount();
    EXPECT_GT(sparkles, 10);
    h.Seconds(2);
    EXPECT_EQ(banner.alpha, 0);
    EXPECT_EQ(h.get<engine::UIText>("LastScoreText").color.a, 1.0f);
    h.gm().AddPoint(1);
    EXPECT_EQ(banner.alpha, 0) << "once a run";
    EXPECT_EQ(h.get<engine::ParticleSystem>("Sparkles").aliveCount(), 0);

    h.GameOver();
    EXPECT_EQ(banner.alpha, 1) << "back with the game-over screen";
    EXPECT_EQ(h.get<engine::UIText>("LastScoreText").color.a, 1.0f) << "and the last score with it";
    const engine::Color best = h.get<engine::UIText>("BestScoreText").color;
    EXPECT_NEAR(best.b, HudFeedback::kBestHighlight.b, 1e-3f) << "the best is marked";
    h.ClickNow("ButtonMask");
    h.Seconds(1.5);
    EXPECT_LT(banner.alpha, 0.01f) << "under the shop it gives way";
}

TEST(FeedbackTest, ADiamondFliesToItsCounterWhichPopsAndADeathFlashesWhite) {
    UiHarness h;
    h.Seconds(1.2);
    auto& flyer = h.get<engine::UIImage>("FlyingDiamond0");
    const engine::Vec2 icon = h.get<engine::RectTransform>("DiamondIcon").ScreenCenter();
    h.gm().SetDiamond(h.gm().diamond() + 1);  // a pick-up
    EXPECT_EQ(flyer.color.a, 1);
    const float before = (h.get<engine::RectTransform>("FlyingDiamond0").ScreenCenter() - icon).Length();
    h.Seconds(HudFeedback::kFlightTime * 0.5);
    const float halfway = (h.get<engine::RectTransform>("FlyingDiamond0").ScreenCenter() - icon).Length();
    EXPECT_LT(halfway, before * 0.8f) << "on its way to the counter";
    h.Seconds(HudFeedback::kFlightTime * 0.5 + 0.05);
    EXPECT_EQ(flyer.color.a, 0) << "gone into the counter";
    EXPECT_GT(h.scaleX("DiamondCounter"), 1.05f) << "which pops";
    h.gm().SetDiamond(h.gm().diamond() - 1);  // spending flies nothing
    EXPECT_EQ(h.get<engine::UIImage>("FlyingDiamond1").color.a, 0);

    auto& flash = h.get<engine::UIImage>("DeathFlash");
    EXPECT_EQ(flash.color.a, 0);
    h.pm().LaunchGameOver();
    h.Frame(2);
    EXPECT_GT(flash.color.a, 0.3f);
    h.Seconds(0.4);
    EXPECT_EQ(flash.color.a, 0);
}

}  // namespace
}  // namespace hop::uitest
