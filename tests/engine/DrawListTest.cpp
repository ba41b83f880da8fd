// The draw list the engine builds from a scene: where world quads land and in what order, the UI
// above them, the services' screens above everything, and the list's own copies of its texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/headless/RecordingRenderDevice.h"
#include "engine/loop/DrawListBuilder.h"
#include "engine/render/DrawList.h"
#include "engine/render/Renderers.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/services/LocalAdService.h"
#include "engine/services/LocalGamesService.h"
#include "engine/state/EngineState.h"
#include "engine/store/MemoryStorePersistence.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

using namespace engine;

namespace {

// Builds small scenes in memory and reads back the list of things to draw, so placing and order
// can be checked without a screen. The tests share one scene with a camera, one builder and one
// list: a test adds objects, calls Build, then reads the returned list or the names that Pictures
// takes from it. Each Build refills the same list, so a reference taken earlier shows the newest
// frame. Tests that need an older frame keep it in a recording device or copy it to a list of
// their own.
class DrawListTest : public ::testing::Test {
protected:
    // The pixel numbers in the tests follow from this size. With 20 pixels to a unit the view is
    // 10 units wide and 20 high, so changing either side moves the expected rects.
    static constexpr int kW = 200, kH = 400;
    void SetUp() override {
        GameObject& cam = scene_.CreateObject("Camera");
        camera_ = &cam.AddComponent<Camera>();
        // The size is half the height of the view: 400 pixels / (2 x 10 units) = 20 pixels per
        // unit.
        camera_->orthographicSize = 10;  // 20 pixels per unit; the view's centre is pixel (100, 200)
        camera_->backgroundColor = Color::Hex(0x336699);
    }
    // The object and its picture share one name, so the same word finds the object in the scene
    // and shows up in Pictures. The size is in world units. The renderer is returned so that a
    // test can go on to change its colour, its order or, through gameObject(), whether it is
    // active.
    SpriteRenderer& Sprite(const char* name, Vec2 size, Vec3 at, int order) {
        GameObject& o = scene_.CreateObject(name);
        o.transform().SetPosition(at);
        auto& r = o.AddComponent<SpriteRenderer>();
        r.sprite = MakeSprite(name, size);
        r.sortingOrder = order;
        return r;
    }
    // Returns the fixture's own list, not a copy, so the next call changes what an earlier result
    // shows.
    const DrawList& Build() {
        builder_.Build(scene_, kW, kH, list_);
        return list_;
    }
    // Gives one string per item in drawing order: the words of a text, otherwise the picture's
    // name, which is empty for a plain coloured box. The strings are copies and outlast the next
    // Build.
    std::vector<std::string> Pictures() const {
        std::vector<std::string> out;
        for (const DrawItem& d : list_.items()) out.emplace_back(d.kind == DrawKind::Text ? d.text : d.picture.name);
        return out;
    }

    // Members are made in the order written and destroyed in reverse, so the engine state is there
    // before the scene and outlives it. Keep it first.
    EngineStateScope state_{1, kW, kH};
    Scene scene_;
    Camera* camera_ = nullptr;
    DrawListBuilder builder_;
    DrawList list_;
};

// Seven sprites go in and three come out. Order -1 is drawn first, and the two of order 5 keep the
// order they were created in.
TEST_F(DrawListTest, WorldQuadsGoBySortingOrderThenCreationAndLandWhereTheCameraPutsThem) {
    Sprite("high", {2, 2}, {3, 4, 0}, 5);
    Sprite("low", {2, 2}, {0, 0, 0}, -1);
    Sprite("high_later", {1, 1}, {0, 0, 0}, 5);
    // 40 units are 800 pixels right of the centre, far outside a view 200 pixels wide.
    Sprite("far_away", {2, 2}, {40, 0, 0}, 0);
    Sprite("hidden", {2, 2}, {0, 0, 0}, 0).gameObject().SetActive(false);
    // A hundredth of a unit is 0.2 pixels, too small to be drawn.
    Sprite("dust", {0.01f, 0.01f}, {0, 0, 0}, 0);
    Sprite("clear", {2, 2}, {0, 0, 0}, 0).color.a = 0;
    const DrawList& f = Build();
    EXPECT_EQ(f.clearColor, Color::Hex(0x336699));
    EXPECT_EQ(Pictures(), (std::vector<std::string>{"low", "high", "high_later"}));
    // The inactive, the tiny and the fully clear sprite are left out as well, but are not counted
    // here.
    EXPECT_EQ(f.culled, 1) << "the sprite off the view";
    const DrawItem& high = f[1];
    EXPECT_EQ(high.kind, DrawKind::Quad);
    EXPECT_EQ(high.layer, DrawLayer::World);
    EXPECT_EQ(high.order, 5);
    // (3, 4) is 60 pixels right of the centre and 80 up; the 2-unit picture is 40 pixels wide.
    EXPECT_FLOAT_EQ(high.rect.x, 140);
    // The y axis turns over: 4 units up is 200 - 80 = 120 on screen, less half of the 40-pixel
    // height gives 100.
    EXPECT_FLOAT_EQ(high.rect.y, 100);
    EXPECT_FLOAT_EQ(high.rect.width, 40);
    EXPECT_FLOAT_EQ(high.rect.height, 40);
    // The picture keeps its size in world units, while the rect is in pixels.
    EXPECT_FLOAT_EQ(high.picture.size.x, 2);
}

// The drawing order is kept between frames: it follows every change of an order, of what is
// drawn and of the renderers there are, also for orders too far apart to be counted.
TEST_F(DrawListTest, TheKeptDrawingOrderFollowsOrdersAndRenderersAsTheyChange) {
    // Both rounds run the same steps. With 0 the orders lie close together; with two thousand
    // million they span about four thousand million, more than a 32-bit int can hold as a
    // difference.
    for (const int far : {0, 2000000000}) {
        SpriteRenderer& a = Sprite("a", {1, 1}, {0, 0, 0}, 3);
        SpriteRenderer& b = Sprite("b", {1, 1}, {1, 0, 0}, 1);
        SpriteRenderer& c = Sprite("c", {1, 1}, {2, 0, 0}, 2);
        GameObject& m = scene_.CreateObject("mesh");
        auto& mesh = m.AddComponent<MeshRenderer>();
        mesh.material().mainTexture = MakeSprite("m", {1, 1});
        mesh.sortingOrder = 2;
        // The comma makes Build run before Pictures reads the list. The sprite c and the mesh
        // share order 2, so the one created first comes first, whatever its kind of renderer.
        EXPECT_EQ((Build(), Pictures()), (std::vector<std::string>{"b", "c", "m", "a"})) << far;
        EXPECT_EQ((Build(), Pictures()), (std::vector<std::string>{"b", "c", "m", "a"})) << "kept, " << far;
        // Only a number changes here, no renderer comes or goes, yet a must move from last to
        // first.
        a.sortingOrder = -far;
        EXPECT_EQ((Build(), Pictures()), (std::vector<std::string>{"a", "b", "c", "m"})) << far;
        c.gameObject().SetActive(false);
        // Far + 5 is at most 2000000005, which still fits an int. The sprite b goes from second to
        // last while c drops out.
        b.sortingOrder = far + 5;
        EXPECT_EQ((Build(), Pictures()), (std::vector<std::string>{"a", "m", "b"})) << far;
        // One renderer is added, one comes back and one is switched off before a single Build, so
        // the kept order has to take in all three at once.
        Sprite("d", {1, 1}, {3, 0, 0}, 2);
        c.gameObject().SetActive(true);
        mesh.SetEnabled(false);
        EXPECT_EQ((Build(), Pictures()), (std::vector<std::string>{"a", "c", "d", "b"})) << far;
        c.color.a = 0;  // drawn again once it shows, in its place
        EXPECT_EQ((Build(), Pictures()), (std::vector<std::string>{"a", "d", "b"})) << far;
        c.color.a = 1;
        mesh.SetEnabled(true);
        // The mesh returns between c and d: equal orders go by creation, not by when a renderer
        // was last switched on.
        EXPECT_EQ((Build(), Pictures()), (std::vector<std::string>{"a", "c", "m", "d", "b"})) << far;
        // The second round uses the same names again, so the first round's objects must be gone.
        // The camera stays.
        for (const char* name : {"a", "b", "c", "d", "mesh"}) scene_.Destroy(*scene_.FindObject(name, true));
        scene_.EndFrame();
        EXPECT_TRUE((Build(), Pictures()).empty()) << far;
    }
}

// The scale world pictures are painted for follows the camera's usual size, not a zoom.
TEST_F(DrawListTest, WorldScaleIsTheCamerasUsualZoomWhateverItsZoomNow) {
    Sprite("a", {1, 1}, {0, 0, 0}, 0);
    EXPECT_FLOAT_EQ(Build().worldScale, 20);  // no usual size: the size it has
    // From here the scale comes from this size, 400 / (2 x 10) = 20, even though the camera shows
    // more of the world.
    camera_->usualSize = 10;
    camera_->orthographicSize = 25;  // zoomed out
    EXPECT_FLOAT_EQ(Build().worldScale, 20);
    // The quad does follow the zoom: 400 / (2 x 25) = 8 pixels for one unit.
    EXPECT_FLOAT_EQ(list_[0].rect.width, 8);
    // The fixture's camera pointer must not be used after this, as its object is being destroyed.
    scene_.Destroy(camera_->gameObject());
    scene_.EndFrame();
    EXPECT_EQ(Build().worldScale, 0) << "no camera";
}

// World angles count anticlockwise and screen angles clockwise, so a turn changes its sign, and
// the camera's own turn is taken off. The rect stays unturned, with the angle applied about the
// pivot.
TEST_F(DrawListTest, TurnsMirrorsAndTheCamerasOwnTurnReachTheQuad) {
    struct Case {
        const char* what;
        Vec3 euler, scale, cameraEuler;
        float angle;
        bool flipX, flipY;
        Vec2 pivot;  // pixels from the rect's top-left
    } const cases[] = {
        {"plain", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, 0, false, false, {10, 10}},
        {"a quarter turn to the left is clockwise -90 on screen", {0, 0, 90}, {1, 1, 1}, {0, 0, 0}, -90, false, false, {10, 10}},
        {"the camera turned with it sees it straight", {0, 0, 30}, {1, 1, 1}, {0, 0, 30}, 0, false, false, {10, 10}},
        {"mirrored across", {0, 0, 0}, {-1, 1, 1}, {0, 0, 0}, 0, true, false, {30, 10}},
        {"mirrored upside down", {0, 0, 0}, {1, -1, 1}, {0, 0, 0}, 0, false, true, {10, 10}},
    };
    SpriteRenderer& r = Sprite("bar", {2, 1}, {0, 0, 0}, 0);
    // The bar is 40 x 20 pixels, so this point lies 10 from the left and 10 from the top. Mirrored
    // across, it lies 40 - 10 = 30 from the left; upside down it stays at 10, being halfway up.
    r.sprite = MakeSprite("bar", {2, 1}, {0.25f, 0.5f});  // turning point a quarter in
    for (const Case& c : cases) {
        // Every case sets all three values, so none keeps a turn or mirror from the case before.
        r.transform().SetEulerAngles(c.euler);
        r.transform().SetLocalScale(c.scale);
        camera_->transform().SetEulerAngles(c.cameraEuler);
        const DrawList& f = Build();
        // Stops the test if nothing was drawn, since the checks below read the first item.
        ASSERT_EQ(f.size(), 1u) << c.what;
        EXPECT_NEAR(f[0].angle, c.angle, 1e-3) << c.what;
        EXPECT_EQ(f[0].flipX, c.flipX) << c.what;
        EXPECT_EQ(f[0].flipY, c.flipY) << c.what;
        EXPECT_FLOAT_EQ(f[0].pivot.x, c.pivot.x) << c.what;
        EXPECT_FLOAT_EQ(f[0].pivot.y, c.pivot.y) << c.what;
        // The turning point is where the object is: the view's centre.
        EXPECT_NEAR(f[0].rect.x + f[0].pivot.x, 100, 1e-3) << c.what;
        // The rect shifts so that this point stays put: its left edge is at 90 in the plain case
        // and at 70 when mirrored across.
        EXPECT_NEAR(f[0].rect.y + f[0].pivot.y, 200, 1e-3) << c.what;
    }
}

TEST_F(DrawListTest, CanvasesComeAboveTheWorldInTheirOrderAndKeepTheirTextsAfterTheSceneChanges) {
    // Even order 1000 does not lift a world sprite over a canvas, because the layer counts before
    // the order.
    Sprite("ground", {2, 2}, {0, 0, 0}, 1000);
    // The return type is spelled out because a lambda would otherwise return the object by value.
    // A reference resolution equal to the screen gives scale 1, so canvas units are pixels.
    auto canvas = [&](const char* name, int order) -> GameObject& {
        GameObject& root = scene_.CreateObject(name);
        auto& c = root.AddComponent<Canvas>();
        c.referenceResolution = {kW, kH};
        c.sortingOrder = order;
        return root;
    };
    // The upper canvas is created first, so creation order alone would give the wrong result.
    GameObject& top = canvas("Top", 2);
    GameObject& label = scene_.CreateObject("Label", &top);
    auto& lr = label.AddComponent<RectTransform>();
    lr.sizeDelta = {180, 60};
    lr.SetAnchoredPosition({0, -100});
    auto& text = label.AddComponent<UIText>();
    text.text = "HOP";
    text.fontSize = 40;
    text.alignment = TextAlignment::MiddleLeft;
    GameObject& bottom = canvas("Bottom", 1);
    GameObject& panel = scene_.CreateObject("Panel", &bottom);
    panel.AddComponent<RectTransform>().sizeDelta = {100, 40};
    panel.AddComponent<UIImage>().color = Color::Hex(0xFF8800);

    headless::RecordingRenderDevice device;
    device.Draw(Build());
    // This is the device's recorded frame, while Pictures reads the fixture's list. At this point
    // both hold the same items.
    const DrawList& f = device.last();
    // The panel has a colour but no picture, hence the empty name.
    EXPECT_EQ(Pictures(), (std::vector<std::string>{"ground", "", "HOP"})) << "world, then canvas 1, then canvas 2";
    EXPECT_EQ(f[1].layer, DrawLayer::Ui);
    EXPECT_EQ(f[1].order, 1);
    EXPECT_EQ(f[1].color, Color::Hex(0xFF8800));
    // A 100 x 40 box in the middle of the screen starts at 100 - 50 = 50 and 200 - 20 = 180.
    EXPECT_FLOAT_EQ(f[1].rect.x, 50);
    EXPECT_FLOAT_EQ(f[1].rect.y, 180);
    const DrawItem& t = f[2];
    EXPECT_EQ(t.kind, DrawKind::Text);
    EXPECT_FLOAT_EQ(t.fontPixels, 40);
    EXPECT_EQ(t.alignment, TextAlignment::MiddleLeft);
    EXPECT_TRUE(t.steadySize);
    // The box from the top-left: 60 tall, centred 100 below the middle of a 400-pixel screen.
    EXPECT_FLOAT_EQ(t.rect.y, 270);
    EXPECT_FLOAT_EQ(t.rect.height, 60);
    EXPECT_FLOAT_EQ(f.canvasScale, 1);

    // The recorded frame is the list's own: a changed text and a destroyed object leave it alone.
    text.text = "CHANGED INTO A MUCH LONGER TEXT THAN BEFORE";
    scene_.Destroy(top);
    scene_.EndFrame();
    // Refills the fixture's list, so a recorded frame that only pointed into it would now show
    // other contents.
    Build();
    EXPECT_EQ(device.last()[2].text, "HOP");
    EXPECT_EQ(device.last()[0].picture.name, "ground");
    // The ground and the panel are left; the label went with its parent canvas.
    EXPECT_EQ(list_.size(), 2u);
}

TEST_F(DrawListTest, TheServicesScreensAreDrawnAboveEverythingInTheOrderTheyCameUp) {
    Sprite("ground", {2, 2}, {0, 0, 0}, 0);
    LocalAdSettings adSettings;
    adSettings.title = "Title";
    adSettings.line = "A line";
    LocalAdService ads(adSettings);
    MemoryStorePersistence gamesFile;
    LocalGamesSettings gamesSettings;
    // One rival with 64 against the player's 12 fixes the two rows: Mara first, the player second.
    gamesSettings.rivals = {{"Mara", 64}};
    LocalGamesService games(gamesFile, gamesSettings);
    // Time passes for the services only through these steps of a sixtieth of a second, so the test
    // doesn't depend on a real clock. One second is 60 steps, a tenth is 6.
    auto pump = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            ads.Advance(1.0 / 60);
            games.Advance(1.0 / 60);
        }
    };
    ads.Initialize();
    games.SignIn({});
    pump(1);
    auto banner = ads.CreateBanner(AdSize::Adaptive(), AdPosition{});
    banner->Load();
    banner->Show();
    games.SetDefaultLeaderboardForUI("board");
    games.ReportScore(12, "board", {});
    pump(1);
    games.ShowLeaderboardUI();
    pump(0.1);
    ASSERT_TRUE(games.Active());

    // Build is handed only the scene, yet both services' screens are in the list. They are locals
    // of the test, so they are gone before the fixture's engine state is.
    const DrawList& f = Build();
    std::vector<std::string> overlay;
    // Turns each overlay item into a word for its kind and content, so one comparison covers what
    // is drawn and its order.
    for (const DrawItem& d : f.items()) {
        if (d.layer != DrawLayer::Overlay) continue;
        overlay.emplace_back(d.kind == DrawKind::Text ? "text " + std::string(d.text)
                             : d.picture.name.empty() ? "fill"
                                                      : "image " + std::string(d.picture.name));
    }
    EXPECT_EQ(f[0].picture.name, "ground");
    EXPECT_EQ(overlay, (std::vector<std::string>{
                           "fill", "fill", "text A line",  // the banner: strip, gold edge, its text
                           "fill",                          // the leaderboard's sheet
                           "image circle", "image board", "text LEADERBOARD",  // its badge and title
                           "image panel", "text RANK", "text PLAYER", "text SCORE",
                           "image pill", "image circle", "text 1", "text Mara", "text 64",  // a medal for the first
                           "image pill", "image circle", "text 2", "text You", "text 12",   // the player's row, highlighted
                           "image circle", "text X",                                          // its close control
                       }));
    // The banner sits at the top of the screen, across it; the sheet covers the whole screen.
    const DrawItem& strip = f[1];
    EXPECT_FLOAT_EQ(strip.rect.y, 0);
    EXPECT_FLOAT_EQ(strip.rect.width, kW);
    // The ground is item 0 and the banner takes items 1 to 3, so the sheet is item 4.
    const DrawItem& sheet = f[4];
    EXPECT_FLOAT_EQ(sheet.rect.width, kW);
    EXPECT_FLOAT_EQ(sheet.rect.height, kH);
}

// A host skips drawing a frame whose list is SameAs the one drawn last: any change that draws
// differently must tell them apart, and two builds of an unchanged scene must not.
TEST_F(DrawListTest, AFrameIsTheSameAsTheLastOnlyWhenNothingDrawnDiffers) {
    Sprite("hill", {4, 2}, {0, 0, 0}, 1);
    GameObject& ui = scene_.CreateObject("Ui");
    ui.AddComponent<Canvas>().referenceResolution = {kW, kH};
    GameObject& label = scene_.CreateObject("Label", &ui);
    label.AddComponent<RectTransform>().sizeDelta = {180, 60};
    auto& text = label.AddComponent<UIText>();
    text.text = "12";
    text.fontSize = 40;
    DrawList a, b;
    // A new builder for each list shows that equality rests on the contents, not on anything a
    // builder keeps.
    DrawListBuilder().Build(scene_, kW, kH, a);
    DrawListBuilder().Build(scene_, kW, kH, b);
    // Both the sprite and the text must be there, or some changes below would have nothing to
    // alter.
    ASSERT_GE(a.size(), 2u);
    EXPECT_TRUE(a.SameAs(b));
    b.culled = 3;  // counts what is not drawn
    EXPECT_TRUE(a.SameAs(b));

    struct Change {
        const char* what;
        void (*apply)(DrawList&);
    };
    static const Change kChanges[] = {
        {"size", [](DrawList& l) { l.width += 1; }},
        {"clear colour", [](DrawList& l) { l.clearColor.g += 0.01f; }},
        {"world scale", [](DrawList& l) { l.worldScale *= 2; }},
        {"one item more", [](DrawList& l) { l.AddFill(DrawLayer::Overlay, {0, 0, 1, 1}, Color::White()); }},
    };
    for (const Change& c : kChanges) {
        // Each change starts from a new copy, so it alone has to make the difference. Asking both
        // ways round catches a comparison that walks only the shorter list when one item is added.
        DrawList changed;
        changed.CopyFrom(a);
        c.apply(changed);
        EXPECT_FALSE(a.SameAs(changed)) << c.what;
        EXPECT_FALSE(changed.SameAs(a)) << c.what;
    }

    // Changes in the scene reach the items.
    struct SceneChange {
        const char* what;
        void (*apply)(Scene&);
    };
    // The new text is as long as the old one, so its letters must be compared, and the move is
    // only 0.01 x 20 = 0.2 pixels.
    static const SceneChange kSceneChanges[] = {
        {"a text", [](Scene& s) { s.FindObject("Label")->GetComponent<UIText>()->text = "13"; }},
        {"a tint", [](Scene& s) { s.FindObject("hill")->GetComponent<SpriteRenderer>()->color.a = 0.5f; }},
        {"a move by a hundredth of a unit", [](Scene& s) { s.FindObject("hill")->transform().SetPosition({0.01f, 0, 0}); }},
        {"a mirror", [](Scene& s) { s.FindObject("hill")->GetComponent<SpriteRenderer>()->flipX = true; }},
    };
    // The changes pile up in the scene, so each frame is compared with the one just before it,
    // which is then copied as the next base.
    for (const SceneChange& c : kSceneChanges) {
        c.apply(scene_);
        DrawList next;
        DrawListBuilder().Build(scene_, kW, kH, next);
        EXPECT_FALSE(next.SameAs(a)) << c.what;
        a.CopyFrom(next);
        EXPECT_TRUE(next.SameAs(a)) << c.what;
    }
}

// Checks ownership twice: the list against its callers' strings, then the copy against the list it
// came from.
TEST(DrawListCopy, ACopyOwnsItsTextsAndReusesItsBuffers) {
    DrawList a;
    a.Clear(10, 20);
    a.clearColor = Color::Hex(0x102030);
    std::string name = "picture";
    a.AddImage(DrawLayer::Ui, {name, {2, 3}}, {1, 2, 3, 4}, Color::White());
    std::string long_text(5000, 'x');  // longer than one block of the list's store
    a.AddText(DrawLayer::Overlay, long_text, {0, 0, 10, 10}, 12, Color::White(), TextAlignment::UpperLeft);
    a.AddText(DrawLayer::Overlay, "short", {0, 0, 10, 10}, 12, Color::White(), TextAlignment::UpperLeft);
    // Both strings get new contents of the same length, so an item that merely pointed at them
    // would show the change.
    name = "changed";
    long_text.assign(5000, 'y');
    DrawList b;
    b.CopyFrom(a);
    // Clearing the source and writing to it again would spoil the copy if the two shared storage.
    a.Clear(1, 1);
    a.AddText(DrawLayer::Ui, "overwrites the first block", {}, 1, Color::White(), TextAlignment::UpperLeft);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b.width, 10);
    EXPECT_EQ(b.clearColor, Color::Hex(0x102030));
    EXPECT_EQ(b[0].picture.name, "picture");
    EXPECT_FLOAT_EQ(b[0].picture.size.y, 3);
    EXPECT_EQ(b[1].text, std::string(5000, 'x'));
    // A text added after the oversized one must also come through whole.
    EXPECT_EQ(b[2].text, "short");
}

}  // namespace
