// The real game in a session on the headless backend, seen through the draw list it records:
// what a player would see, without pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/session/GameSession.h"
#include "backends/headless/RecordingRenderDevice.h"
#include "engine/base/FixedStepClock.h"
#include "engine/render/DrawList.h"
#include "game/services/AdManager.h"

namespace {

using engine::DrawItem;
using engine::DrawKind;
using engine::DrawLayer;

// Steps a GameSession whose renderer keeps the last frame's draw list, and searches that list by
// kind, layer, picture or text. Items stand in the order they are drawn, so a higher index lies on
// top and "above" is checked by comparing indices. Start has to come first, since it builds the
// session; Seconds then plays on, and a search sees only the latest frame.
class DrawListGameTest : public ::testing::Test {
protected:
    void Start(std::vector<std::pair<std::string, int>> prefs) {
        hop::app::SessionParts parts;
        parts.clock = &clock_;
        parts.renderer = &device_;
        hop::app::SessionSetup setup;
        setup.prefs = std::move(prefs);
        setup.ads = hop::app::GameAdSettings({}, 1);
        setup.log = [](engine::LogLevel, std::string_view) {};
        session_.emplace(parts, std::move(setup));
    }
    // Whole frames only, the rest is cut off: 1.5 gives 90 steps, 0.99 gives 59 (from 59.4).
    void Seconds(double s) {
        for (int i = 0; i < static_cast<int>(s * 60); ++i) session_->Step();
    }
    const engine::DrawList& frame() const { return device_.last(); }
    // Index of the first item matching, or -1.
    template <class Pred>
    int Find(Pred pred) const {
        for (size_t i = 0; i < frame().size(); ++i)
            if (pred(frame()[i])) return static_cast<int>(i);
        // -1 is below every index, so an EXPECT_GT against another item's index fails for a
        // missing item as well as for one drawn too early.
        return -1;
    }
    int FindText(DrawLayer layer, std::string_view text) const {
        // The whole text has to match, within one layer: a search for "0" does not find "10", nor
        // a "0" drawn in another layer.
        return Find([&](const DrawItem& d) { return d.kind == DrawKind::Text && d.layer == layer && d.text == text; });
    }

    engine::FixedStepClock clock_{1.0 / 60.0};
    engine::headless::RecordingRenderDevice device_;
    // Declared last, so it is destroyed before the clock and the device it is given pointers to.
    std::optional<hop::app::GameSession> session_;
};

TEST_F(DrawListGameTest, TheCharacterStandsOnItsPlatformAboveItAndTheHudShowsItsCounts) {
    Start({{"SCORE_BEST", 9}, {"DIAMOND", 7}});
    Seconds(1);
    ASSERT_GT(device_.framesDrawn(), 0u);
    const int body = Find([](const DrawItem& d) { return d.kind == DrawKind::Quad && d.picture.name == "body"; });
    ASSERT_GE(body, 0) << "the character is not drawn";
    const engine::Rect b = frame()[static_cast<size_t>(body)].rect;
    // The platform under the character: overlapping it across, its top near the character's feet.
    int under = -1;
    for (size_t i = 0; i < frame().size(); ++i) {
        const DrawItem& d = frame()[i];
        if (d.kind != DrawKind::Quad || d.picture.name != "platform") continue;
        // Strict on both sides: a body from 100 to 140 does not overlap a platform that starts at
        // 140.
        const bool across = d.rect.x < b.x + b.width && b.x < d.rect.x + d.rect.width;
        // Here y grows downwards: a body at y 100 and 40 high accepts platform tops from 120 to
        // 160. The last match is kept, so the check below asks that the character be drawn after
        // each platform that fits.
        if (across && d.rect.y >= b.y + b.height * 0.5f && d.rect.y <= b.y + b.height * 1.5f) under = static_cast<int>(i);
    }
    ASSERT_GE(under, 0) << "no platform under the character";
    EXPECT_GT(body, under) << "the character is drawn below its platform";

    // The HUD above the world, with the store's counts.
    for (const char* text : {"0", "BEST: 9", "X 7"}) {
        const int at = FindText(DrawLayer::Ui, text);
        EXPECT_GT(at, body) << text;
    }
    EXPECT_EQ(Find([](const DrawItem& d) { return d.layer == DrawLayer::Overlay; }), -1) << "an overlay before any ad";
}

TEST_F(DrawListGameTest, ARewardedAdIsDrawnAboveTheGameWhileItIsUpAndGoneWhenClosed) {
    Start({});
    Seconds(1.5);  // the service starts and loads its ads
    ASSERT_NE(hop::AdManager::i, nullptr);
    ASSERT_TRUE(hop::AdManager::i->ShowRewarded(hop::RewardType::GetLife));
    Seconds(1.2);
    const int sheet = Find([](const DrawItem& d) { return d.layer == DrawLayer::Overlay; });
    ASSERT_GE(sheet, 0) << "no overlay while the ad is up";
    const DrawItem& s = frame()[static_cast<size_t>(sheet)];
    EXPECT_TRUE(s.kind == DrawKind::Image && s.picture.name.empty()) << "the ad's sheet is a plain fill";
    EXPECT_EQ(s.rect.width, static_cast<float>(frame().width));
    EXPECT_EQ(s.rect.height, static_cast<float>(frame().height));
    // Everything after the sheet is the ad's; the game's items all come before it.
    for (size_t i = static_cast<size_t>(sheet); i < frame().size(); ++i) EXPECT_EQ(frame()[i].layer, DrawLayer::Overlay) << i;
    EXPECT_GT(FindText(DrawLayer::Overlay, "Hopscale"), sheet);
    // The countdown must read 4 at 1.2 s after the ad was shown, and the 4 s wait below has to
    // take it past its end, so the waits and these texts must change together.
    EXPECT_GT(FindText(DrawLayer::Overlay, "Reward in 4"), sheet);
    EXPECT_GT(FindText(DrawLayer::Overlay, "X"), sheet);
    const std::string art = session_->ads()->settings().art->name;
    EXPECT_GT(Find([&](const DrawItem& d) { return d.layer == DrawLayer::Overlay && d.picture.name == art; }), sheet);
    Seconds(4);
    EXPECT_GT(FindText(DrawLayer::Overlay, "Reward earned"), sheet);

    // Closes through the ad service, not by a touch on the X, and only once the reward is earned.
    ASSERT_TRUE(session_->ads()->PressClose());
    Seconds(0.2);
    EXPECT_EQ(Find([](const DrawItem& d) { return d.layer == DrawLayer::Overlay; }), -1) << "the ad is still drawn";
}

}  // namespace
