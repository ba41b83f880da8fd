// UI canvas: scaling, rectangle layout, canvas groups, drawing order, pointer routing, buttons
// and their listener lists.
#include <gtest/gtest.h>

#include <tuple>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/ui/ActionList.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEventSystem.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

using namespace engine;

// Counts heap allocations while a test asks for it. Weak, so a stronger replacement elsewhere in
// the test program wins instead of clashing (the counting test then reports it).
namespace {
// ProcessAllocatesNothingInSteadyState raises this flag just around the calls it measures, so
// allocations made by gtest and the fixture stay out of g_allocs. Both variables are plain, not
// atomic, so a count is exact only while a single thread allocates.
bool g_countAllocs = false;
long g_allocs = 0;
}  // namespace
// malloc(0) may return null, which would look like a failure here, so a request for zero bytes
// becomes one byte. The standard array form of operator new forwards to this one, so arrays are
// counted too.
__attribute__((weak)) void* operator new(std::size_t n) {
    if (g_countAllocs) ++g_allocs;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so it has to go back through free. Both
// the plain and the sized form are replaced because the compiler may call either.
__attribute__((weak)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((weak)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// One list shared by all Recorders, so a test can check the order of notifications across several
// objects, not just within one. Entries read "play.down": object name, dot, event. It outlives
// each test, hence the clear in SetUp.
std::vector<std::string> g_log;

// Hears every pointer notification on its object.
class Recorder : public Component, public PointerHandler {
    HS_COMPONENT(Recorder)
public:
    void OnPointerDown() override { Add("down"); }
    void OnPointerUp() override { Add("up"); }
    void OnPointerClick() override { Add("click"); }
    void OnPointerEnter() override { Add("enter"); }
    void OnPointerExit() override { Add("exit"); }
    void OnSelect() override { Add("select"); }
    void OnDeselect() override { Add("deselect"); }

private:
    void Add(const char* what) { g_log.push_back(gameObject().name + "." + what); }
};

// A listener target that is itself a component, for the tests that bind a member function and an
// object instead of a lambda.
class Counter : public Component {
    HS_COMPONENT(Counter)
public:
    int hits = 0;
    Button* button = nullptr;
    void Hit() { ++hits; }
    // Takes itself out of the list that is calling it at that moment. The test has to set button
    // first, since it is null by default and is used here without a check.
    void HitOnce() {
        ++hits;
        button->onClick.RemoveListener<&Counter::HitOnce>(this);
    }
};

// Compares with an absolute tolerance of a thousandth of a pixel, because scaled layouts do not
// come out exact in float. x and y are the lower-left corner, with y growing upwards.
void ExpectRect(const Rect& got, const Rect& want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.width, want.width, 1e-3f);
    EXPECT_NEAR(got.height, want.height, 1e-3f);
}

class UITest : public ::testing::Test {
protected:
    // Screen and UIEventSystem hold static state that outlives a test, so both are put into a
    // known condition before any object exists. Without the reset, a selection or press left by
    // the previous test would change the logs expected here.
    void SetUp() override {
        g_log.clear();
        Screen::SetSize(1080, 1920);  // scale 1: canvas units are pixels, centre (540, 960)
        UIEventSystem::Reset();
        scene.Load([](Scene&) {});
        canvasObject = &scene.CreateObject("Canvas");
        canvas = &canvasObject->AddComponent<Canvas>();
    }
    // gtest runs this before the fixture's members are destroyed, so the event system lets go of
    // its selected and pressed objects while the scene that owns them is still alive.
    void TearDown() override {
        Screen::SetSize(1080, 1920);
        UIEventSystem::Reset();
    }

    // A null parent means the canvas. The anchors are left at their default, the middle of the
    // parent, so pos {0, 300} on the canvas puts the centre at pixel (540, 1260) at scale 1. The
    // image is what makes the element drawable and gives touches something to hit.
    GameObject& Element(std::string name, GameObject* parent, Vec2 pos, Vec2 size) {
        GameObject& o = scene.CreateObject(std::move(name), parent ? parent : canvasObject);
        auto& rt = o.AddComponent<RectTransform>();
        rt.SetAnchoredPosition(pos);
        rt.sizeDelta = size;
        o.AddComponent<UIImage>();
        return o;
    }
    // A button with a recorder and a listener counting its clicks in clicks[name].
    Button& MakeButton(const std::string& name, Vec2 pos, Vec2 size = {200, 100}, GameObject* parent = nullptr) {
        GameObject& o = Element(name, parent, pos, size);
        auto& b = o.AddComponent<Button>();
        o.AddComponent<Recorder>();
        // The name is captured by value because the listener outlives the argument. Tests that
        // count listeners themselves call RemoveAllListeners first to get rid of this one.
        b.onClick.AddListener([this, name] { clicks.push_back(name); });
        return b;
    }

    // Plays one frame whose whole touch list is this single touch. Tests needing several fingers
    // or an empty frame fill touches themselves and call Process directly.
    void Send(TouchPhase phase, Vec2 pixel, int finger = 0) {
        touches.assign(1, Touch{finger, pixel, phase});
        UIEventSystem::Process(scene, touches);
    }
    // A tap takes two frames, since a finger has one phase per frame.
    void Tap(Vec2 pixel) {
        Send(TouchPhase::Began, pixel);
        Send(TouchPhase::Ended, pixel);
    }

    Scene scene;
    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
    std::vector<std::string> clicks;
    std::vector<Touch> touches;
};

using Log = std::vector<std::string>;

}  // namespace

// ---- Canvas scale -------------------------------------------------------------------------

TEST_F(UITest, ScaleFactorFollowsTheScreenAndTheMatchSetting) {
    struct Case {
        int w, h;
        float match;
        float want;
    };
    // The two ratios to the 1080 x 1920 reference are blended on a logarithmic scale. For 2160 x
    // 1920 they are 2 and 1, and a match of 0.5 gives the square root of 2, about 1.414, where a
    // plain average would give 1.5. That is also why landscape 1920 x 1080 comes out at exactly 1:
    // 1.778 and 0.5625 cancel.
    const Case cases[] = {
        {1080, 1920, 0.5f, 1.0f},         // the reference itself
        {540, 960, 0.5f, 0.5f},           // same shape, half the pixels
        {1920, 1080, 0.5f, 1.0f},         // landscape: wider by as much as it is shorter
        {1920, 1080, 0.0f, 1920.f / 1080.f},
        {1920, 1080, 1.0f, 1080.f / 1920.f},
        {2160, 1920, 0.5f, 1.41421356f},  // twice as wide, same height
        {1440, 2560, 0.0f, 1440.f / 1080.f},
    };
    for (const Case& c : cases) {
        Screen::SetSize(c.w, c.h);
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->scaleFactor(), c.want, 1e-4f) << c.w << "x" << c.h << " match " << c.match;
        // Canvas units times scale must give back the screen's pixels, whatever the match setting.
        EXPECT_NEAR(canvas->size().x * canvas->scaleFactor(), static_cast<float>(c.w), 1e-2f);
    }
}

TEST_F(UITest, AnExpandingCanvasKeepsTheWholeReferenceInView) {
    canvas->expand = true;
    // Matching height would give 2400 / 1920 = 1.25 for the 1080 x 2400 screen, where 1.0 is
    // expected, so this value exposes a canvas that still reads the setting.
    canvas->matchWidthOrHeight = 1;  // not used
    // The smaller of the two ratios wins. For 1170 x 2532 they are 1.083 and 1.319, so the scale
    // is 1.083 and the canvas is 1080 wide and about 2337 high: the spare room goes to the height.
    for (auto [w, h, want] : {std::tuple{1080, 1920, 1.0f}, {1080, 2400, 1.0f}, {1170, 2532, 1170.f / 1080.f},
                              {1280, 720, 720.f / 1920.f}, {540, 960, 0.5f}}) {
        Screen::SetSize(w, h);
        EXPECT_NEAR(canvas->scaleFactor(), want, 1e-4f) << w << "x" << h;
        EXPECT_GE(canvas->size().x, 1080 - 0.01f) << w << "x" << h;
        EXPECT_GE(canvas->size().y, 1920 - 0.01f) << w << "x" << h;
    }
}

// ---- Layout -------------------------------------------------------------------------------

TEST_F(UITest, AnchorsPivotsAndAnchoredPositionsGiveScreenRects) {
    Screen::SetSize(540, 960);  // scale 0.5, canvas 1080 x 1920 units
    struct Case {
        const char* what;
        Vec2 anchorMin, anchorMax, pivot, anchored, sizeDelta;
        Rect want;
    };
    // Expected rectangles are in pixels, half the canvas units. In "inner quarter", the anchors
    // span 540 x 960 units from (270, 480); the offset of 10 moves the corner to (280, 490), which
    // gives (140, 245) and 270 x 480 pixels. In "stretched with margins", the negative sizeDelta
    // shrinks the 1080 x 1920 span to 1040 x 1880, leaving 20 units, or 10 pixels, on each side.
    const Case cases[] = {
        {"centred", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {100, 50}, {200, 100}, {270, 480, 100, 50}},
        {"pinned top-left", {0, 1}, {0, 1}, {0, 1}, {20, -30}, {100, 100}, {10, 895, 50, 50}},
        {"stretched with margins", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-40, -40}, {10, 10, 520, 940}},
        {"bottom bar", {0, 0}, {1, 0}, {.5f, 0}, {0, 60}, {-100, 200}, {25, 30, 490, 100}},
        {"inner quarter, corner pivot", {.25f, .25f}, {.75f, .75f}, {0, 0}, {10, 10}, {0, 0}, {140, 245, 270, 480}},
    };
    for (const Case& c : cases) {
        GameObject& o = Element(c.what, nullptr, {}, {});
        auto& rt = *o.GetComponent<RectTransform>();
        rt.SetAnchors(c.anchorMin, c.anchorMax);
        rt.pivot = c.pivot;
        rt.sizeDelta = c.sizeDelta;
        rt.SetAnchoredPosition(c.anchored);
        SCOPED_TRACE(c.what);
        ExpectRect(rt.ScreenRect(), c.want);
        // rect() is in canvas units about the pivot.
        Rect local = rt.rect();
        // The factor 2 undoes the screen scale of 0.5, as want is in pixels and local in canvas
        // units.
        EXPECT_NEAR(local.width, c.want.width * 2, 1e-3f);
        // The pivot is the origin of the local rectangle, so "bottom bar", 980 units wide with its
        // pivot at half, starts at x = -490.
        EXPECT_NEAR(local.x, -c.pivot.x * local.width, 1e-3f);
        EXPECT_NEAR(rt.ScreenCenter().x, c.want.center().x, 1e-3f);
    }
}

TEST_F(UITest, ParentsScalesAndPlainObjectsCompose) {
    GameObject& panel = Element("panel", nullptr, {100, 0}, {300, 300});
    panel.transform().SetLocalScale({2, 2, 1});
    // The child's centre lands at 640 + 2 * 50 = 740, and its 10 x 20 size becomes 20 x 40, so its
    // left edge is at 730 and its lower edge at 960 - 20 = 940.
    GameObject& child = Element("child", &panel, {50, 0}, {10, 20});
    auto& childRt = *child.GetComponent<RectTransform>();
    // Panel pivot at (640, 960); the child's offset and size are doubled by the panel's scale.
    ExpectRect(childRt.ScreenRect(), {730, 940, 20, 40});

    // The Transform's local position is the anchored position: moving one moves the other.
    child.transform().SetLocalPosition({-50, 0, 0});
    // The two values agree here because the child's anchors meet at the panel's pivot, both being
    // at the centre.
    EXPECT_EQ(childRt.anchoredPosition(), Vec2(-50, 0));
    ExpectRect(childRt.ScreenRect(), {530, 940, 20, 40});

    // A mirrored element keeps a positive size.
    child.transform().SetLocalScale({-1, 1, 1});
    // Mirroring swaps the left and right edges, and about a centred pivot the rectangle covers the
    // same pixels as before. A width of -20 would break hit tests that compare against minimum and
    // maximum.
    ExpectRect(childRt.ScreenRect(), {530, 940, 20, 40});

    // A parent without a RectTransform is the canvas's full rectangle, offset and scaled by its
    // Transform.
    GameObject& plain = scene.CreateObject("plain", canvasObject);
    plain.transform().SetLocalPosition({10, 0, 0});
    GameObject& fill = Element("fill", &plain, {}, {});
    fill.GetComponent<RectTransform>()->SetAnchors({0, 0}, {1, 1});
    ExpectRect(fill.GetComponent<RectTransform>()->ScreenRect(), {10, 0, 1080, 1920});
    ExpectRect(RectTransform::ScreenRectOf(plain), {10, 0, 1080, 1920});
}

TEST_F(UITest, ACornerAnchorHoldsWhenTheScreenChangesShape) {
    GameObject& o = Element("pause", nullptr, {-20, -20}, {100, 100});
    auto& rt = *o.GetComponent<RectTransform>();
    rt.SetAnchors({1, 1}, {1, 1});
    rt.pivot = {1, 1};
    // The element's upper right corner sits 20 units inside the screen's, at (1060, 1900), so the
    // lower left is 100 less on both axes.
    ExpectRect(rt.ScreenRect(), {960, 1800, 100, 100});

    Screen::SetSize(2160, 1920);
    float s = canvas->scaleFactor();
    ASSERT_NEAR(s, 1.41421356f, 1e-4f);
    // The margin is in canvas units and grows with the scale: 20 units are about 28.3 pixels here.
    // The tolerance is wider than in ExpectRect because the coordinates reach the thousands, where
    // float is coarser.
    EXPECT_NEAR(rt.ScreenRect().max().x, 2160 - 20 * s, 1e-2f);
    EXPECT_NEAR(rt.ScreenRect().max().y, 1920 - 20 * s, 1e-2f);
    EXPECT_NEAR(rt.ScreenRect().width, 100 * s, 1e-2f);
}

// ---- Canvas groups and drawing --------------------------------------------------------------

TEST_F(UITest, CanvasGroupsCombineDownTheHierarchy) {
    // Objects nest as a > b > c and a > b > d > e. c and e have no group of their own, so what is
    // read from them comes entirely from their ancestors.
    GameObject& a = Element("a", nullptr, {}, {});
    auto& ga = a.AddComponent<CanvasGroup>();
    ga.alpha = 0.5f;
    GameObject& b = Element("b", &a, {}, {});
    auto& gb = b.AddComponent<CanvasGroup>();
    gb.alpha = 0.5f;
    gb.interactable = false;
    GameObject& c = Element("c", &b, {}, {});
    GameObject& d = Element("d", &b, {}, {});
    auto& gd = d.AddComponent<CanvasGroup>();
    gd.alpha = 0.8f;
    gd.ignoreParentGroups = true;
    GameObject& e = Element("e", &d, {}, {});

    // Alphas multiply, 0.5 * 0.5, while a single false anywhere up the chain is enough to switch
    // interaction off.
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(c), 0.25f);
    EXPECT_FALSE(CanvasGroup::EffectiveInteractable(c));
    EXPECT_TRUE(CanvasGroup::EffectiveBlocksRaycasts(c));
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(e), 0.8f);  // cut off from a and b
    EXPECT_TRUE(CanvasGroup::EffectiveInteractable(e));

    ga.blocksRaycasts = false;
    EXPECT_FALSE(CanvasGroup::EffectiveBlocksRaycasts(c));
    EXPECT_TRUE(CanvasGroup::EffectiveBlocksRaycasts(e));

    gb.SetEnabled(false);  // a disabled group counts for nothing
    // With b's group out, only a's 0.5 is left, and interaction returns because b was the one
    // refusing it.
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(c), 0.5f);
    EXPECT_TRUE(CanvasGroup::EffectiveInteractable(c));

    c.GetComponent<UIImage>()->color = Color(1, 0, 0, 0.5f);
    // The image's own alpha of 0.5 is multiplied by the group's remaining 0.5.
    EXPECT_FLOAT_EQ(c.GetComponent<UIImage>()->DrawnColor().a, 0.25f);
}

TEST_F(UITest, DrawablesComeInCanvasThenHierarchyOrderWithGroupAlpha) {
    // A second canvas created later but sorted below the first one.
    GameObject& lowObject = scene.CreateObject("LowCanvas");
    lowObject.AddComponent<Canvas>().sortingOrder = -1;
    canvas->sortingOrder = 2;
    GameObject& low = Element("low", &lowObject, {}, {});

    GameObject& panel = Element("panel", nullptr, {}, {});
    panel.AddComponent<CanvasGroup>().alpha = 0.5f;
    // This object carries both an image and a text, and must yield two items with the image first,
    // or its caption would be painted over.
    GameObject& first = Element("first", &panel, {}, {});
    first.AddComponent<UIText>().text = "caption";
    Element("gone", &panel, {}, {}).SetActive(false);
    // An object that is active but fully transparent is left out of the list, just like the
    // inactive one before it.
    Element("hidden", &panel, {}, {}).GetComponent<UIImage>()->color = Color(1, 1, 1, 0);
    GameObject& last = Element("last", nullptr, {}, {});

    std::vector<UIDrawItem> items;
    Canvas::CollectDrawables(scene, items);
    std::vector<std::string> order;
    for (const UIDrawItem& it : items) order.push_back(it.object->name + (it.text ? ":text" : ":image"));
    // Within a canvas a parent comes before its children, and siblings keep their order of
    // creation. The elements have no size and are listed all the same, so collecting does not
    // filter by area.
    EXPECT_EQ(order, (std::vector<std::string>{"low:image", "panel:image", "first:image", "first:text", "last:image"}));
    // Stops the test here if the count is off, since the lines below index up to items[4].
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].object, &low);
    EXPECT_EQ(items[0].canvasSortingOrder, -1);
    EXPECT_FLOAT_EQ(items[2].color.a, 0.5f);
    EXPECT_EQ(items[3].text, first.GetComponent<UIText>());
    EXPECT_EQ(items[4].object, &last);
    EXPECT_FLOAT_EQ(items[4].color.a, 1.0f);
}

// ---- Pointer routing ----------------------------------------------------------------------

TEST_F(UITest, ClickIsPressAndReleaseOnTheSameElement) {
    Button& play = MakeButton("play", {0, 0});
    // The caption is what the finger lands on; the notifications go to the button above it.
    GameObject& caption = Element("caption", &play.gameObject(), {}, {150, 60});
    caption.AddComponent<UIText>().text = "PLAY";

    // The raycast reports the object actually hit, here the caption, and does not climb to the
    // button. Finding the handler is a later step in Process.
    EXPECT_EQ(UIEventSystem::Raycast(scene, {540, 960}), &caption);
    Tap({540, 960});
    // Selection follows the press, not the click. The exit at the end comes from the finger being
    // lifted, which leaves nothing under the pointer.
    EXPECT_EQ(g_log, (Log{"play.enter", "play.down", "play.select", "play.up", "play.click", "play.exit"}));
    EXPECT_EQ(clicks, (std::vector<std::string>{"play"}));
    EXPECT_EQ(UIEventSystem::selected(), &play.gameObject());
    EXPECT_EQ(UIEventSystem::pressed(), nullptr);
}

TEST_F(UITest, ReleaseElsewhereIsNoClickButComingBackIs) {
    Button& play = MakeButton("play", {0, 0});
    MakeButton("other", {0, 300});
    Send(TouchPhase::Began, {540, 960});
    Send(TouchPhase::Moved, {540, 1260});  // over the other button
    Send(TouchPhase::Ended, {540, 1260});
    // The release is reported to the element that was pressed, not to the one under the finger:
    // "other" hears enter and exit but neither down nor up.
    EXPECT_EQ(g_log, (Log{"play.enter", "play.down", "play.select", "play.exit", "other.enter", "play.up",
                          "other.exit"}));
    EXPECT_TRUE(clicks.empty());

    g_log.clear();
    Send(TouchPhase::Began, {540, 960});
    Send(TouchPhase::Moved, {10, 10});  // off everything
    Send(TouchPhase::Stationary, {10, 10});
    Send(TouchPhase::Moved, {560, 970});
    Send(TouchPhase::Ended, {560, 970});
    // There is no select this time because play has been the selected object since the first
    // press. Leaving and returning do not end the press, and the release counts at any point on
    // the button, not just where it began.
    EXPECT_EQ(g_log, (Log{"play.enter", "play.down", "play.exit", "play.enter", "play.up", "play.click", "play.exit"}));
    EXPECT_EQ(clicks, (std::vector<std::string>{"play"}));

    // A canceled touch never clicks.
    g_log.clear();
    Send(TouchPhase::Began, {540, 960});
    Send(TouchPhase::Canceled, {540, 960});
    // A cancel still delivers up and exit, so an element that reacted to down can restore itself;
    // only the click is missing.
    EXPECT_EQ(g_log, (Log{"play.enter", "play.down", "play.up", "play.exit"}));
    EXPECT_EQ(clicks.size(), 1u);
    EXPECT_EQ(UIEventSystem::selected(), &play.gameObject());
}

TEST_F(UITest, TopMostElementWins) {
    Button& under = MakeButton("under", {0, 0});
    Button& over = MakeButton("over", {50, 0});  // later sibling: drawn above
    // "under" covers x from 440 to 640 and "over" from 490 to 690, so 600 lies on both and 460 on
    // just the first.
    EXPECT_EQ(UIEventSystem::Raycast(scene, {600, 960}), &over.gameObject());
    EXPECT_EQ(UIEventSystem::Raycast(scene, {460, 960}), &under.gameObject());  // only under is here
    Tap({600, 960});
    EXPECT_EQ(clicks, (std::vector<std::string>{"over"}));

    // A canvas with a higher sorting order is above, even though it was made first.
    canvas->sortingOrder = 5;
    GameObject& second = scene.CreateObject("Canvas2");
    second.AddComponent<Canvas>();
    // Covers x 40 to 1040 and y 460 to 1460, so it lies under every point tested here except (5,
    // 5).
    Button& back = MakeButton("back", {0, 0}, {1000, 1000}, &second);
    EXPECT_EQ(UIEventSystem::Raycast(scene, {600, 960}), &over.gameObject());
    canvas->sortingOrder = -5;
    EXPECT_EQ(UIEventSystem::Raycast(scene, {600, 960}), &back.gameObject());

    EXPECT_EQ(UIEventSystem::Raycast(scene, {5, 5}), nullptr);
}

TEST_F(UITest, OverlaysThatDoNotBlockLetTouchesThrough) {
    struct Case {
        bool groupBlocks;
        bool imageIsTarget;
        bool clickReachesButton;
    };
    // The overlay stops a touch only when its group blocks and its image is a target. It has no
    // handler, so a touch it stops reaches nobody.
    const Case cases[] = {{true, true, false}, {false, true, true}, {true, false, true}};
    MakeButton("play", {0, 0});
    // Created after the button and stretched over the whole canvas, so it is on top and would be
    // hit first.
    GameObject& overlay = Element("overlay", nullptr, {}, {});
    overlay.GetComponent<RectTransform>()->SetAnchors({0, 0}, {1, 1});
    auto& group = overlay.AddComponent<CanvasGroup>();
    for (const Case& c : cases) {
        clicks.clear();
        group.blocksRaycasts = c.groupBlocks;
        overlay.GetComponent<UIImage>()->raycastTarget = c.imageIsTarget;
        Tap({540, 960});
        EXPECT_EQ(clicks.size(), c.clickReachesButton ? 1u : 0u) << c.groupBlocks << c.imageIsTarget;
    }
}

TEST_F(UITest, NonInteractableButtonsAreNotifiedButRunNoListeners) {
    struct Case {
        bool button, group, runs;
    };
    const Case cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    GameObject& screen = Element("screen", nullptr, {}, {1080, 1920});
    auto& group = screen.AddComponent<CanvasGroup>();
    Button& play = MakeButton("play", {0, 0}, {200, 100}, &screen);
    // Selecting the button beforehand keeps "play.select" out of the first round, so one expected
    // log serves all cases.
    UIEventSystem::SetSelected(&play.gameObject());
    for (const Case& c : cases) {
        g_log.clear();
        clicks.clear();
        play.interactable = c.button;
        group.interactable = c.group;
        EXPECT_EQ(play.IsInteractable(), c.runs);
        Tap({540, 960});
        EXPECT_EQ(clicks.size(), c.runs ? 1u : 0u);
        // Routing ignores interactability: the click is still delivered, and the button itself
        // decides whether its listeners run.
        EXPECT_EQ(g_log, (Log{"play.enter", "play.down", "play.up", "play.click", "play.exit"}));
    }
}

TEST_F(UITest, InactiveAndDisabledThingsAreIgnored) {
    Button& under = MakeButton("under", {0, 0});
    // Lies exactly over "under", so every tap that reaches "under" shows that "top" was passed
    // over.
    Button& top = MakeButton("top", {0, 0});
    top.gameObject().SetActive(false);
    Tap({540, 960});
    EXPECT_EQ(clicks, (std::vector<std::string>{"under"}));

    top.gameObject().SetActive(true);
    top.gameObject().GetComponent<UIImage>()->SetEnabled(false);  // nothing left to hit on it
    clicks.clear();
    Tap({540, 960});
    EXPECT_EQ(clicks, (std::vector<std::string>{"under"}));

    // Switched off between press and release: it hears nothing more.
    g_log.clear();
    clicks.clear();
    Send(TouchPhase::Began, {540, 960});
    under.gameObject().SetActive(false);
    Send(TouchPhase::Ended, {540, 960});
    // There is neither up nor exit: an object switched off in mid-press is dropped silently, so
    // code that needs to clean up after a press cannot count on hearing them.
    EXPECT_EQ(g_log, (Log{"under.enter", "under.down"}));
    EXPECT_TRUE(clicks.empty());

    // A disabled button runs nothing; the recorder beside it still hears the click.
    under.gameObject().SetActive(true);
    under.SetEnabled(false);
    g_log.clear();
    Tap({540, 960});
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(g_log, (Log{"under.enter", "under.down", "under.up", "under.click", "under.exit"}));
}

TEST_F(UITest, PressingAnotherElementMovesTheSelection) {
    MakeButton("a", {0, 0});
    MakeButton("b", {0, 300});
    Tap({540, 960});
    g_log.clear();
    Tap({540, 1260});
    // The pressed element hears down before the old selection hears deselect, and the old one is
    // told before the new one is selected.
    EXPECT_EQ(g_log, (Log{"b.enter", "b.down", "a.deselect", "b.select", "b.up", "b.click", "b.exit"}));
    g_log.clear();
    Tap({540, 1260});  // already selected: no new select
    EXPECT_EQ(g_log, (Log{"b.enter", "b.down", "b.up", "b.click", "b.exit"}));
    g_log.clear();
    Tap({5, 5});  // nothing there
    // Pressing empty space clears the selection, although no element receives a press.
    EXPECT_EQ(g_log, (Log{"b.deselect"}));
    EXPECT_EQ(UIEventSystem::selected(), nullptr);
}

TEST_F(UITest, OnlyTheFirstFingerIsThePointer) {
    MakeButton("a", {0, 0});
    MakeButton("b", {0, 300});
    touches = {Touch{1, {540, 960}, TouchPhase::Began}};
    UIEventSystem::Process(scene, touches);
    // Finger 2 lands on "b" while finger 1 is held, and must not take over or start a second
    // press.
    touches = {Touch{1, {540, 960}, TouchPhase::Stationary}, Touch{2, {540, 1260}, TouchPhase::Began}};
    UIEventSystem::Process(scene, touches);
    // Finger 2 is listed first on purpose: the tracked touch has to be found by its finger id, not
    // by its place in the list.
    touches = {Touch{2, {540, 1260}, TouchPhase::Ended}, Touch{1, {540, 960}, TouchPhase::Ended}};
    UIEventSystem::Process(scene, touches);
    EXPECT_EQ(clicks, (std::vector<std::string>{"a"}));

    // The tracked finger vanishing counts as a cancel.
    g_log.clear();
    touches = {Touch{3, {540, 960}, TouchPhase::Began}};
    UIEventSystem::Process(scene, touches);
    touches.clear();
    UIEventSystem::Process(scene, touches);
    // The same log as for a touch that ends with Canceled, so a lost finger does not leave the
    // button pressed.
    EXPECT_EQ(g_log, (Log{"a.enter", "a.down", "a.up", "a.exit"}));
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(UITest, ProcessAllocatesNothingInSteadyState) {
    Button& play = MakeButton("play", {0, 0});
    play.gameObject().GetComponent<Recorder>()->SetEnabled(false);  // its log would allocate
    int runs = 0;
    play.onClick.RemoveAllListeners();
    play.onClick.AddListener([&runs] { ++runs; });
    Button& other = MakeButton("other", {0, 300});
    other.onClick.RemoveAllListeners();
    other.gameObject().GetComponent<Recorder>()->SetEnabled(false);
    Tap({540, 960});  // warm-up: scratch lists reach their size

    // One round presses play, slides to the other button, rests, slides back, releases, and ends
    // with an empty frame, so it covers hover changes as well as a click. The lists are built
    // before counting starts, so they add nothing to the count.
    std::vector<std::vector<Touch>> frames = {
        {Touch{0, {540, 960}, TouchPhase::Began}},   {Touch{0, {540, 1260}, TouchPhase::Moved}},
        {Touch{0, {540, 1260}, TouchPhase::Stationary}}, {Touch{0, {540, 960}, TouchPhase::Moved}},
        {Touch{0, {540, 960}, TouchPhase::Ended}},   {},
    };
    g_allocs = 0;
    g_countAllocs = true;
    for (int round = 0; round < 20; ++round)
        for (const auto& f : frames) UIEventSystem::Process(scene, f);
    g_countAllocs = false;
    // One click from the warm-up plus one per round, 1 + 20. This shows the measured frames did
    // route clicks and were not cheap for lack of work.
    EXPECT_EQ(runs, 21);
    EXPECT_EQ(g_allocs, 0);
    // The counter must actually see allocations, or the check above proves nothing.
    g_countAllocs = true;
    // A hundred characters do not fit a string's internal buffer, so the text needs heap memory
    // besides the string object itself.
    auto* probe = new std::string(100, 'x');
    g_countAllocs = false;
    delete probe;
    EXPECT_GT(g_allocs, 0) << "operator new is replaced elsewhere; the count above is meaningless";
}

// ---- Listener lists -----------------------------------------------------------------------

TEST_F(UITest, RemovingListenersByIdPairAndAll) {
    Button& b = MakeButton("b", {0, 0});
    b.onClick.RemoveAllListeners();
    auto& counter = b.gameObject().AddComponent<Counter>();
    int lambdaRuns = 0, sceneRuns = 0;
    // The id returned here is the only handle for removing a lambda, while a member function can
    // be removed by naming the function and its object again.
    ActionList::Id id = b.onClick.AddListener([&] { ++lambdaRuns; });
    b.onClick.AddListener<&Counter::Hit>(&counter);
    b.onClick.AddListener<&Counter::Hit>(&counter);  // twice: runs twice
    b.onClick.AddPersistentListener([&] { ++sceneRuns; });

    b.onClick.Invoke();
    EXPECT_EQ(counter.hits, 2);
    EXPECT_TRUE(b.onClick.RemoveListener(id));
    // An id that has already been removed is reported with false and leaves the other listeners
    // alone.
    EXPECT_FALSE(b.onClick.RemoveListener(id));
    b.onClick.Invoke();
    EXPECT_EQ(lambdaRuns, 1);
    EXPECT_EQ(b.onClick.RemoveListener<&Counter::Hit>(&counter), 2);  // every equal pair
    b.onClick.Invoke();
    EXPECT_EQ(counter.hits, 4);

    b.onClick.AddListener<&Counter::Hit>(&counter);
    b.onClick.AddListener([&] { ++lambdaRuns; });
    b.onClick.RemoveAllListeners();  // the scene-bound one stays
    // The fourth run of the list: three direct Invoke calls and this tap give sceneRuns 4. Both
    // listeners added just before were cleared again, so hits and lambdaRuns stay at 4 and 1.
    Tap({540, 960});
    EXPECT_EQ(counter.hits, 4);
    EXPECT_EQ(lambdaRuns, 1);
    EXPECT_EQ(sceneRuns, 4);
    EXPECT_EQ(b.onClick.listenerCount(), 1);
}

TEST_F(UITest, ListenersChangingTheListDuringAClick) {
    Button& b = MakeButton("b", {0, 0});
    b.onClick.RemoveAllListeners();
    auto& once = b.gameObject().AddComponent<Counter>();
    once.button = &b;
    int second = 0, third = 0, fourth = 0, added = 0;
    // Declared ahead of the listener that uses it: the lambda captures it by reference and reads
    // the id assigned below, by the time of the click.
    ActionList::Id thirdId = 0;
    b.onClick.AddListener<&Counter::HitOnce>(&once);  // removes itself
    b.onClick.AddListener([&] {
        ++second;
        // On the second click the id is already gone, and the repeated removal has no effect.
        b.onClick.RemoveListener(thirdId);  // still runs in this click
    });
    thirdId = b.onClick.AddListener([&] { ++third; });
    b.onClick.AddListener([&] {
        ++fourth;
        b.onClick.AddListener([&] { ++added; });  // runs from the next click
    });

    Tap({540, 960});
    EXPECT_EQ(once.hits, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(third, 1);
    EXPECT_EQ(fourth, 1);
    EXPECT_EQ(added, 0);

    Tap({540, 960});
    EXPECT_EQ(once.hits, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(third, 1);
    EXPECT_EQ(fourth, 2);
    // The first tap added one such listener, and it ran in the second. That second tap added
    // another, which has not run yet.
    EXPECT_EQ(added, 1);

    // A listener that clears the whole list, itself included.
    b.onClick.AddListener([&] { b.onClick.RemoveAllListeners(); });
    Tap({540, 960});
    // During this tap the fourth listener adds one more before the clearing one is reached, so a
    // count of 0 shows that additions made in the same click are cleared too.
    EXPECT_EQ(b.onClick.listenerCount(), 0);
}

TEST_F(UITest, ListenersOfDestroyedObjectsAreSkipped) {
    Button& b = MakeButton("b", {0, 0});
    GameObject& holder = scene.CreateObject("holder");
    auto& counter = holder.AddComponent<Counter>();
    b.onClick.AddListener<&Counter::Hit>(&counter);
    scene.Destroy(holder);
    // After this the counter reference must not be used, so the test reads only clicks: the
    // button's own listener still runs after the dead one is skipped.
    scene.EndFrame();
    Tap({540, 960});
    EXPECT_EQ(clicks, (std::vector<std::string>{"b"}));
}

TEST_F(UITest, AClonedButtonKeepsSceneBoundListenersAimedAtItsCopies) {
    Button& b = MakeButton("template", {0, 0});
    auto& counter = b.gameObject().AddComponent<Counter>();
    b.onClick.AddPersistentListener<&Counter::Hit>(&counter);

    GameObject& copy = scene.Instantiate(b.gameObject(), canvasObject);
    // Moves the copy clear of the template, 1210 to 1310 against 910 to 1010 in y, so each can be
    // tapped alone.
    copy.GetComponent<RectTransform>()->SetAnchoredPosition({0, 300});
    Tap({540, 1260});
    // The listener was bound to the template's Counter; in the copy it has to point at the copy's
    // own Counter, or every clone would drive the original.
    EXPECT_EQ(copy.GetComponent<Counter>()->hits, 1);
    EXPECT_EQ(counter.hits, 0);
    EXPECT_TRUE(clicks.empty());  // the code-added listener stayed with the template
    Tap({540, 960});
    EXPECT_EQ(counter.hits, 1);
    EXPECT_EQ(clicks, (std::vector<std::string>{"template"}));
}
