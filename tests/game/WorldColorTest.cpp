// The colour theme on the real scene: the restored colour, the cycle's timeline, its end at a game
// over, what a quit keeps, and the sprites that wear the background colour.
#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "game/run/PlayerPrefsX.h"
#include "game/world/ColorManager.h"
#include "game/world/UpdateSpriteColor.h"
#include "tests/game/GameHarness.h"
#include "tests/game/WorldHarness.h"

namespace hop::worldtest {
namespace {

using engine::Color;

// When "BACKGROUND_COLOR" was written, in real seconds.
struct ColorWrites : engine::StoreObserver {
    std::vector<double> at;
    void OnStoreWrite(std::string_view op, std::string_view key, const engine::StoreValue*) override {
        // Other keys and other kinds of store operation pass by unrecorded, so the size of the
        // list is the number of colours the cycle has stored.
        if (op == "set_text" && key == "BACKGROUND_COLOR") at.push_back(engine::Time::Main().realtimeSinceStartup());
    }
};

// A tolerance of 0 demands equal channels, since EXPECT_NEAR passes only when the difference is no
// larger than the tolerance.
void ExpectColorNear(Color a, Color b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.r, b.r, tolerance);
    EXPECT_NEAR(a.g, b.g, tolerance);
    EXPECT_NEAR(a.b, b.b, tolerance);
    EXPECT_NEAR(a.a, b.a, tolerance);
}

// All four channels must match the same palette entry; an empty palette matches nothing.
bool InPalette(const ColorManager& cm, Color c) {
    for (const Color& p : cm.colors)
        if (std::fabs(p.r - c.r) < 1e-5f && std::fabs(p.g - c.g) < 1e-5f && std::fabs(p.b - c.b) < 1e-5f &&
            std::fabs(p.a - c.a) < 1e-5f)
            return true;
    return false;
}

// The run under way without a hop, with the spikes held so that nothing ends it.
double StartRun(World& w) {
    w.Frame();
    w.spikes().BLOCK_ME = true;
    w.gm().OnStart();
    // This is the zero of the cycle's timeline. The tests wait with `T - (w.Now() - t0)`, which
    // aims at T seconds after it, so the overshoot of one wait is not carried into the next.
    return w.Now();
}

TEST(WorldColor, TheSceneOpensOnTheStoredColourOrTheFirstOfThePalette) {
    const Color stored{0.2f, 0.6f, 0.4f, 1};
    for (bool hasStored : {false, true}) {
        SCOPED_TRACE(hasStored);
        World w({1, [&](engine::KeyValueStore& s) {
                     if (hasStored) {
                         // PlayerPrefsX works on the main store, so the store being filled takes
                         // that place for the write and the previous one is put back afterwards.
                         engine::KeyValueStore* previous = engine::KeyValueStore::SetMain(&s);
                         PlayerPrefsX::SetColor("BACKGROUND_COLOR", stored);
                         engine::KeyValueStore::SetMain(previous);
                     }
                 }});
        ColorManager& cm = w.Get<ColorManager>();
        ASSERT_GE(cm.colors.size(), 6u);
        EXPECT_EQ(cm.timeChangeColor, 10);
        const Color expected = hasStored ? stored : cm.colors[0];
        ExpectColorNear(w.camera().backgroundColor, expected, 0);
        // No cycle before the first touch.
        ColorWrites writes;
        // Attached once the scene is open, so only writes made during the wait are counted.
        w.store().SetObserver(&writes);
        // 30 s would hold two whole cycles of 13 s if one were running.
        w.Seconds(30);
        ExpectColorNear(w.camera().backgroundColor, expected, 0);
        EXPECT_TRUE(writes.at.empty());
        // `writes` is declared after the world and so is destroyed before it; the store must not
        // keep a pointer to it.
        w.store().SetObserver(nullptr);
    }
}

TEST(WorldColor, CycleHoldsTenSecondsBlendsThreeAndStoresEachColourReached) {
    World w;
    ColorWrites writes;
    w.store().SetObserver(&writes);
    const double t0 = StartRun(w);
    ColorManager& cm = w.Get<ColorManager>();
    engine::Camera& c = w.camera();
    const Color first = c.backgroundColor;

    // Just short of the end of the 10 s hold, so the colour must still be exactly the opening one.
    w.Seconds(9.9);
    ExpectColorNear(c.backgroundColor, first, 0);
    // 11.5 = 10 s of hold + 1.5 s, the middle of the 3 s blend.
    w.Seconds(11.5 - (w.Now() - t0));
    const Color half = c.backgroundColor;
    w.Seconds(13.2 - (w.Now() - t0));
    ASSERT_EQ(writes.at.size(), 1u);
    EXPECT_NEAR(writes.at[0] - t0, 13.0, kFrame + 1e-6);
    const Color reached = c.backgroundColor;
    EXPECT_TRUE(InPalette(cm, reached));
    ExpectColorNear(PlayerPrefsX::GetColor("BACKGROUND_COLOR"), reached, 0);
    // Linear: halfway through the blend, halfway between the two colours.
    ExpectColorNear(half, Color::Lerp(first, reached, 0.5f), 2e-3f);

    // The second hold runs from 13 to 23 s; 22.9 is just before its blend begins.
    w.Seconds(22.9 - (w.Now() - t0));
    ExpectColorNear(c.backgroundColor, reached, 0);
    w.Seconds(39.2 - (w.Now() - t0));
    ASSERT_EQ(writes.at.size(), 3u);
    // Cycles end at 13, 26 and 39 s. Each may finish up to a frame late and the next starts from
    // there, so the allowance grows by one frame per cycle.
    EXPECT_NEAR(writes.at[1] - t0, 26.0, 2 * kFrame + 1e-6);
    EXPECT_NEAR(writes.at[2] - t0, 39.0, 3 * kFrame + 1e-6);
    EXPECT_TRUE(InPalette(cm, c.backgroundColor));
    w.store().SetObserver(nullptr);
}

TEST(WorldColor, GameOverEndsTheCycleAfterTheStepInFlight) {
    for (double overAt : {5.0, 11.0}) {  // while waiting, while blending
        SCOPED_TRACE(overAt);
        World w;
        ColorWrites writes;
        w.store().SetObserver(&writes);
        const double t0 = StartRun(w);
        w.Seconds(overAt);
        w.gm().GameOverStart();
        EXPECT_TRUE(w.Get<ColorManager>().isGameOver);
        // At 5 s the hold is in flight, at 11 s the blend. Either way the blend still finishes at
        // 13 s and its colour is stored.
        w.Seconds(13.2 - (w.Now() - t0));
        ASSERT_EQ(writes.at.size(), 1u);
        EXPECT_NEAR(writes.at[0] - t0, 13.0, kFrame + 1e-6);
        const Color kept = w.camera().backgroundColor;
        // Long enough for three more cycles, none of which may start.
        w.Seconds(40);
        EXPECT_EQ(writes.at.size(), 1u);
        ExpectColorNear(w.camera().backgroundColor, kept, 0);
        w.store().SetObserver(nullptr);
    }
}

TEST(WorldColor, QuitDuringABlendKeepsTheLastColourReached) {
    World w;
    const double t0 = StartRun(w);
    // Half a second into the second hold, so the background is the colour stored at 13 s.
    w.Seconds(13.5);
    const Color reached = w.camera().backgroundColor;
    w.Seconds(24.5 - (w.Now() - t0));  // halfway through the second blend
    // Here the background is between two colours; the value stored must still be the one from 13
    // s, not this mixture.
    w.loop().Quit();
    // What reached storage: a fresh store over the same persistence.
    engine::KeyValueStore reopened(w.persistence());
    // GetColor reads the main store, so the reopened one stands in for the read and is taken out
    // again before it goes out of scope.
    engine::KeyValueStore* previous = engine::KeyValueStore::SetMain(&reopened);
    const Color stored = PlayerPrefsX::GetColor("BACKGROUND_COLOR");
    engine::KeyValueStore::SetMain(previous);
    ExpectColorNear(stored, reached, 0);
}

TEST(WorldColor, QuantiseRoundsToEightBitsWithHalvesToEven) {
    struct Case {
        float in, out;
    };
    // Input outside 0 to 1 is clamped. Ties go to the even step: 1.5 and 2.5 both give 2, 126.5
    // gives 126, and 0.5 × 255 = 127.5 gives 128.
    const Case cases[] = {
        {-0.2f, 0},          {1.7f, 1},           {0, 0},
        {1, 1},              {0.2f, 51 / 255.0f}, {0.5f / 255.0f, 0},
        {1.5f / 255.0f, 2 / 255.0f}, {2.5f / 255.0f, 2 / 255.0f}, {0.5f, 128 / 255.0f},
        {126.5f / 255.0f, 126 / 255.0f}, {0.3f, 76 / 255.0f},
    };
    for (const Case& k : cases) EXPECT_FLOAT_EQ(UpdateSpriteColor::Quantise(k.in), k.out) << k.in;
}

TEST(WorldColor, TintedSpritesWearTheBackgroundEveryFrameAlphaIncluded) {
    World w;
    std::vector<UpdateSpriteColor*> tinted;
    const double t0 = StartRun(w);
    w.scene().FindAll(tinted);
    ASSERT_GE(tinted.size(), 1u);
    engine::Camera& c = w.camera();
    // Starts at the end of the hold, so the loop below follows the whole blend, when the
    // background changes from frame to frame.
    w.Seconds(10 - (w.Now() - t0));
    int frames = 0;
    while (w.Now() - t0 < 13.1) {
        w.Frame();
        ++frames;
        const Color bg = c.backgroundColor;
        for (UpdateSpriteColor* u : tinted) {
            const Color s = u->image->color;
            for (auto [got, want] : {std::pair{s.r, bg.r}, {s.g, bg.g}, {s.b, bg.b}, {s.a, bg.a}}) {
                // Rounding to the nearest of 255 steps is off by at most half a step; the next
                // check requires the result to be a whole step.
                EXPECT_NEAR(got, want, 0.5f / 255 + 1e-6f);
                EXPECT_NEAR(got * 255, std::round(got * 255), 1e-3f);
            }
        }
    }
    // From 10 to 13.1 s there are about 186 frames; this shows that the loop really covered the
    // blend.
    EXPECT_GT(frames, 150);

    c.backgroundColor = {0.25f, 0.5f, 0.75f, 0.5f};
    w.Frame();
    // 0.25 × 255 = 63.75 rounds to 64, 127.5 ties to the even 128, and 191.25 rounds to 191. Alpha
    // is rounded like the other channels.
    for (UpdateSpriteColor* u : tinted) ExpectColorNear(u->image->color, {64 / 255.0f, 128 / 255.0f, 191 / 255.0f, 128 / 255.0f}, 0);
}

TEST(WorldColor, AnUnreadableStoredColourIsLoggedAndTheFirstOfThePaletteShown) {
    // The space and the exclamation mark are outside the base64 alphabet, so this text cannot be
    // decoded as a colour.
    test::GameHarness h({.texts = {{"BACKGROUND_COLOR", "not base64!"}}});
    h.Frame();
    const ColorManager& cm = *h.scene.FindFirstActive<ColorManager>();
    ExpectColorNear(engine::Camera::main(h.scene)->backgroundColor, cm.colors[0], 0);
    EXPECT_TRUE(h.Logged(engine::LogLevel::Error, "Corrupt preference file for BACKGROUND_COLOR"));
}

}  // namespace
}  // namespace hop::worldtest
