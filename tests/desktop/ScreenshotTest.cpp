// The real desktop game on SDL's offscreen video driver with the software renderer: scripted taps
// and clicks take it through its screens, and each captured frame (also written as a PNG in the
// build folder) is checked for what a broken frame would lose. Expected colours and places come
// from the scene at that moment, not from stored images.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/desktop/DesktopRunner.h"
#include "app/desktop/Png.h"
#include "engine/base/Time.h"
#include "engine/render/Renderers.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/store/FileStorePersistence.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/run/PlayerPrefsX.h"
#include "game/services/AdManager.h"

namespace {

namespace fs = std::filesystem;
using hop::desktop::DesktopOptions;
using hop::desktop::Screenshot;

struct Rgb {
    int r = 0, g = 0, b = 0;
    static Rgb Of(uint32_t p) { return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255)}; }
    static Rgb Of(engine::Color c) {
        auto ch = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        return {ch(c.r), ch(c.g), ch(c.b)};
    }
    int Distance(Rgb o) const { return std::max({std::abs(r - o.r), std::abs(g - o.g), std::abs(b - o.b)}); }
};

std::ostream& operator<<(std::ostream& os, Rgb c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.r, c.g, c.b);
    return os << buf;
}

// What a captured frame showed and what the scene said at that moment.
struct Frame {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    std::string file;
    Rgb background;
    bool cameraFound = false;
    engine::Rect body;  // the character's body on screen, pixels from the top-left
    struct Text {
        std::string name, text;
        engine::Rect rect;  // from the top-left
        Rgb color;
    };
    std::vector<Text> texts;
    std::map<std::string, float> screens;  // open screen -> its opacity
    struct Panel {
        engine::Rect rect;
        Rgb color;
        float alpha = 1;
    };
    std::map<std::string, Panel> panels;

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
    // Share of the pixels of `r` that `pred` accepts.
    template <class Pred>
    double Share(const engine::Rect& r, Pred pred) const {
        int hit = 0, all = 0;
        for (int y = std::max(0, static_cast<int>(r.y)); y < std::min(height, static_cast<int>(r.y + r.height)); ++y)
            for (int x = std::max(0, static_cast<int>(r.x)); x < std::min(width, static_cast<int>(r.x + r.width)); ++x, ++all)
                hit += pred(Rgb::Of(At(x, y))) ? 1 : 0;
        return all ? static_cast<double>(hit) / all : 0;
    }
    // The most common colour of the rows from y0 to y1.
    Rgb Mode(int y0, int y1) const {
        std::map<uint32_t, int> count;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < width; ++x) ++count[At(x, y) & 0xFFFFFF];
        auto best = std::max_element(count.begin(), count.end(), [](auto& a, auto& b) { return a.second < b.second; });
        return Rgb::Of(best->first);
    }
};

engine::Rect TopLeft(engine::Rect r, int height) { return {r.x, static_cast<float>(height) - r.y - r.height, r.width, r.height}; }

Frame Capture(engine::Scene& scene, const Screenshot& shot, const std::vector<uint32_t>& argb, int w, int h) {
    Frame f;
    f.pixels = argb;
    f.width = w;
    f.height = h;
    f.file = shot.file;
    if (engine::Camera* cam = engine::Camera::main(scene)) {
        f.cameraFound = true;
        f.background = Rgb::Of(cam->backgroundColor);
        if (engine::GameObject* body = scene.FindObject("Body")) {
            const engine::Vec3 p = body->transform().position();
            const engine::Vec3 s = body->transform().lossyScale();
            const engine::Vec2 at = cam->WorldToScreenPoint(p);
            const float ppu = static_cast<float>(h) / (2 * cam->orthographicSize);
            const float bw = std::fabs(s.x) * ppu, bh = std::fabs(s.y) * ppu;
            f.body = {at.x - bw / 2, static_cast<float>(h) - at.y - bh / 2, bw, bh};
        }
    }
    std::vector<engine::UIText*> texts;
    scene.FindAll(texts);
    for (engine::UIText* t : texts) {
        if (!t->enabled() || t->text.empty() || t->DrawnColor().a < 0.99f) continue;
        f.texts.push_back({t->gameObject().name, t->text, TopLeft(engine::RectTransform::ScreenRectOf(t->gameObject()), h),
                           Rgb::Of(t->color)});
    }
    for (const char* name : {"GameOverScreen", "MaskShopScreen", "RateUsPopup", "PauseScreen"})
        if (engine::GameObject* o = scene.FindObject(name)) f.screens[name] = engine::CanvasGroup::EffectiveAlpha(*o);
    for (const char* name : {"RateUsPanel", "GameOverBackdrop", "MaskShopBackdrop"}) {
        if (engine::GameObject* o = scene.FindObject(name))
            if (auto* img = o->GetComponent<engine::UIImage>())
                f.panels[name] = {TopLeft(engine::RectTransform::ScreenRectOf(*o), h), Rgb::Of(img->DrawnColor()), img->DrawnColor().a};
    }
    return f;
}

// A fresh data folder, and the build folder for the PNGs.
class ScreenshotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Debian's SDL 2.26 has the offscreen driver; "dummy" stands in where it is missing.
        bool offscreen = false;
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) offscreen = offscreen || std::string(SDL_GetVideoDriver(i)) == "offscreen";
        setenv("SDL_VIDEODRIVER", offscreen ? "offscreen" : "dummy", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        fs::create_directories(HS_SCREENSHOT_DIR);
    }
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "hopscale-shots-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        tempDir_ = pattern;
        // Not there yet: the game makes it.
        dataDir_ = (fs::path(tempDir_) / "share" / "hopscale").string();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(tempDir_, ec);
    }

    // Runs the game with these taps, clicks and screenshots; returns the frames by file stem.
    std::map<std::string, Frame> Run(DesktopOptions o, const std::vector<std::pair<double, std::string>>& shots,
                                     const std::function<void(engine::Scene&)>& during = nullptr, double quitAfter = 0.2) {
        o.dataDir = dataDir_;
        o.seed = 11;
        for (auto& [t, stem] : shots) o.screenshots.push_back({t, std::string(HS_SCREENSHOT_DIR) + "/" + stem + ".png"});
        o.quitAt = shots.back().first + quitAfter;
        std::map<std::string, Frame> frames;
        hop::desktop::RunHooks hooks;
        hooks.onScreenshot = [&](engine::Scene& scene, const Screenshot& shot, const std::vector<uint32_t>& argb, int w, int h) {
            frames[fs::path(shot.file).stem().string()] = Capture(scene, shot, argb, w, h);
            if (during) during(scene);
        };
        report_ = {};
        std::string error;
        EXPECT_EQ(hop::desktop::RunGame(o, hooks, report_, error), 0) << error;
        EXPECT_EQ(report_.renderer, "software");
        EXPECT_EQ(frames.size(), shots.size());
        return frames;
    }

    static void Tap(DesktopOptions& o, double t, bool right = false) {
        hop::app::ScriptedInput in;
        in.t = t;
        in.right = right;
        o.inputs.push_back(in);
    }
    static void Click(DesktopOptions& o, double t, std::string name) {
        hop::app::ScriptedInput in;
        in.t = t;
        in.kind = hop::app::ScriptedInput::Kind::Click;
        in.name = std::move(name);
        o.inputs.push_back(in);
    }

    std::string tempDir_, dataDir_;
    hop::desktop::RunReport report_;
};

bool Warm(Rgb c) { return c.r >= 0xD8 && c.g >= 0x90 && c.g <= 0xE6 && c.b <= 0x90; }

// The body's colours (not the face's ink) cover much of the rectangle the camera puts it in.
void ExpectCharacterWhereTheCameraPutsIt(const Frame& f) {
    ASSERT_GT(f.body.width, 4) << f.file;
    const double share = f.Share(f.body, Warm);
    EXPECT_GT(share, 0.35) << f.file << ": the character's body is not drawn at " << f.body.x << "," << f.body.y;
    // And not a body's width to the side, where only the background or a platform can be.
    engine::Rect aside = f.body;
    aside.y -= f.body.height * 2.5f;
    EXPECT_LT(f.Share(aside, Warm), 0.2) << f.file;
}

// Every text the HUD shows has ink of its colour inside its rectangle.
void ExpectTextsDrawn(const Frame& f, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        auto it = std::find_if(f.texts.begin(), f.texts.end(), [&](auto& t) { return t.name == name; });
        ASSERT_NE(it, f.texts.end()) << f.file << ": no visible text " << name;
        const Rgb colour = it->color;
        const double ink = f.Share(it->rect, [&](Rgb c) { return c.Distance(colour) <= 40; });
        EXPECT_GT(ink, 0.02) << f.file << ": text " << name << " (\"" << it->text << "\") is not drawn in " << colour;
    }
}

// The frame's top quarter, outside the HUD, is the background colour (the backdrop is white
// there, tinted with it).
void ExpectBackground(const Frame& f, Rgb expected) {
    const Rgb mode = f.Mode(f.height / 20, f.height / 4);
    EXPECT_LE(mode.Distance(expected), 2) << f.file << ": background " << mode << ", expected " << expected;
}

TEST_F(ScreenshotTest, StartRunGameOverAndShop) {
    DesktopOptions o;
    // The run starts with the tap at 3 s; three short hops, then the spikes catch the character.
    for (double t : {3.0, 3.35, 3.7, 4.05}) Tap(o, t);
    Click(o, 11.0, "ButtonMask");
    auto frames = Run(o, {{2.5, "start"}, {4.3, "run"}, {9.5, "gameover"}, {12.6, "shop"}});
    ASSERT_EQ(frames.size(), 4u);

    const Frame& start = frames["start"];
    ASSERT_TRUE(start.cameraFound);
    // First launch: the first palette colour.
    ExpectBackground(start, Rgb::Of(engine::Color::Hex(0x2E4057)));
    ExpectCharacterWhereTheCameraPutsIt(start);
    ExpectTextsDrawn(start, {"ScoreText", "BestScoreText", "LastScoreText", "LifeText", "DiamondText", "TutoLeftTitle"});

    const Frame& run = frames["run"];
    ExpectBackground(run, run.background);
    ExpectCharacterWhereTheCameraPutsIt(run);
    ExpectTextsDrawn(run, {"ScoreText", "BestScoreText", "LifeText", "DiamondText"});

    // The game-over screen dims the whole world and shows its title and offers.
    const Frame& over = frames["gameover"];
    ASSERT_EQ(over.screens.count("GameOverScreen"), 1u) << "the game-over screen is not open";
    EXPECT_GT(over.screens.at("GameOverScreen"), 0.99f);
    ASSERT_EQ(over.panels.count("GameOverBackdrop"), 1u);
    {
        const auto& dim = over.panels.at("GameOverBackdrop");
        const Rgb bg = over.background;
        auto mix = [&](int under, int over) { return static_cast<int>(std::lround(under * (1 - dim.alpha) + over * dim.alpha)); };
        const Rgb dimmed{mix(bg.r, dim.color.r), mix(bg.g, dim.color.g), mix(bg.b, dim.color.b)};
        const Rgb mode = over.Mode(over.height / 20, over.height / 8);
        EXPECT_LE(mode.Distance(dimmed), 3) << "the world behind the game-over screen is " << mode << ", expected " << dimmed;
    }
    ExpectTextsDrawn(over, {"GameOverTitle", "ButtonContinueWithLifeCaption", "RestartCaption"});

    // The shop covers the game-over screen almost opaquely, its cards on top.
    const Frame& shop = frames["shop"];
    ASSERT_EQ(shop.screens.count("MaskShopScreen"), 1u) << "the mask shop is not open";
    EXPECT_GT(shop.screens.at("MaskShopScreen"), 0.99f);
    ASSERT_EQ(shop.panels.count("MaskShopBackdrop"), 1u);
    EXPECT_LE(shop.Mode(shop.height / 20, shop.height / 8).Distance(shop.panels.at("MaskShopBackdrop").color), 24)
        << "the shop's backdrop does not cover the top of the screen";
    ExpectTextsDrawn(shop, {"MaskShopTitle", "CloseMaskCaption"});
    // The game-over title is under the shop's backdrop: its white is gone (where the shop's own
    // white title does not lie over it).
    auto title = std::find_if(over.texts.begin(), over.texts.end(), [](auto& t) { return t.name == "GameOverTitle"; });
    ASSERT_NE(title, over.texts.end());
    auto shopTitle = std::find_if(shop.texts.begin(), shop.texts.end(), [](auto& t) { return t.name == "MaskShopTitle"; });
    ASSERT_NE(shopTitle, shop.texts.end());
    engine::Rect under = title->rect;
    const float shopBottom = shopTitle->rect.y + shopTitle->rect.height;  // from the top
    if (shopBottom > under.y) {
        under.height -= shopBottom - under.y;
        under.y = shopBottom;
    }
    ASSERT_GT(under.height, 10);
    EXPECT_LT(shop.Share(under, [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; }), 0.01);

    // The PNGs are the frames.
    for (auto& [stem, f] : frames) {
        int w = 0, h = 0;
        std::vector<uint32_t> back;
        std::string error;
        ASSERT_TRUE(hop::app::ReadPng(f.file, w, h, back, error)) << error;
        ASSERT_EQ(w, f.width);
        ASSERT_EQ(h, f.height);
        EXPECT_EQ(back, f.pixels) << f.file;
    }
}

TEST_F(ScreenshotTest, StoredColourAndRatePrompt) {
    // A returning player: a stored background colour, and the game over that brings the prompt.
    const engine::Color stored = engine::Color::Hex(0x5C4D7D);
    {
        fs::create_directories(dataDir_);
        engine::FileStorePersistence persistence(dataDir_);
        engine::KeyValueStore store(persistence);
        engine::KeyValueStore* previous = engine::KeyValueStore::SetMain(&store);
        ASSERT_TRUE(hop::PlayerPrefsX::SetColor("BACKGROUND_COLOR", stored));
        store.SetInt("NUMOFLEVELPLAYED", 30);
        ASSERT_TRUE(store.Flush());
        engine::KeyValueStore::SetMain(previous);
    }
    DesktopOptions o;
    Tap(o, 3.0);
    auto frames = Run(o, {{2.5, "stored_colour"}, {7.5, "rate_prompt"}});
    ASSERT_EQ(frames.size(), 2u);
    ExpectBackground(frames["stored_colour"], Rgb::Of(stored));
    ExpectCharacterWhereTheCameraPutsIt(frames["stored_colour"]);

    const Frame& rate = frames["rate_prompt"];
    ASSERT_EQ(rate.screens.count("RateUsPopup"), 1u) << "the rate prompt is not open";
    EXPECT_GT(rate.screens.at("RateUsPopup"), 0.99f);
    ASSERT_EQ(rate.panels.count("RateUsPanel"), 1u);
    const auto& panel = rate.panels.at("RateUsPanel");
    EXPECT_GT(rate.Share(panel.rect, [&](Rgb c) { return c.Distance(panel.color) <= 2; }), 0.3)
        << "the rate prompt's panel is not drawn in " << panel.color;
    ExpectTextsDrawn(rate, {"RateUsTitle", "RateYesCaption", "RateLaterCaption", "RateNeverCaption"});

}

TEST_F(ScreenshotTest, ClosingTheWindowSavesAndQuits) {
    DesktopOptions o;
    Tap(o, 2.0);
    Tap(o, 2.3);
    // A write the game has not flushed, then the window's close button (SDL's quit event): only
    // the quit steps can save it, and the game ends long before --quit-at would end it.
    Run(o, {{2.6, "quit"}}, [](engine::Scene&) {
        engine::KeyValueStore::Main()->SetInt("UNFLUSHED_MARK", 7);
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }, 30);
    EXPECT_LT(report_.steps, 60u * 4) << "the quit event was not heard";
    // Made by the game, each level private; the store was flushed when the game quit.
    for (const fs::path& dir : {fs::path(dataDir_).parent_path(), fs::path(dataDir_)}) {
        struct stat st {};
        ASSERT_EQ(stat(dir.c_str(), &st), 0) << dir;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << dir;
    }
    struct stat st {};
    ASSERT_EQ(stat((fs::path(dataDir_) / "prefs.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    engine::FileStorePersistence persistence(dataDir_);
    engine::KeyValueStore store(persistence);
    EXPECT_EQ(store.GetInt("UNFLUSHED_MARK", 0), 7);
}

TEST_F(ScreenshotTest, RequestsAFrameApartWrittenAsDecimalsGetConsecutiveFrames) {
    DesktopOptions o;
    o.dataDir = dataDir_;
    o.seed = 11;
    constexpr double kStep = 1.0 / 60.0;
    // Times 1/60 s apart as a person writes them, to seven decimals: some round up past their
    // frame's time, some down.
    for (int k = 0; k < 12; ++k) {
        char text[32];
        std::snprintf(text, sizeof text, "%.7f", 2.0 + k * kStep);
        o.screenshots.push_back({std::stod(text), ""});
    }
    o.screenshots.push_back({2.5 + kStep / 2, ""});  // between two frames: the later one
    o.quitAt = 3;
    struct Got {
        double asked;
        uint64_t frame;
        double time;
    };
    std::vector<Got> got;
    hop::desktop::RunHooks hooks;
    hooks.onScreenshot = [&](engine::Scene&, const Screenshot& shot, const std::vector<uint32_t>&, int, int) {
        got.push_back({shot.t, engine::Time::Main().frameCount(), engine::Time::Main().realtimeSinceStartup()});
    };
    std::string error;
    ASSERT_EQ(hop::desktop::RunGame(o, hooks, report_, error), 0) << error;
    ASSERT_EQ(got.size(), o.screenshots.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(got[i].asked);
        EXPECT_GE(got[i].time, got[i].asked - 1e-6) << "the frame's time has reached the request";
        EXPECT_LT(got[i].time - kStep, got[i].asked - 1e-6) << "and the frame before had not";
        if (i > 0 && i < 12) {
            EXPECT_EQ(got[i].frame, got[i - 1].frame + 1) << "a frame apart: the next frame";
        }
    }
}

}  // namespace
