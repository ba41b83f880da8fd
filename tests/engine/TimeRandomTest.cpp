// The clock and the random generator.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "engine/base/Math.h"
#include "engine/base/Random.h"
#include "engine/base/Time.h"

using namespace engine;

TEST(TimeTest, GameDeltaIsClampedUnscaledTimesScale) {
    Time t;
    t.timeScale = 0.5f;
    t.maximumDeltaTime = 0.1f;
    t.Advance(0.05);
    EXPECT_FLOAT_EQ(t.deltaTime(), 0.025f);
    EXPECT_FLOAT_EQ(t.unscaledDeltaTime(), 0.05f);
    t.Advance(1.0);  // a long hitch is clamped for the game, not for real time
    EXPECT_FLOAT_EQ(t.deltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(t.unscaledDeltaTime(), 0.1f);
    // Real time adds the full 0.05 + 1.0, while game time below adds the scaled deltas, 0.025 +
    // 0.05.
    EXPECT_NEAR(t.realtimeSinceStartup(), 1.05, 1e-9);
    EXPECT_NEAR(t.time(), 0.075, 1e-9);
    EXPECT_EQ(t.frameCount(), 2u);
    t.timeScale = 0;
    t.Advance(0.05);
    EXPECT_EQ(t.deltaTime(), 0.0f);
    t.Advance(std::numeric_limits<double>::quiet_NaN());
    t.Advance(-1);
    EXPECT_EQ(t.unscaledDeltaTime(), 0.0f) << "bad steps count as zero";
    // 1.05 plus the 0.05 step taken at scale zero; the NaN and the -1 add nothing, so one bad
    // reading cannot spoil the running sum.
    EXPECT_NEAR(t.realtimeSinceStartup(), 1.10, 1e-9);
}

TEST(TimeTest, WallClockIsReplaceable) {
    Time t;
    t.SetWallClock([] { return LocalDateTime{2026, 12, 24, 18, 30, 5}; });
    EXPECT_EQ(t.Now().day, 24);
    EXPECT_EQ(t.Now().hour, 18);
}

TEST(RandomTest, IntegerRangeExcludesUpperBoundAndCoversTheRest) {
    Random::InitState(3);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::Range(5, 15);
        ASSERT_GE(v, 5);
        ASSERT_LT(v, 15);
        seen.insert(v);
    }
    // Ten values, 5 to 14. The fixed seed makes the 2000 draws repeatable, so this cannot fail by
    // chance now and then.
    EXPECT_EQ(seen.size(), 10u);
    // An empty or inverted range gives back its first argument.
    EXPECT_EQ(Random::Range(4, 4), 4);
    EXPECT_EQ(Random::Range(4, 1), 4);
}

TEST(RandomTest, FloatRangeIncludesBothBoundsAndSphereIsInside) {
    Random::InitState(9);
    float lo = 1, hi = 0;
    for (int i = 0; i < 20000; ++i) {
        float v = Random::Range(0.0f, 1.0f);
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        Vec3 p = Random::insideUnitSphere();
        ASSERT_LE(p.x * p.x + p.y * p.y + p.z * p.z, 1.0f);
    }
    // Hitting a bound exactly is not demanded, just coming within 0.001 of each end.
    EXPECT_LT(lo, 0.001f);
    EXPECT_GT(hi, 0.999f);
}

TEST(RandomTest, SameSeedSameSequence) {
    Random::InitState(42);
    int a[8];
    for (int& v : a) v = Random::Range(0, 1000);
    // Seeding again must restart the sequence, whatever was drawn in between.
    Random::InitState(42);
    for (int v : a) EXPECT_EQ(Random::Range(0, 1000), v);
}

TEST(MathTest, EulerAnglesRoundTripAndWrap) {
    struct Case {
        Vec3 in, out;
    };
    // Angles come back wrapped by whole turns: -90 + 360 = 270 and 450 - 360 = 90. The comparison
    // is on plain numbers, so an answer just under 360 would fail the last case.
    const Case cases[] = {
        {{0, 0, -90}, {0, 0, 270}},
        {{0, 0, 450}, {0, 0, 90}},
        {{30, 0, 0}, {30, 0, 0}},
        {{10, 20, 30}, {10, 20, 30}},
        {{0, 0, -360}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Vec3 e = Quat::Euler(c.in).EulerAngles();
        EXPECT_NEAR(e.x, c.out.x, 1e-3);
        EXPECT_NEAR(e.y, c.out.y, 1e-3);
        EXPECT_NEAR(e.z, c.out.z, 1e-3);
    }
}
