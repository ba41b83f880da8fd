// What the player sees answer a run: the landing's squash and dust, the score's pop, the diamond
// flying to its counter, the counters counting rewards and spending, the new-best banner and
// sparkles (once a run), the death flash.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderers.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UIImage.h"
#include "game/player/LandingFeedback.h"
#include "game/run/GameManager.h"
#include "game/ui/CountingText.h"
#include "game/ui/HudFeedback.h"
#include "game/world/MainCameraManager.h"
#include "tests/game/UiHarness.h"

namespace hop::uitest {
namespace {

// No hop is played. The effects start inside the AddPoint call itself, as no frame runs between it
// and the first checks.
TEST(FeedbackTest, AScoringLandingSquashesTheBodyPuffsDustAndPopsTheScore) {
    UiHarness h;
    h.Seconds(1.2);
    engine::Transform& body = h.must("Body").transform();
    // A copy, not a reference: the scale changes during the squash, and the later checks need the
    // resting value. The scales are compared as ratios to it, so the body's own size does not
    // matter.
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

// A scoring landing seen with the camera held at half-height `size`, in pixels on screen: how
// much wider and flatter the body gets, the largest puff of dust as it leaves, and how far the
// puffs have spread 0.2 s later.
struct LandingOnScreen {
    float wider = 0, flatter = 0, puff = 0, spread = 0;
};

LandingOnScreen LandAt(float size) {
    UiHarness h;
    h.Seconds(1.5);  // past the opening zoom
    h.scene->FindFirstActive<MainCameraManager>()->SetEnabled(false);
    engine::Camera& camera = *engine::Camera::main(*h.scene);
    camera.orthographicSize = size;
    auto pixels = [&camera](const engine::Bounds& b) {
        const engine::Vec2 lo = camera.WorldToScreenPoint(b.min()), hi = camera.WorldToScreenPoint(b.max());
        return engine::Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    };
    auto& body = h.get<engine::SpriteRenderer>("Body");
    const engine::Rect rest = pixels(body.bounds());
    h.gm().AddPoint(1);  // what a landing on a platform does
    LandingOnScreen seen;
    const engine::Rect squashed = pixels(body.bounds());
    seen.wider = squashed.width - rest.width;
    seen.flatter = rest.height - squashed.height;
    auto puffs = [&](auto&& each) {
        const engine::Transform& dust = h.must("Dust").transform();
        for (int i = 0; i < dust.childCount(); ++i)
            if (auto* r = dust.GetChild(i)->gameObject().GetComponent<engine::SpriteRenderer>(); r && r->color.a > 0)
                each(pixels(r->bounds()));
    };
    h.Frame();
    puffs([&](engine::Rect r) { seen.puff = std::max(seen.puff, r.width); });
    h.Seconds(0.2);
    float left = 1e9f, right = -1e9f;
    puffs([&](engine::Rect r) {
        left = std::min(left, r.x);
        right = std::max(right, r.x + r.width);
    });
    seen.spread = right - left;
    return seen;
}

TEST(FeedbackTest, TheSquashAndTheDustReadOnScreenAsWellWhenTheCameraHasZoomedOut) {
    const LandingOnScreen start = LandAt(15);
    ASSERT_GT(start.wider, 3);
    ASSERT_GT(start.flatter, 3);
    ASSERT_GT(start.puff, 3);
    ASSERT_GT(start.spread, start.puff);
    // Out to the far zoom of a quick climb (the spikes 40 units behind).
    for (float size : {20.0f, 30.0f, 40.0f}) {
        SCOPED_TRACE(size);
        const LandingOnScreen far = LandAt(size);
        EXPECT_GE(far.wider, start.wider * 0.99f);
        EXPECT_GE(far.flatter, start.flatter * 0.99f);
        EXPECT_GE(far.puff, start.puff * 0.99f);
        EXPECT_GE(far.spread, start.spread * 0.99f);
    }
    // Nearer than the closest zoom of play (the opening's), nothing grows.
    const LandingOnScreen near = LandAt(10);
    EXPECT_NEAR(near.wider, start.wider * 1.5f, 0.5f);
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

// The number on a counter ("X 12": 12), -1 when it shows none.
int Counted(UiHarness& h, const char* text) {
    const std::string t = h.text(text);
    return t.size() > 2 ? std::stoi(t.substr(2)) : -1;
}

TEST(FeedbackTest, ADiamondFliesToItsCounterWhichCountsItWhenItArrivesAndADeathFlashesWhite) {
    UiHarness h({.prefs = {{"DIAMOND", 7}}});
    h.Seconds(1.2);
    auto& flyer = h.get<engine::UIImage>("FlyingDiamond0");
    const engine::Vec2 icon = h.get<engine::RectTransform>("DiamondIcon").ScreenCenter();
    h.gm().SetDiamond(h.gm().diamond() + 1);  // a pick-up
    EXPECT_EQ(h.store.GetInt("DIAMOND"), 8) << "kept at once";
    EXPECT_EQ(flyer.color.a, 1);
    const float before = (h.get<engine::RectTransform>("FlyingDiamond0").ScreenCenter() - icon).Length();
    h.Seconds(HudFeedback::kFlightTime * 0.5);
    const float halfway = (h.get<engine::RectTransform>("FlyingDiamond0").ScreenCenter() - icon).Length();
    EXPECT_LT(halfway, before * 0.8f) << "on its way to the counter";
    // A second one picked up on the way: each is counted as it arrives, not when picked.
    h.gm().SetDiamond(h.gm().diamond() + 1);
    int frames = 0;
    while (flyer.color.a > 0 && frames < 60) {
        EXPECT_EQ(Counted(h, "DiamondText"), 7) << "counted before it arrives, frame " << frames;
        EXPECT_FLOAT_EQ(h.scaleX("DiamondCounter"), 1);
        h.Frame();
        ++frames;
    }
    EXPECT_EQ(flyer.color.a, 0) << "gone into the counter";
    EXPECT_EQ(Counted(h, "DiamondText"), 8) << "which counts it";
    EXPECT_GT(h.scaleX("DiamondCounter"), 1.05f) << "and pops";
    auto& second = h.get<engine::UIImage>("FlyingDiamond1");
    EXPECT_EQ(second.color.a, 1);
    while (second.color.a > 0 && frames < 120) {
        EXPECT_EQ(Counted(h, "DiamondText"), 8);
        h.Frame();
        ++frames;
    }
    EXPECT_EQ(Counted(h, "DiamondText"), 9);
    EXPECT_GT(h.scaleX("DiamondCounter"), 1.05f);
    h.Seconds(0.3);
    EXPECT_FLOAT_EQ(h.scaleX("DiamondCounter"), 1);
    h.gm().SetDiamond(h.gm().diamond() - 1);  // spending flies nothing
    EXPECT_EQ(h.get<engine::UIImage>("FlyingDiamond2").color.a, 0);
    h.Frame();
    EXPECT_EQ(Counted(h, "DiamondText"), 8);

    auto& flash = h.get<engine::UIImage>("DeathFlash");
    EXPECT_EQ(flash.color.a, 0);
    h.pm().LaunchGameOver();
    h.Frame(2);
    EXPECT_GT(flash.color.a, 0.3f);
    h.Seconds(0.4);
    EXPECT_EQ(flash.color.a, 0);
}

TEST(FeedbackTest, AFlightCutShortStillBringsItsDiamondToTheCounter) {
    UiHarness h({.prefs = {{"DIAMOND", 7}}});
    h.Seconds(1.2);
    h.gm().SetDiamond(8);
    h.Frame(3);
    EXPECT_EQ(Counted(h, "DiamondText"), 7);
    engine::TweenManager::Main().KillAll();  // as a restart does
    h.Frame();
    EXPECT_EQ(Counted(h, "DiamondText"), 8);
}

// What a counter shows, frame by frame: before `act`, then for `seconds`.
struct Seen {
    int value;
    float scale;   // of the counter's row: a pop
    int stored;    // the store's value at that frame
    bool covered;  // by a full-screen ad
};

std::vector<Seen> Watch(UiHarness& h, const char* text, const char* row, const char* key, double seconds,
                        const std::function<void()>& act) {
    std::vector<Seen> seen;
    seen.push_back({Counted(h, text), h.scaleX(row), h.store.GetInt(key), false});
    act();
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
        h.Frame();
        seen.push_back({Counted(h, text), h.scaleX(row), h.store.GetInt(key), h.ads.overlay().has_value()});
    }
    return seen;
}

TEST(FeedbackTest, RewardsAndSpendingCountOnTheCounterWhileTheStoreHasTheValueAtOnce) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int>> prefs;
        const char *text, *row, *key;
        int from, to;
        std::function<void(UiHarness&)> act;
    };
    const Case cases[] = {
        {"a watched ad for diamonds", {{"LIFE", 0}, {"DIAMOND", 10}}, "DiamondText", "DiamondCounter", "DIAMOND", 10, 310,
         [](UiHarness& h) { h.Click("ButtonGet300Diamonds"); }},
        {"a watched ad for lives", {{"LIFE", 0}, {"DIAMOND", 10}}, "LifeText", "LifeCounter", "LIFE", 0, 3,
         [](UiHarness& h) { h.Click("ButtonGet3Life"); }},
        {"a continue with diamonds", {{"LIFE", 0}, {"DIAMOND", 150}}, "DiamondText", "DiamondCounter", "DIAMOND", 150, 50,
         [](UiHarness& h) { h.Click("ButtonContinueWithDiamond"); }},
        {"a mask bought", {{"DIAMOND", 300}}, "DiamondText", "DiamondCounter", "DIAMOND", 300, 200,
         [](UiHarness& h) {
             h.ClickNow("ButtonMask");
             h.Seconds(1.3);
             h.Click("ButtonSelect1");  // 100 diamonds
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UiHarness h({.prefs = c.prefs, .rewardedAd = true});
        h.Frame();
        h.GameOver();
        ASSERT_EQ(Counted(h, c.text), c.from);
        const std::vector<Seen> seen = Watch(h, c.text, c.row, c.key, 4, [&] { c.act(h); });
        // The store changes at once; the counter shows nothing of it before, nor behind the ad
        // (the player sees the count once it is gone).
        size_t stored = 0;
        while (stored < seen.size() && seen[stored].stored != c.to) ++stored;
        ASSERT_LT(stored, seen.size()) << "never stored";
        for (size_t i = 0; i < seen.size() && (i < stored || seen[i].covered); ++i) EXPECT_EQ(seen[i].value, c.from);
        size_t end = stored;
        while (end < seen.size() && seen[end].value != c.to) ++end;
        ASSERT_LT(end, seen.size()) << "never counted to " << c.to;
        size_t start = end;
        while (start > 0 && seen[start].value != c.from) --start;
        // Over a short time, through the numbers between, faster at first (eased out).
        const int frames = static_cast<int>(end - start);
        EXPECT_GE(frames, static_cast<int>(CountingText::kCountTime * 60 * 0.5f));
        EXPECT_LE(frames, static_cast<int>(CountingText::kCountTime * 60) + 1);
        int distinct = 1;
        for (size_t i = start + 1; i <= end; ++i) {
            const int step = seen[i].value - seen[i - 1].value;
            EXPECT_TRUE(c.to > c.from ? step >= 0 : step <= 0) << "back and forth at frame " << i;
            distinct += step != 0;
        }
        EXPECT_GE(distinct, std::min(std::abs(c.to - c.from), 10));
        const Seen& middle = seen[start + (end - start) / 2];
        EXPECT_GT(std::abs(middle.value - c.from), std::abs(c.to - c.from) / 2) << "not eased";
        EXPECT_FLOAT_EQ(seen[start].scale, 1);
        EXPECT_GT(seen[end].scale, 1.1f) << "no pop as the count arrives";
        // Then it stays, at rest.
        for (size_t i = end; i < seen.size(); ++i) EXPECT_EQ(seen[i].value, c.to);
        EXPECT_FLOAT_EQ(seen.back().scale, 1);
    }
}

}  // namespace
}  // namespace hop::uitest
