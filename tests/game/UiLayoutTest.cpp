// The interface fits the screen: on a portrait phone, a taller phone and a landscape window,
// every text and button shown lies on the screen and no text is drawn too small to read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Canvas.h"
#include "engine/render/Renderers.h"
#include "game/ui/CountingText.h"
#include "game/ui/HudFeedback.h"
#include "game/world/ContinuousMove.h"
#include "game/ui/RateUsManager.h"
#include "tests/game/UiHarness.h"

using hop::uitest::UiHarness;

namespace {

// Text height in pixels below which a line is no longer readable.
constexpr float kSmallestTextPixels = 14;

// Collects the draw items of the whole scene, so whichever screen is open now is the one tested.
// An item counts when it is a text or its object carries a Button. Its rectangle must lie within
// the screen, with one pixel of slack on each edge for rounding. The expectations don't stop the
// loop, so one call reports every item that sticks out.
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
        // The height on screen is the font size times the item's pixels per unit: size 28 at 0.5
        // gives 14 pixels and just passes. Comparing with 99% of the canvas scale lets rounding
        // through but leaves out texts whose own or parent's scale has shrunk them.
        if (item.text && fullSize) {
            EXPECT_GE(static_cast<float>(item.text->fontSize) * item.pixelsPerUnit, kSmallestTextPixels)
                << item.object->name << " " << when;
        }
    }
    // Without this, a screen that drew nothing would pass, because the loop would have nothing to
    // object to.
    EXPECT_GT(checked, 5) << when;
}

}  // namespace

// Walks one scene per size through start, pause, game over, shop and rate prompt. The order
// matters: each click needs its button to be active, and the waits let wipes and slides finish
// before anything is measured.
TEST(UiLayoutTest, EveryScreenFitsPortraitTallAndLandscapeScreens) {
    struct Size {
        int w, h;
    };
    for (Size s : {Size{1080, 1920}, Size{1080, 2400}, Size{540, 960}, Size{1920, 1080}, Size{1280, 720}}) {
        const std::string where = std::to_string(s.w) + "x" + std::to_string(s.h);
        // The six-digit best score gives the layout a wide number to fit.
        UiHarness h({.prefs = {{"LIFE", 1}, {"DIAMOND", 20}, {"SCORE_BEST", 123456}}, .width = s.w, .height = s.h});
        // The opening wipe is gone after 0.9 s and the hints are in place soon after 1 s, so 1.2 s
        // measures the start screen at rest.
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
        // Opened by a direct call, so the check doesn't depend on the conditions under which the
        // game would ask by itself.
        h.get<hop::RateUsManager>("RateUs").PromptPopup();
        h.Seconds(1.1);
        ExpectAllOnScreen(h, where + " rate prompt");
        // A click on a name that has no active object is only noted by the harness and does not
        // fail there. This catches it; otherwise a later check could have measured the wrong
        // screen and passed.
        EXPECT_TRUE(h.missedClicks.empty()) << where;
    }
}

namespace {

// The walk starts at the object itself, so an object named `screen` counts as under it.
bool Under(const engine::GameObject* o, const char* screen) {
    for (const engine::Transform* t = &o->transform(); t; t = t->parent())
        if (t->gameObject().name == screen) return true;
    return false;
}

// The comparisons are strict, so rectangles that merely share an edge don't overlap: one spanning
// 0 to 10 and one starting at 10 give 10 < 10, which is false.
bool Overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// No text or button of `screen` shares a pixel with a text or button of the HUD drawn over it.
void ExpectClearOfTheHud(UiHarness& h, const char* screen, const std::string& when) {
    std::vector<engine::UIDrawItem> items;
    engine::Canvas::CollectDrawables(*h.scene, items);
    // The same choice as in ExpectAllOnScreen: texts and buttons with some area. Pictures may lie
    // behind the HUD.
    auto counts = [](const engine::UIDrawItem& i) {
        return (i.text || i.object->GetComponent<engine::Button>()) && i.rect.width > 0 && i.rect.height > 0;
    };
    int pairs = 0;
    for (const engine::UIDrawItem& a : items) {
        if (!counts(a) || !Under(a.object, screen)) continue;
        for (const engine::UIDrawItem& b : items) {
            if (!counts(b) || !Under(b.object, "HUD")) continue;
            ++pairs;
            EXPECT_FALSE(Overlap(a.rect, b.rect)) << a.object->name << " and " << b.object->name << " " << when;
        }
    }
    // At least one pair must have been compared; a renamed screen or HUD object would otherwise
    // make the check pass on nothing.
    EXPECT_GT(pairs, 0) << when;
}

// The two wipe panels in pixels.
std::pair<engine::Rect, engine::Rect> Panels(UiHarness& h) {
    std::vector<engine::UIDrawItem> items;
    engine::Canvas::CollectDrawables(*h.scene, items);
    // A panel that isn't drawn keeps its default rectangle, so callers must ask while the wipe is
    // up.
    engine::Rect left{}, right{};
    for (const engine::UIDrawItem& i : items) {
        if (i.object->name == "TransitionLeft") left = i.rect;
        if (i.object->name == "TransitionRight") right = i.rect;
    }
    return {left, right};
}

}  // namespace

TEST(UiLayoutTest, TheShopAndTheGameOverScreenStayClearOfTheHudOnEverySize) {
    for (auto [w, hgt] : {std::pair{1080, 1920}, std::pair{1080, 2400}, std::pair{540, 960}, std::pair{720, 1280},
                          std::pair{1920, 1080}, std::pair{1280, 720}}) {
        const std::string where = std::to_string(w) + "x" + std::to_string(hgt);
        // Long last and best scores make the number texts wide, which is when they are likeliest
        // to run into the HUD.
        UiHarness h({.prefs = {{"SCORE_BEST", 123456}, {"SCORE", 654321}}, .width = w, .height = hgt});
        h.Seconds(1.2);
        h.GameOver();
        ExpectClearOfTheHud(h, "GameOverScreen", where);
        h.ClickNow("ButtonMask");
        h.Seconds(1.5);
        ExpectClearOfTheHud(h, "MaskShopScreen", where);
    }
}

TEST(UiLayoutTest, TheWipeLeavesTheScreenFullyAtItsEndsAndCoversItAtItsMiddleOnEverySize) {
    for (auto [w, hgt] : {std::pair{1080, 1920}, std::pair{1080, 2400}, std::pair{540, 960}, std::pair{720, 1280},
                          std::pair{1920, 1080}, std::pair{1280, 720}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(hgt));
        UiHarness h({.width = w, .height = hgt});
        const float W = static_cast<float>(w), H = static_cast<float>(hgt);
        // Covering means that the left panel starts at the left edge, the right one begins where
        // the left one ends, and the right one reaches the far edge, each within a pixel. A gap
        // between the panels fails the second expectation.
        auto expectCovering = [&] {
            auto [l, r] = Panels(h);
            EXPECT_NEAR(l.x, 0, 1);
            EXPECT_NEAR(l.x + l.width, r.x, 1);
            EXPECT_NEAR(r.x + r.width, W, 1);
            EXPECT_LE(l.y, 0);
            EXPECT_GE(l.y + l.height, H);
        };
        auto expectOff = [&](std::pair<engine::Rect, engine::Rect> panels) {
            EXPECT_LE(panels.first.x + panels.first.width, 1) << "the left panel has left";
            EXPECT_GE(panels.second.x, W - 1) << "the right panel has left";
        };
        // The opening wipe: covering while it holds, off the screen in its last frame.
        h.Frame();
        // One frame in, the wipe is still in its 0.3 s hold, so the panels haven't started to
        // part.
        expectCovering();
        std::pair<engine::Rect, engine::Rect> last;
        // The wipe object is switched off when the wipe ends, so its panels can't be read
        // afterwards. Reading them before each step leaves `last` with the frame just before the
        // end event. The out-quad slide lasts 36 frames, so one frame early it lacks (1/36)² of
        // its way, about 0.4 of 540 units, which the one-pixel slack absorbs.
        while (h.Count("event", "CanvasManager.OnAnimationTransitionOutEnd") == 0) {
            last = Panels(h);
            h.Frame();
        }
        expectOff(last);
        // The closing wipe of a restart: off the screen at its start, covering where the panels meet.
        h.GameOver();
        h.ClickNow("ButtonRestartGameOver");
        while (h.Count("event", "CanvasManager.OnAnimationTransitionInStart") == 0) h.Frame();
        expectOff(Panels(h));
        // The panels meet 0.6 s after the start and the wipe hands over to the reload at 0.8 s, so
        // this must be measured between the two.
        h.Seconds(0.6);
        expectCovering();
    }
}

namespace {

// Where `name`'s first drawn graphic lies, in pixels; empty when it is not drawn.
engine::Rect Drawn(UiHarness& h, const char* name) {
    std::vector<engine::UIDrawItem> items;
    engine::Canvas::CollectDrawables(*h.scene, items);
    for (const engine::UIDrawItem& i : items)
        if (i.object->name == name) return i.rect;
    return {};
}

struct Phone {
    int w, h;
};
// The desktop's portrait sizes, the landscape column, and the browser's phones in device pixels.
const Phone kPortraits[] = {{1080, 1920}, {720, 1280}, {540, 960}, {1080, 2400}, {405, 720}, {1170, 2532},
                            {1080, 2400}, {1082, 2402}, {1640, 2360}};

std::string Where(Phone p) { return std::to_string(p.w) + "x" + std::to_string(p.h); }

}  // namespace

TEST(UiLayoutTest, TheScoreCountersAndLabelsNeverTouchAtTheLargestCountsAndPops) {
    for (Phone p : kPortraits) {
        SCOPED_TRACE(Where(p));
        // The largest int gives both counters their ten-digit width, and a best score of 1 is low
        // enough for the points added below to beat it and bring up the banner.
        UiHarness h({.prefs = {{"DIAMOND", 2147483647}, {"LIFE", 2147483647}, {"SCORE_BEST", 1}}, .width = p.w, .height = p.h});
        h.Seconds(1.2);
        h.TapLeft();
        h.Frame(20);
        // Adding the difference lands on exactly 99999 whatever the hop has already scored: with 1
        // point it adds 99998.
        h.gm().AddPoint(99999 - h.gm().GetPoint());  // the score pops, the new-best banner comes up
        // Both counters at the top of their pops.
        for (const char* row : {"LifeCounter", "DiamondCounter"})
            h.must(row).transform().SetLocalScale({hop::CountingText::kPop, hop::CountingText::kPop, 1});
        // No frame runs from here to the end of the pass, so the counters are measured at the
        // scale just set, before any animation can change it.
        ASSERT_EQ(h.text("ScoreText"), "99999");
        // Names in one row belong together and aren't compared with each other, since an icon sits
        // beside its own text. Rows shorter than four are filled with null pointers, which the
        // loop skips. Starting `b` after `a` takes each pair of rows once: nine names make 36
        // pairs, less the two within a row, so 34 comparisons.
        const char* groups[][4] = {{"ScoreText"},
                                   {"LifeIcon", "LifeText"},
                                   {"DiamondIcon", "DiamondText"},
                                   {"ButtonPause"},
                                   {"BestScoreText"},
                                   {"LastScoreText"},
                                   {"NewBestBanner"}};
        for (size_t a = 0; a < std::size(groups); ++a)
            for (size_t b = a + 1; b < std::size(groups); ++b)
                for (const char* x : groups[a])
                    for (const char* y : groups[b]) {
                        if (!x || !y) continue;
                        const engine::Rect rx = Drawn(h, x), ry = Drawn(h, y);
                        // Drawn returns an empty rectangle for a name that isn't on screen, and
                        // that could pass the overlap check unnoticed. The product is zero if
                        // either width is.
                        ASSERT_GT(rx.width * ry.width, 0) << x << " " << y;
                        EXPECT_FALSE(Overlap(rx, ry)) << x << " and " << y;
                    }
        // Rectangles say nothing about transparency, so a last score faded out under the banner
        // would pass the checks above.
        EXPECT_GT(h.get<engine::UIText>("LastScoreText").color.a, 0.99f) << "the banner hides the last score";
    }
}

TEST(UiLayoutTest, EveryScreenKeepsSideMarginsOfSixPercentOfTheWidth) {
    for (Phone p : kPortraits) {
        SCOPED_TRACE(Where(p));
        UiHarness h({.prefs = {{"DIAMOND", 20}}, .width = p.w, .height = p.h});
        // The pixel taken off is slack for rounding. At 1080 wide the margin is 64.8 - 1 = 63.8,
        // so objects must lie between 63.8 and 1016.2.
        const float margin = 0.06f * static_cast<float>(p.w) - 1;
        // Measures the object's own rectangle instead of its draw items, so a panel with no text
        // or button of its own can be checked too. The ASSERT leaves only this lambda, and the
        // remaining names are still checked.
        auto expectInside = [&](const char* name) {
            const engine::Rect r = engine::RectTransform::ScreenRectOf(h.must(name));
            ASSERT_GT(r.width, 0) << name;
            EXPECT_GE(r.x, margin) << name;
            EXPECT_LE(r.x + r.width, static_cast<float>(p.w) - margin) << name;
        };
        h.Seconds(1.2);
        h.GameOver();
        h.Seconds(1);  // the round buttons have slid in
        for (const char* n : {"ButtonContinueWithLife", "ButtonContinueWithDiamond", "ButtonGet3Life", "ButtonGet300Diamonds",
                              "ButtonRestartGameOver", "ButtonMask", "ButtonSound"})
            expectInside(n);
        h.ClickNow("ButtonMask");
        h.Seconds(1.5);
        // The middle card and its two neighbours (the far slots are shrunk to nothing), the arrows.
        for (const char* n : {"mask_robot", "mask_none", "mask_cap", "ButtonNext", "ButtonPrevious"}) expectInside(n);
        h.ClickNow("ButtonCloseMask");
        h.Seconds(1.2);
        h.get<hop::RateUsManager>("RateUs").PromptPopup();
        h.Seconds(1.1);
        expectInside("RateUsPanel");
    }
}

TEST(UiLayoutTest, TheSpikeWallIsInViewAtTheStartAndInPlayOnEveryShape) {
    for (Phone p : kPortraits) {
        SCOPED_TRACE(Where(p));
        UiHarness h({.width = p.w, .height = p.h});
        // How far the wall stands to the right of the view's left edge, in world units; negative
        // means out of view. Half the view's width is the orthographic size times the aspect: with
        // size 5, aspect 0.5 and the camera at 0, the edge is at -2.5 and a wall at -1.5 gives 1.
        // Narrow screens see less to each side, hence the run over every portrait shape.
        auto inside = [&] {
            const engine::Camera& c = *engine::Camera::main(*h.scene);
            const float left = c.transform().position().x - c.orthographicSize * c.aspect();
            return h.scene->FindFirstActive<hop::ContinuousMove>()->transform().position().x - left;
        };
        h.Seconds(2.5);
        EXPECT_GT(inside(), 0.5f) << "at the start";
        h.TapLeft();
        h.Seconds(1.5);  // the wall has come closer, the camera has followed
        EXPECT_GT(inside(), 0.5f) << "in play";
    }
}
