// The desktop backend's parts on their own: the step pacer, the touch source, the painter, PNG
// files, and the render device drawing small scenes into a software surface.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "backends/sdl/FramePacer.h"
#include "app/desktop/Png.h"
#include "backends/sdl/SdlRenderDevice.h"
#include "backends/sdl/SdlTouchSource.h"
#include "backends/sdl/SdlUrlOpener.h"
#include "backends/sdl/SdlVideo.h"
#include "backends/sdl/TextRenderer.h"
#include "engine/base/Log.h"
#include "engine/loop/DrawListBuilder.h"
#include "engine/render/Renderers.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/state/EngineState.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/scene/ArtPaint.h"

namespace {

using engine::Color;
using engine::TouchPhase;

TEST(FramePacer, RunsTheStepsOwedUpToItsBound) {
    struct Case {
        std::vector<double> elapsed;
        std::vector<int> steps;
    };
    const double s = 1.0 / 60.0;
    const Case cases[] = {
        {{s, s, s}, {1, 1, 1}},                  // in step with the display
        {{s / 2, s / 2, s / 2, s / 2}, {0, 1, 0, 1}},  // a 120 Hz display: every other frame
        {{3 * s}, {3}},                          // a slow frame is caught up
        {{20 * s, s}, {5, 1}},                   // beyond the bound the lost time is dropped
        {{s * 0.999, s * 0.002}, {0, 1}},        // time carries over between frames
    };
    for (const Case& c : cases) {
        engine::sdl::FramePacer pacer(s, 5);
        for (size_t i = 0; i < c.elapsed.size(); ++i) EXPECT_EQ(pacer.Advance(c.elapsed[i]), c.steps[i]) << "frame " << i;
    }
    engine::sdl::FramePacer pacer(s, 5);
    pacer.Advance(s * 0.9);
    pacer.Reset();  // back from the background: nothing is owed
    EXPECT_EQ(pacer.Advance(s * 0.5), 0);
}

SDL_Event MouseButton(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.which = 0;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event Key(Uint32 type, SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

std::vector<engine::Touch> Poll(engine::sdl::SdlTouchSource& t) {
    std::vector<engine::Touch> out;
    t.Poll(0, out);
    return out;
}

TEST(SdlTouchSource, AClickInsideOneFrameBeginsThenEndsAndYGoesUp) {
    engine::sdl::SdlTouchSource touches;
    touches.SetWindowSize(540, 960, 1080, 1920);  // a high-DPI window: two pixels per point
    touches.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 200));
    touches.HandleEvent(MouseButton(SDL_MOUSEBUTTONUP, 100, 200));
    auto first = Poll(touches);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].phase, TouchPhase::Began);
    EXPECT_FLOAT_EQ(first[0].position.x, 200);
    EXPECT_FLOAT_EQ(first[0].position.y, 1920 - 400);
    auto second = Poll(touches);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].phase, TouchPhase::Ended);
    EXPECT_TRUE(Poll(touches).empty());
}

TEST(SdlTouchSource, FingersOfATouchScreenAreTouchesOfTheirOwn) {
    engine::sdl::SdlTouchSource touches;
    touches.SetWindowSize(540, 960, 1080, 1920);
    auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;  // fractions of the window
        e.tfinger.y = y;
        return e;
    };
    touches.HandleEvent(finger(SDL_FINGERDOWN, 77, 0.25f, 0.5f));
    touches.HandleEvent(finger(SDL_FINGERDOWN, 78, 0.75f, 0.25f));
    auto down = Poll(touches);
    ASSERT_EQ(down.size(), 2u);
    EXPECT_NE(down[0].fingerId, down[1].fingerId);
    EXPECT_FLOAT_EQ(down[0].position.x, 270);
    EXPECT_FLOAT_EQ(down[1].position.y, 1920 * 0.75f);
    touches.HandleEvent(finger(SDL_FINGERUP, 77, 0.25f, 0.5f));
    auto up = Poll(touches);
    ASSERT_EQ(up.size(), 2u);
    EXPECT_EQ(up[0].phase, TouchPhase::Ended);
    EXPECT_EQ(up[1].phase, TouchPhase::Stationary);
    // The copy of a finger that SDL may also send as a mouse press is not a second touch.
    SDL_Event mirrored = MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10);
    mirrored.button.which = SDL_TOUCH_MOUSEID;
    EXPECT_FALSE(touches.HandleEvent(mirrored));
}

TEST(SdlTouchSource, DragsMoveAndKeysTouchTheirHalf) {
    engine::sdl::SdlTouchSource touches;
    touches.SetWindowSize(540, 960, 540, 960);
    touches.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10));
    EXPECT_EQ(Poll(touches)[0].phase, TouchPhase::Began);
    EXPECT_EQ(Poll(touches)[0].phase, TouchPhase::Stationary);
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 50;
    move.motion.y = 10;
    touches.HandleEvent(move);
    auto moved = Poll(touches);
    EXPECT_EQ(moved[0].phase, TouchPhase::Moved);
    EXPECT_FLOAT_EQ(moved[0].position.x, 50);
    touches.CancelAll();
    EXPECT_EQ(Poll(touches)[0].phase, TouchPhase::Canceled);

    Poll(touches);

    // Left / A and Right / D: each press a tap in the middle of that half, ended in the next
    // frame however long the key is held; the keyboard's repeats add nothing.
    touches.HandleEvent(Key(SDL_KEYDOWN, SDLK_d));
    touches.HandleEvent(Key(SDL_KEYDOWN, SDLK_d, true));
    touches.HandleEvent(Key(SDL_KEYDOWN, SDLK_LEFT));
    auto keys = Poll(touches);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_GT(keys[0].position.x, 270);  // right half, first down first
    EXPECT_LT(keys[1].position.x, 270);
    EXPECT_FALSE(touches.HandleEvent(Key(SDL_KEYDOWN, SDLK_SPACE)));
    auto ups = Poll(touches);
    ASSERT_EQ(ups.size(), 2u);
    EXPECT_EQ(ups[0].phase, TouchPhase::Ended);
    EXPECT_EQ(ups[1].phase, TouchPhase::Ended);
    touches.HandleEvent(Key(SDL_KEYUP, SDLK_d));
    touches.HandleEvent(Key(SDL_KEYUP, SDLK_LEFT));
    EXPECT_TRUE(Poll(touches).empty());
}

TEST(SdlTouchSource, APressWhileTheOtherKeyIsHeldIsTheFirstTouchOfItsFrame) {
    engine::sdl::SdlTouchSource touches;
    touches.SetWindowSize(540, 960, 540, 960);
    touches.HandleEvent(Key(SDL_KEYDOWN, SDLK_LEFT));
    ASSERT_EQ(Poll(touches)[0].phase, TouchPhase::Began);
    Poll(touches);  // Left stays held
    touches.HandleEvent(Key(SDL_KEYDOWN, SDLK_RIGHT));
    auto next = Poll(touches);
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(next[0].phase, TouchPhase::Began) << "the game reads the first touch only";
    EXPECT_GT(next[0].position.x, 270);
}

TEST(SdlUrlOpener, AStoreLinkNoApplicationClaimsFailsAndSaysWhy) {
    // A desktop with no application claiming the store's scheme: empty folders for every place
    // the desktop looks for handlers.
    const std::string empty = (std::filesystem::temp_directory_path() / "hopscale-no-handlers").string();
    std::filesystem::create_directories(empty);
    const char* const vars[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"};
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    for (const char* var : vars) {
        const char* v = std::getenv(var);
        saved.emplace_back(var, v ? std::optional<std::string>(v) : std::nullopt);
        setenv(var, empty.c_str(), 1);
    }
    std::vector<std::string> warnings;
    engine::LogSink previous = engine::Log::SetSink([&](engine::LogLevel level, std::string_view text) {
        if (level == engine::LogLevel::Warning) warnings.emplace_back(text);
    });
    const bool opened = engine::sdl::OpenUrl("market://details?id=org.hopscale.game");
    engine::Log::SetSink(previous);
    for (auto& [var, value] : saved) value ? setenv(var, value->c_str(), 1) : unsetenv(var);
    EXPECT_FALSE(opened);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "No application on this desktop opens market: links");
}

TEST(SdlTouchSource, ALandscapeWindowShowsAPortraitColumnWhoseHalvesTakeEveryTouch) {
    engine::sdl::SdlTouchSource touches;
    touches.SetWindowSize(1280, 720, 1280, 720);
    touches.SetPlayArea(437, 405);
    // Beside the column on the left, inside it right of its middle, beside it on the right.
    for (auto [x, left] : {std::pair{100, true}, std::pair{700, false}, std::pair{1200, false}}) {
        touches.HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, x, 300));
        auto down = Poll(touches);
        ASSERT_EQ(down.size(), 1u);
        EXPECT_FLOAT_EQ(down[0].position.x, static_cast<float>(x - 437));
        EXPECT_EQ(down[0].position.x < 405 / 2.0f, left) << x;
        touches.HandleEvent(MouseButton(SDL_MOUSEBUTTONUP, x, 300));
        Poll(touches);
    }
    touches.HandleEvent(Key(SDL_KEYDOWN, SDLK_d));
    EXPECT_FLOAT_EQ(Poll(touches)[0].position.x, 405 * 0.75f) << "a key taps the middle of the column's half";
}

// Share of pixels that differ clearly (in coverage or in colour) between two paintings.
double Difference(const hop::art::Image& a, const hop::art::Image& b) {
    int differ = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const uint32_t p = a.pixels[i], q = b.pixels[i];
        int most = 0;
        for (int shift : {24, 16, 8, 0}) most = std::max(most, std::abs(static_cast<int>((p >> shift) & 255) - static_cast<int>((q >> shift) & 255)));
        differ += most > 64 ? 1 : 0;
    }
    return static_cast<double>(differ) / static_cast<double>(a.pixels.size());
}

TEST(ArtPaint, EveryNameHasItsOwnPictureAndNewNamesGetAFallback) {
    std::vector<std::pair<std::string_view, hop::art::Image>> pictures;
    for (std::string_view name : hop::art::KnownNames()) {
        hop::art::Image im;
        EXPECT_TRUE(hop::art::Paint(name, 48, 48, im)) << name;
        ASSERT_EQ(im.pixels.size(), 48u * 48u);
        int covered = 0;
        for (uint32_t p : im.pixels) covered += (p >> 24) > 0 ? 1 : 0;
        EXPECT_GT(covered, 48 * 48 / 50) << name << " paints next to nothing";
        pictures.emplace_back(name, std::move(im));
    }
    // The shop's masks must be told apart at a glance.
    for (size_t i = 0; i < pictures.size(); ++i) {
        for (size_t j = i + 1; j < pictures.size(); ++j) {
            if (pictures[i].first.substr(0, 5) != "mask_" || pictures[j].first.substr(0, 5) != "mask_") continue;
            EXPECT_GT(Difference(pictures[i].second, pictures[j].second), 0.08) << pictures[i].first << " vs " << pictures[j].first;
        }
    }
    hop::art::Image tile;
    EXPECT_FALSE(hop::art::Paint("a_picture_nobody_painted", 40, 20, tile));
    EXPECT_EQ(tile.width, 40);
    EXPECT_GT(tile.pixels[20 * 10 + 10] >> 24, 200u);
    EXPECT_EQ(hop::art::LookOf("some_new_button").layout, hop::art::Layout::Pill);
}

// The page paints a large picture a few rows a frame: bands of any height must give the pixels of
// the picture painted whole (the last band's rows included, and rows painted over a reused image).
TEST(ArtPaint, RowsPaintedInBandsOfAnyHeightAreThoseOfTheWholePicture) {
    std::vector<std::string_view> names(hop::art::KnownNames().begin(), hop::art::KnownNames().end());
    names.push_back("a_picture_nobody_painted");
    hop::art::Image banded;
    hop::art::PaintRows("star", 64, 64, 0, 64, banded);  // a reused image of another picture's size
    for (std::string_view name : names) {
        for (auto [w, h] : {std::pair{37, 53}, std::pair{160, 90}}) {
            hop::art::Image whole;
            const bool known = hop::art::Paint(name, w, h, whole);
            int first = 0;
            for (int rows : {1, 3, 7, 16, 0}) {
                const int last = rows == 0 ? h : std::min(h, first + rows);
                EXPECT_EQ(hop::art::PaintRows(name, w, h, first, last, banded), known) << name;
                first = last;
            }
            ASSERT_EQ(banded.width, w);
            ASSERT_EQ(banded.height, h);
            EXPECT_TRUE(banded.pixels == whole.pixels) << name << " at " << w << " x " << h;
        }
    }
}

TEST(Png, WhatIsWrittenIsReadBack) {
    std::vector<uint32_t> pixels(7 * 5);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0x80000000u | static_cast<uint32_t>(i * 0x030507);
    const std::string path = (std::filesystem::temp_directory_path() / "hopscale-png-test.png").string();
    std::string error;
    ASSERT_TRUE(hop::app::WritePng(path, 7, 5, pixels.data(), error)) << error;
    int w = 0, h = 0;
    std::vector<uint32_t> back;
    ASSERT_TRUE(hop::app::ReadPng(path, w, h, back, error)) << error;
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 5);
    EXPECT_EQ(back, pixels);
    std::filesystem::remove(path);
    EXPECT_FALSE(hop::app::ReadPng("/nonexistent/x.png", w, h, back, error));
}

// A small scene drawn by the real device into a software surface.
class RenderDeviceTest : public ::testing::Test {
protected:
    static constexpr int kW = 200, kH = 400;
    void SetUp() override {
        engine::ResetEngineState(1, kW, kH);
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        device_ = std::make_unique<engine::sdl::SdlRenderDevice>(renderer_, true, engine::sdl::TextRenderer::FindFont(), painter_);
        device_->SetTargetSurface(surface_);  // as a window's software renderer: blended straight into it
        engine::GameObject& cam = scene_.CreateObject("Camera");
        cam.transform().SetPosition({0, 0, -10});
        camera_ = &cam.AddComponent<engine::Camera>();
        camera_->orthographicSize = 10;  // 20 pixels per unit
        camera_->backgroundColor = Color::Hex(0x336699);
    }
    void TearDown() override {
        device_.reset();
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
    }
    engine::SpriteRenderer& Sprite(const char* name, engine::SpriteRef sprite, engine::Vec3 at, int order, Color color) {
        engine::GameObject& o = scene_.CreateObject(name);
        o.transform().SetPosition(at);
        auto& r = o.AddComponent<engine::SpriteRenderer>();
        r.sprite = std::move(sprite);
        r.sortingOrder = order;
        r.color = color;
        return r;
    }
    // The scene's frame, as the game loop draws it.
    void Draw() {
        builder_.Build(scene_, kW, kH, frame_);
        device_->Draw(frame_);
    }
    uint32_t At(int x, int y) {
        SDL_RenderFlush(renderer_);
        return static_cast<uint32_t*>(surface_->pixels)[y * (surface_->pitch / 4) + x] & 0xFFFFFF;
    }
    // The pixel where the camera puts a world point.
    uint32_t AtWorld(float x, float y) {
        const engine::Vec2 p = camera_->WorldToScreenPoint({x, y, 0});
        return At(static_cast<int>(p.x), kH - 1 - static_cast<int>(p.y));
    }
    static int Dist(uint32_t a, uint32_t b) {
        return std::max({std::abs(int(a >> 16) - int(b >> 16)), std::abs(int((a >> 8) & 255) - int((b >> 8) & 255)),
                         std::abs(int(a & 255) - int(b & 255))});
    }

    engine::Scene scene_;
    engine::Camera* camera_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    hop::art::ArtPainter painter_;
    std::unique_ptr<engine::sdl::SdlRenderDevice> device_;
    engine::DrawListBuilder builder_;
    engine::DrawList frame_;
};

TEST_F(RenderDeviceTest, SpritesLandWhereTheCameraPutsThemInSortingOrder) {
    // A "circle" is a plain white disc: tinted, its middle shows the tint exactly.
    auto disc = engine::MakeSprite("circle", {2, 2});
    Sprite("Red", disc, {3, 4, 0}, 5, Color::Hex(0xFF0000));
    Sprite("Green", disc, {3.5f, 4, 0}, 2, Color::Hex(0x00FF00));  // made later, drawn first
    Sprite("Blue", disc, {-2, -6, 0}, 0, Color::Hex(0x0000FF));
    for (int frame = 0; frame < 3; ++frame) {  // the first frame scales, the next ones copy exact sizes
        Draw();
        EXPECT_EQ(At(2, 2), 0x336699u) << "frame " << frame;
        EXPECT_LE(Dist(AtWorld(3, 4), 0xFF0000), 2) << "frame " << frame;
        EXPECT_LE(Dist(AtWorld(4.2f, 4), 0x00FF00), 2) << "the lower order shows only where the higher one is not";
        EXPECT_LE(Dist(AtWorld(-2, -6), 0x0000FF), 2);
        EXPECT_EQ(AtWorld(-2, -3.5f), 0x336699u);
    }
    // Half transparent over the background.
    scene_.FindObject("Blue")->GetComponent<engine::SpriteRenderer>()->color = Color(0, 0, 1, 0.5f);
    Draw();
    EXPECT_LE(Dist(AtWorld(-2, -6), 0x1A33CC), 3);
}

TEST_F(RenderDeviceTest, RotationAndScaleChangeTheFootprint) {
    // A flat, wide tile: 4 units by 1.
    auto& r = Sprite("Bar", engine::MakeSprite("ui_dim", {4, 1}), {0, 0, 0}, 0, Color::Hex(0xFFFFFF));
    Draw();
    EXPECT_EQ(AtWorld(1.7f, 0), 0xFFFFFFu);
    EXPECT_EQ(AtWorld(0, 1.7f), 0x336699u);
    r.transform().SetEulerAngles({0, 0, 90});
    Draw();
    EXPECT_EQ(AtWorld(1.7f, 0), 0x336699u);
    EXPECT_LE(Dist(AtWorld(0, 1.7f), 0xFFFFFF), 8);
    r.transform().SetEulerAngles({0, 0, 0});
    r.transform().SetLocalScale({0.5f, 3, 1});  // 2 by 3 units
    Draw();
    EXPECT_EQ(AtWorld(1.5f, 0), 0x336699u);
    EXPECT_EQ(AtWorld(0.8f, 1.3f), 0xFFFFFFu);
}

// Warmed with drafts, a large picture is drawn from its draft at once, painting nothing in the
// frame; once painted at its size the frame is the one a picture painted at its size from the
// start gives.
TEST_F(RenderDeviceTest, ALargePictureShowsItsDraftThenThePixelsPaintedAtItsSize) {
    Sprite("Disc", engine::MakeSprite("circle", {20, 20}), {0, 0, 0}, 0, Color::Hex(0xFF0000));
    builder_.Build(scene_, kW, kH, frame_);
    std::vector<engine::PictureUse> pictures;
    engine::DrawListBuilder::CollectPictures(scene_, pictures);
    auto frameAfterFive = [&] {
        for (int i = 0; i < 5; ++i) Draw();
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        EXPECT_TRUE(device_->ReadPixels(pixels, w, h));
        return pixels;
    };
    device_->Warm(frame_, pictures, /*drafts=*/true);
    ASSERT_EQ(device_->textures().draftsLeft(), 1);
    const int painted = device_->textures().paintedCount();
    Draw();
    EXPECT_EQ(device_->textures().paintedCount(), painted) << "the frame painted nothing";
    EXPECT_LE(Dist(AtWorld(0, 0), 0xFF0000), 2);
    EXPECT_LE(Dist(AtWorld(9.5f, 0), 0xFF0000), 2) << "the draft covers the disc";
    device_->textures().FinishPainting();
    EXPECT_EQ(device_->textures().draftsLeft(), 0);
    const std::vector<uint32_t> refined = frameAfterFive();

    device_ = std::make_unique<engine::sdl::SdlRenderDevice>(renderer_, true, engine::sdl::TextRenderer::FindFont(), painter_);
    device_->SetTargetSurface(surface_);
    device_->Warm(frame_, pictures);
    EXPECT_EQ(refined, frameAfterFive());
}

// A still frame is drawn until the caches have settled on it, then not again: the surface keeps
// it (a pixel written into it stays), and it is the frame a device that draws every frame gives.
// Anything that changes it, or a redraw asked for, draws again.
TEST_F(RenderDeviceTest, AStillFrameIsDrawnUntilSettledThenKeptUntilSomethingChanges) {
    auto& disc = Sprite("Disc", engine::MakeSprite("circle", {4, 4}), {1, 2, 0}, 0, Color(1, 0.5f, 0, 0.8f));
    Sprite("Bar", engine::MakeSprite("ui_dim", {6, 1}), {0, -4, 0}, 1, Color::Hex(0xFFFFFF));
    std::vector<uint32_t> everyFrame;
    int w = 0, h = 0;
    for (int i = 0; i < 20; ++i) Draw();
    ASSERT_TRUE(device_->ReadPixels(everyFrame, w, h));

    device_ = std::make_unique<engine::sdl::SdlRenderDevice>(renderer_, true, engine::sdl::TextRenderer::FindFont(), painter_);
    device_->SetTargetSurface(surface_);
    device_->SetSkipUnchanged(true);
    auto* marked = static_cast<uint32_t*>(surface_->pixels) + 3;
    for (int i = 0; i < 20; ++i) {
        Draw();
        EXPECT_EQ(device_->skipped(), i >= engine::sdl::SdlRenderDevice::kSettleFrames) << "frame " << i;
    }
    EXPECT_EQ(device_->framesDrawn(), static_cast<uint64_t>(engine::sdl::SdlRenderDevice::kSettleFrames));
    std::vector<uint32_t> kept;
    ASSERT_TRUE(device_->ReadPixels(kept, w, h));
    EXPECT_EQ(kept, everyFrame);

    *marked = 0x123456;
    Draw();
    EXPECT_TRUE(device_->skipped());
    EXPECT_EQ(*marked & 0xFFFFFF, 0x123456u) << "a skipped frame writes nothing";
    disc.transform().SetPosition({1.05f, 2, 0});
    Draw();
    EXPECT_FALSE(device_->skipped());
    EXPECT_NE(*marked & 0xFFFFFF, 0x123456u);
    for (int i = 0; i < 20; ++i) Draw();
    EXPECT_TRUE(device_->skipped());
    *marked = 0x123456;
    device_->Redraw();
    Draw();
    EXPECT_FALSE(device_->skipped());
    EXPECT_NE(*marked & 0xFFFFFF, 0x123456u);
}

// The sky and the ridge across it are kept as pixels once settled and copied back while they stay
// put: every frame is the one a full drawing gives (a second device draws each frame afresh), a
// character moving over them included, and a ridge that moves is drawn again.
TEST_F(RenderDeviceTest, AStillBackgroundCopiedBackGivesTheFramesAFullDrawingGives) {
    Sprite("Sky", engine::MakeSprite("sky_backdrop", {20, 40}), {0, 0, 0}, -100, Color::White());
    auto& ridge = Sprite("Ridge", engine::MakeSprite("hill_far", {24, 4}), {0, -14, 0}, -60, Color(1, 1, 1, 0.5f));
    auto& disc = Sprite("Disc", engine::MakeSprite("circle", {3, 3}), {0, 0, 0}, 5, Color::Hex(0xFF8000));
    SDL_Surface* fresh = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* freshRenderer = SDL_CreateSoftwareRenderer(fresh);
    {
        engine::sdl::SdlRenderDevice full(freshRenderer, true, engine::sdl::TextRenderer::FindFont(), painter_);
        full.SetTargetSurface(fresh);
        auto pixels = [](SDL_Surface* s) {
            const auto* p = static_cast<const uint32_t*>(s->pixels);
            std::vector<uint32_t> out;
            for (int y = 0; y < s->h; ++y)
                for (int x = 0; x < s->w; ++x) out.push_back(p[y * (s->pitch / 4) + x] & 0xFFFFFF);
            return out;
        };
        for (int i = 0; i < 40; ++i) {
            disc.transform().SetPosition({0.25f * static_cast<float>(i % 20) - 2, 0, 0});
            if (i == 30) ridge.transform().SetPosition({0, -13, 0});
            Draw();
            full.Redraw();
            full.Draw(frame_);
            SDL_RenderFlush(renderer_);
            SDL_RenderFlush(freshRenderer);
            ASSERT_EQ(pixels(surface_), pixels(fresh)) << "frame " << i;
        }
    }
    SDL_DestroyRenderer(freshRenderer);
    SDL_FreeSurface(fresh);
}

// While a picture is still shown from its draft, its frames are drawn: the picture painted at its
// size comes in without the list changing.
TEST_F(RenderDeviceTest, AFrameWithAPictureStillFromItsDraftIsNeverSkipped) {
    Sprite("Disc", engine::MakeSprite("circle", {20, 20}), {0, 0, 0}, 0, Color::Hex(0xFF0000));
    builder_.Build(scene_, kW, kH, frame_);
    std::vector<engine::PictureUse> pictures;
    engine::DrawListBuilder::CollectPictures(scene_, pictures);
    device_->Warm(frame_, pictures, /*drafts=*/true);
    device_->SetSkipUnchanged(true);
    int skippedWithDraft = 0;
    for (int i = 0; i < 30; ++i) {
        const bool draft = device_->textures().draftsLeft() > 0;
        Draw();
        skippedWithDraft += draft && device_->skipped();
    }
    EXPECT_EQ(skippedWithDraft, 0);
    device_->textures().FinishPainting();
    for (int i = 0; i < 30; ++i) Draw();
    EXPECT_TRUE(device_->skipped());
}

// An atlas starts with room for a few glyphs and grows as more come: what it held is drawn as
// before, and the glyphs that came after the growth have their ink.
TEST_F(RenderDeviceTest, TextsDrawTheSameBeforeAndAfterTheirAtlasGrows) {
    if (engine::sdl::TextRenderer::FindFont().empty()) GTEST_SKIP() << "no font installed";
    engine::sdl::TextRenderer& texts = device_->texts();
    const Color blue = Color::Hex(0x2040FF);
    auto drawn = [&](std::string_view text) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        texts.BeginFrame();
        texts.Draw(text, {0, 0, kW, 100}, engine::TextAlignment::UpperLeft, 40, blue, true);
        SDL_RenderFlush(renderer_);
        const auto* p = static_cast<const uint32_t*>(surface_->pixels);
        return std::vector<uint32_t>(p, p + (surface_->pitch / 4) * 100);
    };
    const std::vector<uint32_t> digits = drawn("0123456789");
    const std::vector<uint32_t> blank(digits.size(), digits.front());
    ASSERT_NE(digits, blank);
    const int atlases = texts.atlasCount();
    const long bytes = texts.atlasBytes();
    for (const char* letters : {"ABCDEFGH", "IJKLMNOP", "QRSTUVWX", "YZabcdef", "ghijklmn", "opqrstuv", "wxyz"}) drawn(letters);
    EXPECT_EQ(texts.atlasCount(), atlases) << "one atlas for the size";
    ASSERT_GT(texts.atlasBytes(), bytes) << "the atlas grew";
    EXPECT_EQ(drawn("0123456789"), digits);
    EXPECT_NE(drawn("z"), blank) << "the last glyph has its ink";
}

TEST_F(RenderDeviceTest, TheCanvasIsAboveTheWorldAndTextsSitInTheirBox) {
    if (engine::sdl::TextRenderer::FindFont().empty()) GTEST_SKIP() << "no font installed";
    Sprite("World", engine::MakeSprite("ui_dim", {20, 40}), {0, 0, 0}, 100, Color::Hex(0x000000));
    engine::GameObject& root = scene_.CreateObject("Canvas");
    auto& canvas = root.AddComponent<engine::Canvas>();
    canvas.referenceResolution = {kW, kH};
    engine::GameObject& panel = scene_.CreateObject("Panel", &root);
    auto& pr = panel.AddComponent<engine::RectTransform>();
    pr.sizeDelta = {100, 40};
    pr.SetAnchoredPosition({0, 100});
    panel.AddComponent<engine::UIImage>().color = Color::Hex(0xFF8800);
    engine::GameObject& label = scene_.CreateObject("Label", &root);
    auto& lr = label.AddComponent<engine::RectTransform>();
    lr.sizeDelta = {180, 60};
    lr.SetAnchoredPosition({0, -100});
    auto& text = label.AddComponent<engine::UIText>();
    text.text = "HOP";
    text.fontSize = 40;
    text.color = Color::Hex(0x00FFFF);
    text.alignment = engine::TextAlignment::MiddleLeft;
    Draw();
    EXPECT_EQ(At(100, 100), 0xFF8800u);  // the panel, over the world's black
    EXPECT_EQ(At(100, 30), 0x000000u);
    // The text's ink: cyan, inside its box, starting at its left edge.
    int minX = kW, maxX = -1, minY = kH, maxY = -1;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (Dist(At(x, y), 0x00FFFF) < 60) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    ASSERT_GE(maxX, 0) << "no text drawn";
    EXPECT_GE(minX, 10);
    EXPECT_LE(minX, 16);
    EXPECT_LE(maxX, 190);
    EXPECT_GE(minY, 270);  // the box spans rows 270 to 330
    EXPECT_LE(maxY, 330);
}

}  // namespace

namespace {

// A list made by hand: an item with a clip draws only inside it, and the items after it are
// whole again.
TEST_F(RenderDeviceTest, ClippedItemsDrawOnlyInsideTheirClip) {
    engine::DrawList list;
    list.Clear(kW, kH);
    list.clearColor = Color::Hex(0x336699);
    engine::DrawItem fill;  // the whole screen, clipped to its left half
    fill.rect = {0, 0, kW, kH};
    fill.color = Color::Hex(0xFF0000);
    fill.clipped = true;
    fill.clip = {0, 0, 100, kH};
    list.Add(fill);
    engine::DrawItem disc = fill;  // a disc across the clip's edge
    disc.kind = engine::DrawKind::Quad;
    disc.layer = engine::DrawLayer::World;
    disc.picture = {"circle", {1, 1}};
    disc.rect = {50, 150, 100, 100};
    disc.color = Color::Hex(0x00FF00);
    list.Add(disc);
    list.AddFill(engine::DrawLayer::Ui, {150, 0, 50, 50}, Color::Hex(0x0000FF));
    for (int frame = 0; frame < 5; ++frame) {  // scaled first, then exact-size copies
        device_->Draw(list);
        EXPECT_EQ(At(50, 350), 0xFF0000u) << frame;
        EXPECT_EQ(At(150, 350), 0x336699u) << "the fill ran past its clip, frame " << frame;
        EXPECT_LE(Dist(At(90, 200), 0x00FF00), 2) << frame;
        EXPECT_EQ(At(110, 200), 0x336699u) << "the picture ran past its clip, frame " << frame;
        EXPECT_EQ(At(175, 25), 0x0000FFu) << "the item after the clipped ones was clipped too, frame " << frame;
    }
}


// While the camera zooms, every picture changes size each frame and is sampled at the size it is
// drawn; once a size holds it is copied from an exact-size copy. Both put the picture in the same
// place with the same colours.
TEST_F(RenderDeviceTest, APictureLooksTheSameWhileItsSizeChangesAsWhenItHolds) {
    // "platform" has an opaque inside (copied without blending) and soft rounded edges.
    Sprite("Step", engine::MakeSprite("platform", {6, 3}), {0, 0, 0}, 0, Color::White());
    Sprite("Ghost", engine::MakeSprite("circle", {4, 4}), {0, -6, 0}, 0, Color(1, 0.5f, 0, 0.5f));
    auto frame = [&] {
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        Draw();
        EXPECT_TRUE(device_->ReadPixels(pixels, w, h));
        return pixels;
    };
    for (float size : {10.0f, 9.3f, 12.7f, 11.1f}) {
        // Blended into the surface by our own code, and (the last size) through SDL's copies.
        device_->SetTargetSurface(size == 11.1f ? nullptr : surface_);
        camera_->orthographicSize = size * 1.01f;  // a frame at another size, then this one
        frame();
        camera_->orthographicSize = size;
        const std::vector<uint32_t> moving = frame();
        EXPECT_GT(device_->stats().resampled, 0) << size;
        for (int k = 0; k < 5; ++k) frame();
        const std::vector<uint32_t> held = frame();
        EXPECT_EQ(device_->stats().resampled, 0) << size;
        ASSERT_EQ(moving.size(), held.size());
        // Sampled nearest against a smooth exact copy: the edges may differ, the rest may not.
        int far = 0, drawn = 0;
        for (size_t i = 0; i < held.size(); ++i) {
            far += Dist(moving[i] & 0xFFFFFF, held[i] & 0xFFFFFF) > 24;
            drawn += (held[i] & 0xFFFFFF) != 0x336699u;
        }
        EXPECT_GT(drawn, 2000) << size;
        EXPECT_LT(far, drawn / 25) << "at size " << size;
    }
}

// A panel or pill that holds its size is composed whole and copied 1:1: the same pixels as its
// pieces stretched, tinted and see-through alike.
TEST_F(RenderDeviceTest, PanelsAndPillsComposedWholeMatchTheirPieces) {
    struct Case {
        const char* name;
        engine::Rect rect;
        Color color;
    };
    const Case cases[] = {
        {"ui_pill", {20, 40, 160, 60}, Color::White()},
        {"ui_pill", {10, 140, 180, 90}, Color(0.2f, 0.7f, 0.4f, 1)},
        {"ui_pill_wide", {30, 250, 140, 60}, Color(0.9f, 0.3f, 0.4f, 0.6f)},
        {"ui_panel", {10, 20, 180, 360}, Color(0.1f, 0.2f, 0.3f, 0.9f)},
    };
    for (const Case& c : cases) {
        device_->SetTargetSurface(&c == &cases[1] ? nullptr : surface_);  // one through SDL's copies alone
        engine::DrawList list;
        list.Clear(kW, kH);
        list.clearColor = Color::Hex(0x336699);
        engine::DrawItem item;
        item.picture = {c.name, {1, 1}};
        item.rect = c.rect;
        item.color = c.color;
        item.pixelsPerUnit = 1;
        list.Add(item);
        std::vector<uint32_t> first, held;
        int w = 0, h = 0;
        device_->Draw(list);
        EXPECT_EQ(device_->stats().exact, 0) << c.name;
        ASSERT_TRUE(device_->ReadPixels(first, w, h));
        for (int k = 0; k < 6; ++k) device_->Draw(list);
        EXPECT_EQ(device_->stats().exact, 1) << c.name << " was not composed whole";
        ASSERT_TRUE(device_->ReadPixels(held, w, h));
        int far = 0, drawn = 0;
        for (size_t i = 0; i < held.size(); ++i) {
            far += Dist(first[i] & 0xFFFFFF, held[i] & 0xFFFFFF) > 8;
            drawn += (first[i] & 0xFFFFFF) != 0x336699u;
        }
        EXPECT_GT(drawn, 1000) << c.name;
        EXPECT_LT(far, 20) << c.name << " at " << c.rect.width << " x " << c.rect.height;
    }
}

}  // namespace
