// The interface fits the screen: on a portrait phone, a taller phone and a landscape window,
// every text and button shown lies on the screen and no text is drawn too small to read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "tests/game/UiHarness.h"
#include "ui/RateUsManager.h"

using hop::uitest::UiHarness;

namespace {

// Text height in pixels below which a line is no longer readable.
constexpr float kSmallestTextPixels = 14;

void ExpectAllOnScreen(UiHarness& h, const std::string& when) {
    const float canvasScale = h.get<engine::Canvas>("Canvas").scaleFactor();
    std::vector<engine::UIDrawItem> items;
    engine::Canvas::CollectDrawables(*h.scene, items);
    int checked = 0;
    for (const engine::UIDrawItem& item : items) {
        const bool button = item.object->GetComponent<engine::Button>() != nullptr;
        if (!item.text && !button) continue;  // pictures may bleed off the edges
        if (item.rect.width <= 0 || item.rect.height <= 0) continue;  // shrunk to nothing
        ++checked;
        const engine::Rect& r = item.rect;
        EXPECT_GE(r.x, -1) << item.object->name << " " << when;
        EXPECT_GE(r.y, -1) << item.object->name << " " << when;
        EXPECT_LE(r.x + r.width, h.width() + 1) << item.object->name << " " << when;
        EXPECT_LE(r.y + r.height, h.height() + 1) << item.object->name << " " << when;
        // Texts shown at their full size (not a shrunk preview in the carousel) must be readable.
        const bool fullSize = item.pixelsPerUnit >= canvasScale * 0.99f;
        if (item.text && fullSize) {
            EXPECT_GE(static_cast<float>(item.text->fontSize) * item.pixelsPerUnit, kSmallestTextPixels)
                << item.object->name << " " << when;
        }
    }
    EXPECT_GT(checked, 5) << when;
}

}  // namespace

TEST(UiLayoutTest, EveryScreenFitsPortraitTallAndLandscapeScreens) {
    struct Size {
        int w, h;
    };
    for (Size s : {Size{1080, 1920}, Size{1080, 2400}, Size{540, 960}, Size{1920, 1080}, Size{1280, 720}}) {
        const std::string where = std::to_string(s.w) + "x" + std::to_string(s.h);
        UiHarness h({.prefs = {{"LIFE", 1}, {"DIAMOND", 20}, {"SCORE_BEST", 123456}}, .width = s.w, .height = s.h});
        h.Seconds(1.2);
        ExpectAllOnScreen(h, where + " start");
        h.ClickNow("ButtonPause");
        ExpectAllOnScreen(h, where + " pause");
        h.ClickNow("ButtonResume");
        h.GameOver();
        h.Seconds(0.5);  // the tutorial hints have left
        ExpectAllOnScreen(h, where + " game over");
        EXPECT_FALSE(h.active("ButtonPause")) << where << ": the pause button shows over the game-over screen";
        h.ClickNow("ButtonMask");
        h.Seconds(1.5);
        ExpectAllOnScreen(h, where + " shop");
        h.ClickNow("ButtonCloseMask");
        h.Seconds(1.2);
        h.get<hop::RateUsManager>("RateUs").PromptPopup();
        h.Seconds(1.1);
        ExpectAllOnScreen(h, where + " rate prompt");
        EXPECT_TRUE(h.missedClicks.empty()) << where;
    }
}
