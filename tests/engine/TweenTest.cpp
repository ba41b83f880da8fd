// Tweens, in frames at 60 steps per second: eases, timing, loops, time scale, kills, rotation
// modes, shakes, target lifetime, re-entrant callbacks and the pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/anim/Ease.h"
#include "engine/anim/Tween.h"
#include "engine/anim/TweenShortcuts.h"
#include "engine/base/InplaceFunction.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/render/Renderers.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

// A rounded float: adding it n times need not give the same number as n / 60 computed at once,
// which matters wherever a test names the exact frame of an ending.
constexpr float kStep = 1.0f / 60.0f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The tests drive the shared TweenManager::Main() by hand, frame by frame, so no real clock is
// involved. A tween holds pointers to the test's own variables, hence the Reset on both sides of
// each test.
class TweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        TweenManager::Main().Reset();
        // The shakes need a fixed seed, or their thresholds would meet different jitter on each
        // run.
        Random::InitState(1234);
    }
    // The test body's locals are gone by now. Tweens left running would write through dangling
    // pointers at the next Update, so they are dropped first.
    void TearDown() override { TweenManager::Main().Reset(); }

    // Game and real time are passed separately, so a test can pause or slow one and let the other
    // run.
    static void Frames(int n, float game = kStep, float real = kStep) {
        for (int i = 0; i < n; ++i) TweenManager::Main().Update(game, real);
    }
    // A plain float tween keyed by the variable itself.
    static Tween FloatTo(float& v, float end, float duration) {
        // The address of v is both the key for KillTarget and the way to the value, so v must
        // outlive the tween or the tween must be killed first.
        return TweenManager::Main().To<float>(&v, {}, [p = &v] { return *p; }, [p = &v](float x) { *p = x; }, end,
                                              duration);
    }
    static Tween EulerTo(Vec3& v, Vec3 end, float duration, RotateMode mode) {
        // Works on a bare Vec3, so the angles are seen as the setter gets them, not as read back
        // from a quaternion.
        return TweenManager::Main().ToRotation(&v, {}, [p = &v] { return *p; }, [p = &v](Vec3 x) { *p = x; }, end,
                                               duration, mode);
    }
};

// ---- Ease curves --------------------------------------------------------------------------------

TEST(TweenEase, CurvesTakeTheirShape) {
    struct Case {
        Ease ease;
        float t, overshoot, expected;
    };
    const float s = kDefaultOvershoot;
    // The numbers follow from the curves. OutQuad at 0.25 is 1 - 0.75 * 0.75 = 0.4375. InBack is t
    // * t * ((s + 1) * t - s), which at 0.5 with s = 1.70158 gives 0.25 * (1.35079 - 1.70158) =
    // -0.0876975. OutBack is its mirror image: with s = 0.6 it gives 1 - 0.25 * (0.8 - 0.6) =
    // 0.95.
    const Case cases[] = {
        {Ease::Linear, 0.5f, s, 0.5f},
        {Ease::InQuad, 0.5f, s, 0.25f},
        {Ease::OutQuad, 0.5f, s, 0.75f},
        {Ease::OutQuad, 0.25f, s, 0.4375f},
        {Ease::InOutQuad, 0.25f, s, 0.125f},
        {Ease::InOutQuad, 0.75f, s, 0.875f},
        {Ease::InBack, 0.5f, s, -0.0876975f},   // pulls back below the start first
        {Ease::OutBack, 0.5f, s, 1.0876975f},   // runs past the end
        {Ease::OutBack, 0.5f, 0.6f, 0.95f},     // a smaller overshoot has not reached the end yet
        {Ease::OutBack, 0.5f, 0.0f, 0.875f},    // no overshoot: a plain cubic
        {Ease::InOutBack, 0.25f, s, -0.0996818f},
        {Ease::InOutBack, 0.75f, s, 1.0996818f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(EaseValue(c.ease, c.t, c.overshoot), c.expected, 1e-5f)
            << "ease " << static_cast<int>(c.ease) << " at " << c.t << " overshoot " << c.overshoot;
    }
    // Both ends are compared exactly, since rounding left over at 0 or 1 would show up as a tween
    // that misses its start or end.
    for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::InBack, Ease::OutBack, Ease::InOutBack}) {
        EXPECT_EQ(EaseValue(e, 0.0f), 0.0f) << static_cast<int>(e);
        EXPECT_EQ(EaseValue(e, 1.0f), 1.0f) << static_cast<int>(e);
    }
}

TEST_F(TweenTest, EaseShapesTheTweenAndOutQuadIsTheDefault) {
    struct Case {
        const char* name;
        bool setEase;
        Ease ease;
        float atHalf;
    };
    // The first row never calls SetEase, so its Linear is ignored; it must match the out-quad row,
    // 10 * 0.75 = 7.5 at half time.
    const Case cases[] = {
        {"default", false, Ease::Linear, 7.5f},
        {"linear", true, Ease::Linear, 5.0f},
        {"in-quad", true, Ease::InQuad, 2.5f},
        {"out-quad", true, Ease::OutQuad, 7.5f},
    };
    for (const Case& c : cases) {
        float v = 0;
        Tween t = FloatTo(v, 10, 1.0f);
        if (c.setEase) t.SetEase(c.ease);
        Frames(30);
        EXPECT_NEAR(v, c.atHalf, 1e-3f) << c.name;
        // The tween is just halfway and v dies with this pass of the loop, so it has to be killed
        // before the next pass runs frames.
        TweenManager::Main().KillAll();
    }
}

TEST_F(TweenTest, OutBackOvershootsByTheAmountAskedThenLandsOnTheEnd) {
    struct Case {
        float overshoot, peak;
    };
    // The top of the curve is 1 + 4s³ / (27(s + 1)²): about 1.1 for the default overshoot and 1 +
    // 0.864 / 69.12 = 1.0125 for 0.6. The tolerance below covers a peak that falls between two
    // frames.
    for (const Case c : {Case{kDefaultOvershoot, 1.1f}, Case{0.6f, 1.0125f}}) {
        float v = 0, peak = 0;
        FloatTo(v, 1, 1.0f).SetEase(Ease::OutBack, c.overshoot).OnUpdate([&] { peak = std::max(peak, v); });
        Frames(60);
        EXPECT_NEAR(peak, c.peak, 2e-3f) << c.overshoot;
        EXPECT_EQ(v, 1.0f);
    }
}

// ---- Timing -------------------------------------------------------------------------------------

TEST_F(TweenTest, CompletesOnceWithTheExactEndAfterNFrames) {
    for (int n : {1, 7, 30, 60, 90, 241, 600}) {  // 241/60 s rounds up past 241 float steps
        float v = 0;
        std::vector<std::string> calls;
        Tween t = FloatTo(v, 3.3f, static_cast<float>(n) / 60.0f)
                      .OnUpdate([&] { calls.push_back("update"); })
                      .OnComplete([&] { calls.push_back("complete " + std::to_string(v)); });
        // One frame short of the end. For n = 1 that is no frame at all: v is still 0 and no
        // callback has run.
        Frames(n - 1);
        EXPECT_TRUE(t.IsActive()) << n;
        EXPECT_NE(v, 3.3f) << n;
        EXPECT_EQ(calls.size(), static_cast<size_t>(n - 1)) << n;
        Frames(1);
        EXPECT_EQ(v, 3.3f) << n;
        // n updates plus one completion. Fatal on failure, because the checks below index into the
        // list.
        ASSERT_EQ(calls.size(), static_cast<size_t>(n + 1)) << n;
        EXPECT_EQ(calls[static_cast<size_t>(n - 1)], "update") << n;  // OnUpdate, then OnComplete
        // The text was built inside the callback, so it shows that the exact end value was already
        // set when OnComplete ran.
        EXPECT_EQ(calls.back(), "complete " + std::to_string(3.3f)) << n;
        Frames(5);
        EXPECT_EQ(calls.size(), static_cast<size_t>(n + 1)) << n;
        EXPECT_FALSE(t.IsActive()) << n;
        EXPECT_EQ(TweenManager::Main().ActiveCount(), 0) << n;
    }
}

TEST_F(TweenTest, DelayWaitsAndTheStartIsReadWhenTheDelayEnds) {
    float v = 0;
    int updates = 0, completions = 0;
    FloatTo(v, 10, 1.0f).SetEase(Ease::Linear).SetDelay(0.5f).OnUpdate([&] { ++updates; }).OnComplete([&] { ++completions; });
    Frames(15);
    v = 4;  // moved by something else while the tween waits
    // 15 + 14 = 29 frames, one short of the 30 that make up the delay.
    Frames(14);
    EXPECT_EQ(v, 4.0f);
    EXPECT_EQ(updates, 0);
    Frames(1);  // the delay ends with this frame: the tween starts, from 4
    EXPECT_EQ(updates, 1);
    EXPECT_NEAR(v, 4.0f, 1e-5f);
    Frames(30);
    EXPECT_NEAR(v, 7.0f, 1e-3f);  // halfway from 4, not from 0
    Frames(29);
    EXPECT_EQ(completions, 0);
    // Frame 90 in all: 30 of delay and 60 of tween. The delay does not eat into the duration.
    Frames(1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(v, 10.0f);
}

TEST_F(TweenTest, FromReplacesTheCurrentValueAsTheStart) {
    float v = 100;
    FloatTo(v, 10, 1.0f).SetEase(Ease::Linear).From(0.0f);
    Frames(30);
    // Halfway from 0 to 10. Starting from the current 100 would give 55 here.
    EXPECT_NEAR(v, 5.0f, 1e-3f);

    // A start of the wrong type is refused and the getter's value is used.
    Vec3 p{1, 1, 1};
    std::vector<std::string> logged;
    // The sink writes to a local vector, so the old one must be put back before that vector goes
    // away.
    LogSink old = Log::SetSink([&](LogLevel, std::string_view s) { logged.emplace_back(s); });
    TweenManager::Main()
        .To<Vec3>(&p, {}, [&] { return p; }, [&](Vec3 x) { p = x; }, Vec3{3, 3, 3}, 1.0f)
        .SetEase(Ease::Linear)
        .From(0.0f);
    Log::SetSink(std::move(old));
    EXPECT_EQ(logged.size(), 1u);
    Frames(30);
    // Halfway from the getter's 1 to 3. Had the refused 0 been used as the start, this would be
    // 1.5.
    EXPECT_NEAR(p.x, 2.0f, 1e-3f);
}

TEST_F(TweenTest, YoyoForeverTurnsAroundAtEachEnd) {
    float v = 0;
    int completions = 0;
    // A loop count of -1 means no end, so OnComplete must never run.
    Tween t = FloatTo(v, 1, 0.5f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo).OnComplete([&] { ++completions; });
    std::vector<float> seen;
    for (int f = 0; f < 120; ++f) {
        Frames(1);
        // seen[f] is the value after f + 1 frames: with cycles of 30 frames, seen[29] is the far
        // end and seen[59] is back at the start.
        seen.push_back(v);
    }
    EXPECT_NEAR(seen[14], 0.5f, 1e-3f);
    EXPECT_NEAR(seen[29], 1.0f, 1e-3f);
    EXPECT_NEAR(seen[44], 0.5f, 1e-3f);  // on the way back
    EXPECT_NEAR(seen[59], 0.0f, 1e-3f);
    EXPECT_NEAR(seen[74], 0.5f, 1e-3f);  // and out again
    EXPECT_NEAR(seen[89], 1.0f, 1e-3f);
    // Strictly falling all the way back. The frames next to the two turning points are left out.
    for (int f = 31; f < 59; ++f) EXPECT_LT(seen[static_cast<size_t>(f)], seen[static_cast<size_t>(f - 1)]) << f;
    // Over 200 cycles by now, enough for a drift in the cycle arithmetic to push v outside 0 to 1.
    Frames(6000);
    EXPECT_TRUE(t.IsActive());
    EXPECT_EQ(completions, 0);
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
}

TEST_F(TweenTest, FiniteLoopsEndWhereTheLastCycleEnds) {
    struct Case {
        LoopType type;
        int loops;
        float atFrame45, end;
    };
    const Case cases[] = {
        {LoopType::Restart, 3, 0.5f, 1.0f},  // frame 45 is halfway through the second cycle
        {LoopType::Yoyo, 2, 0.5f, 0.0f},     // there and back: ends on the start
        {LoopType::Yoyo, 3, 0.5f, 1.0f},
    };
    for (const Case& c : cases) {
        float v = 0;
        int completions = 0;
        FloatTo(v, 1, 0.5f).SetEase(Ease::Linear).SetLoops(c.loops, c.type).OnComplete([&] { ++completions; });
        Frames(45);
        EXPECT_NEAR(v, c.atFrame45, 1e-3f) << c.loops;
        // Together with the 45 frames above this stops one short of the end: for 3 loops 90 - 46 =
        // 44 more, which makes 89 of 90.
        Frames(30 * c.loops - 46);
        EXPECT_EQ(completions, 0) << c.loops;
        Frames(1);
        EXPECT_EQ(completions, 1) << c.loops;
        // An even number of yoyo cycles ends on the start value, an odd number on the end value,
        // and both exactly.
        EXPECT_EQ(v, c.end) << c.loops;
    }
}

TEST_F(TweenTest, TimeScaleZeroFreezesGameTimeButNotRealTime) {
    float game = 0, real = 0;
    int gameUpdates = 0;
    FloatTo(game, 1, 1.0f).SetEase(Ease::Linear).OnUpdate([&] { ++gameUpdates; });
    // SetUpdate(true) puts this tween on the second argument of Update, the real time.
    FloatTo(real, 1, 1.0f).SetEase(Ease::Linear).SetUpdate(true);
    Frames(30, 0.0f, kStep);
    EXPECT_EQ(game, 0.0f);
    // A started tween that gets no time does not report an update either, so OnUpdate cannot be
    // used to count frames during a pause.
    EXPECT_EQ(gameUpdates, 0);
    EXPECT_NEAR(real, 0.5f, 1e-3f);
    // 30 half steps make 0.25 s of game time, while the real-time tween reaches its 60th full
    // step.
    Frames(30, kStep * 0.5f, kStep);  // half speed
    EXPECT_NEAR(game, 0.25f, 1e-3f);
    EXPECT_EQ(real, 1.0f);
}

TEST_F(TweenTest, BadDurationsCompleteOnTheNextUpdateAtTheEnd) {
    // NaN needs a case of its own: comparing elapsed time with it is false whichever way round, so
    // a plain check for the end would never come true.
    for (float d : {0.0f, -1.0f, kNaN}) {
        float v = 2;
        std::vector<std::string> calls;
        FloatTo(v, 5, d)
            .OnUpdate([&] { calls.push_back("update " + std::to_string(v)); })
            .OnComplete([&] { calls.push_back("complete " + std::to_string(v)); });
        EXPECT_EQ(v, 2.0f) << d;  // nothing happens before the Update
        // No time passes at all, yet the tween must finish: a bad duration ends at the first
        // Update, not at the first one with a positive step.
        TweenManager::Main().Update(0.0f, 0.0f);
        EXPECT_EQ(v, 5.0f) << d;
        // The usual order holds even here: one OnUpdate, then OnComplete, both with the end value
        // already set.
        EXPECT_EQ(calls, (std::vector<std::string>{"update " + std::to_string(5.0f), "complete " + std::to_string(5.0f)})) << d;
        Frames(3);
        EXPECT_EQ(calls.size(), 2u) << d;
        EXPECT_EQ(TweenManager::Main().ActiveCount(), 0) << d;
    }
}

// ---- Kills --------------------------------------------------------------------------------------

TEST_F(TweenTest, KillTargetAndKillAllRunNoCompletion) {
    float a = 0, b = 0, c = 0;
    int completions = 0;
    auto count = [&] { ++completions; };
    FloatTo(a, 1, 1.0f).OnComplete(count);
    // The key need not be what the tween moves: this one changes b but belongs to a, so killing
    // a's tweens stops both.
    TweenManager::Main().To<float>(&a, {}, [&] { return b; }, [&](float x) { b = x; }, 1, 1.0f).OnComplete(count);  // keyed by a
    FloatTo(c, 1, 1.0f).OnComplete(count);
    DOVirtualFloat(0, 1, 1.0f, [](float) {}).OnComplete(count);
    Frames(10);

    // The result is the number of tweens stopped, so asking again at once gives 0.
    EXPECT_EQ(TweenManager::Main().KillTarget(&a), 2);
    EXPECT_EQ(TweenManager::Main().KillTarget(&a), 0);
    EXPECT_EQ(TweenManager::Main().KillTarget(nullptr), 0);  // leaves the unkeyed tween alone
    // The tween of c and the virtual one are left.
    EXPECT_EQ(TweenManager::Main().ActiveCount(), 2);
    const float aStopped = a;
    Frames(10);
    EXPECT_EQ(a, aStopped);
    // c has had 20 frames against a's 10, which shows that killing by target did not hold up the
    // others.
    EXPECT_GT(c, aStopped);

    TweenManager::Main().KillAll();
    EXPECT_EQ(TweenManager::Main().ActiveCount(), 0);
    const float cStopped = c;
    // Longer than the full second a tween needs, so a completion that had merely been postponed
    // would have run by now.
    Frames(100);
    EXPECT_EQ(c, cStopped);
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, KillOnTheHandleCompletesOnlyWhenAsked) {
    float a = 0, b = 0;
    int aDone = 0, bDone = 0;
    Tween ta = FloatTo(a, 4, 1.0f).OnComplete([&] { ++aDone; });
    Tween tb = FloatTo(b, 4, 1.0f).SetDelay(2.0f).OnComplete([&] { ++bDone; });
    Frames(10);
    ta.Kill();
    // Asking for completion sets the end value and runs OnComplete at once, even though this tween
    // has not started moving.
    tb.Kill(true);  // still in its delay
    EXPECT_EQ(aDone, 0);
    EXPECT_LT(a, 4.0f);
    EXPECT_EQ(bDone, 1);
    EXPECT_EQ(b, 4.0f);
    // The handle is dead after the first Kill, so a second request must not complete it again.
    tb.Kill(true);
    Frames(200);
    EXPECT_EQ(aDone + bDone, 1);
}

// ---- Rotation -----------------------------------------------------------------------------------

TEST_F(TweenTest, LiteralRotationTurnsAllTheWayRound) {
    Scene scene;
    Transform& t = scene.CreateObject("mask").transform();
    // FastBeyond360 takes the angle literally. Fast would see a difference of a full turn, which
    // is no turn at all.
    DOLocalRotate(t, {0, 0, -360}, 1.0f, RotateMode::FastBeyond360).SetEase(Ease::Linear);
    Frames(15);
    EXPECT_NEAR(t.localEulerAngles().z, 270.0f, 0.05f);  // a quarter turn clockwise
    Frames(15);
    EXPECT_NEAR(t.localEulerAngles().z, 180.0f, 0.05f);
    Frames(30);
    // A quaternion and its negative are the same orientation, and a full turn may end on either,
    // so the sign of w is ignored.
    EXPECT_NEAR(std::fabs(t.localRotation().w), 1.0f, 1e-5f);  // back where it began

    // The angles themselves, as the setter sees them.
    Vec3 e{0, 0, 0};
    EulerTo(e, {0, 0, -360}, 1.0f, RotateMode::FastBeyond360).SetEase(Ease::Linear);
    Frames(30);
    EXPECT_NEAR(e.z, -180.0f, 0.01f);
    Frames(30);
    EXPECT_EQ(e.z, -360.0f);
}

TEST_F(TweenTest, ShortestWayRotationCrossesZero) {
    struct Case {
        float from, to, atQuarter;
    };
    // The way is the difference reduced to at most half a turn. From 350 to 10 that is +20, so a
    // quarter of it gives 355, while the long way of -340 would give 265. The 720 in the last case
    // reduces to 0, so the angle stays at 90 until the end sets 810.
    for (const Case c : {Case{350, 10, 355}, Case{10, 350, 5}, Case{90, 90 + 720, 90}}) {
        Vec3 e{0, 0, c.from};
        EulerTo(e, {0, 0, c.to}, 1.0f, RotateMode::Fast).SetEase(Ease::Linear);
        Frames(15);
        EXPECT_NEAR(e.z, c.atQuarter, 0.01f) << c.from << " to " << c.to;
        Frames(45);
        EXPECT_EQ(e.z, c.to);  // the exact angle asked for, the same orientation as where it went
    }

    Scene scene;
    Transform& t = scene.CreateObject("body").transform();
    t.SetEulerAngles({0, 0, 350});
    // The same crossing through a real Transform, where the angles pass through a quaternion and
    // are read back wrapped.
    DORotate(t, {0, 0, 10}, 1.0f).SetEase(Ease::Linear);
    Frames(15);
    EXPECT_NEAR(t.eulerAngles().z, 355.0f, 0.05f);
    Frames(45);
    EXPECT_NEAR(t.eulerAngles().z, 10.0f, 0.05f);
}

// ---- Shortcuts ----------------------------------------------------------------------------------

TEST_F(TweenTest, CoordinateTweensMoveInWorldSpaceAndCombine) {
    Scene scene;
    GameObject& parent = scene.CreateObject("parent");
    parent.transform().SetPosition({10, 0, 0});
    Transform& t = scene.CreateObject("hero", &parent).transform();
    t.SetLocalPosition({0, 0, -1});
    // Two tweens share one position, so each must leave alone the coordinates it does not own, or
    // the later one would undo the other's step.
    DOMoveX(t, 13, 0.5f);
    DOMoveY(t, 4, 0.5f);
    Frames(30);
    EXPECT_EQ(t.position(), (Vec3{13, 4, -1}));
    // The parent sits at x = 10, so world 13 is local 3. The two axes without a parent offset read
    // the same in both spaces.
    EXPECT_EQ(t.localPosition(), (Vec3{3, 4, -1}));

    // Local this time: x goes from 3 to 0 and lands on the parent, not on the world origin.
    DOLocalMoveX(t, 0, 0.5f);
    DOScale(t, 0.5f, 0.5f);
    Frames(30);
    EXPECT_EQ(t.localPosition(), (Vec3{0, 4, -1}));
    EXPECT_EQ(t.localScale(), (Vec3{0.5f, 0.5f, 0.5f}));
    // Finished tweens have left the target's list, so nothing is counted.
    EXPECT_EQ(TweenManager::Main().KillTarget(&t), 0);
}

TEST_F(TweenTest, RendererAndCameraTweensAreKeyedByTheirComponent) {
    Scene scene;
    GameObject& go = scene.CreateObject("sprite");
    auto& sr = go.AddComponent<SpriteRenderer>();
    auto& cam = go.AddComponent<Camera>();
    cam.orthographicSize = 1;
    DOColor(sr, Color{1, 0, 0, 1}, 1.0f).SetEase(Ease::Linear);
    // Works on the same colour as the tween above and was started after it, so its alpha is the
    // one that stands after each frame.
    DOFade(sr, 0.0f, 0.5f);
    DOOrthoSize(cam, 15, 1.0f);
    Frames(30);
    EXPECT_NEAR(sr.color.g, 0.5f, 1e-3f);
    EXPECT_EQ(sr.color.a, 0.0f);
    // The camera tween belongs to the same object but is keyed by the camera, so it is neither
    // counted nor stopped and still reaches 15 below.
    EXPECT_EQ(TweenManager::Main().KillTarget(&sr), 1);  // the fade is over, the colour was not
    const Color stopped = sr.color;
    Frames(30);
    EXPECT_EQ(sr.color, stopped);
    EXPECT_EQ(cam.orthographicSize, 15.0f);
}

TEST_F(TweenTest, VirtualFloatHandsOutEveryStep) {
    std::vector<float> got;
    DOVirtualFloat(10, 20, 0.05f, [&](float x) { got.push_back(x); }).SetEase(Ease::Linear);
    Frames(5);
    // 0.05 s is three steps: 13.33, 16.67 and 20. The two extra frames hand out nothing more.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_NEAR(got[0], 10 + 10.0f / 3, 1e-3f);
    EXPECT_EQ(got[2], 20.0f);
}

// ---- Lifetime and re-entrancy -------------------------------------------------------------------

TEST_F(TweenTest, TweenOfADestroyedObjectIsDroppedWithoutCallbacks) {
    Scene scene;
    GameObject& go = scene.CreateObject("platform");
    int updates = 0, completions = 0;
    DOMoveY(go.transform(), -4, 1.0f).OnUpdate([&] { ++updates; }).OnComplete([&] { ++completions; });
    // Still waiting in its delay when the object goes, so both a running and a waiting tween are
    // covered.
    DOScale(go.transform(), 2.0f, 1.0f).SetDelay(0.5f);
    Frames(10);
    EXPECT_EQ(updates, 10);
    scene.Destroy(go);
    scene.EndFrame();
    // 80 frames in all, while the delayed tween would need 30 + 60 = 90. A count of 0 below
    // therefore means it was dropped, not that it ran out.
    Frames(70);
    EXPECT_EQ(updates, 10);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(TweenManager::Main().ActiveCount(), 0);
}

TEST_F(TweenTest, TweenStartedByACompletionAdvancesFromTheNextUpdate) {
    float y = 0;
    int frame = 0;
    std::vector<std::string> calls;
    // The completion starts another tween on the same variable while the manager is in the middle
    // of its Update.
    FloatTo(y, 1, 0.5f).OnComplete([&] {
        calls.push_back("up done at " + std::to_string(frame));
        FloatTo(y, 0, 0.5f).SetEase(Ease::Linear).OnComplete([&] { calls.push_back("down done at " + std::to_string(frame)); });
    });
    for (frame = 1; frame <= 30; ++frame) Frames(1);
    EXPECT_EQ(y, 1.0f);  // the new tween has not moved it yet
    // The loop left frame at 31, which is the number of this very frame; the loop below goes on
    // from 32.
    Frames(1);
    EXPECT_NEAR(y, 1.0f - 1.0f / 30, 1e-4f);
    for (frame = 32; frame <= 70; ++frame) Frames(1);
    // The second tween takes its full 30 frames counted from frame 31. Had it also been advanced
    // in the frame that started it, it would end at 59.
    EXPECT_EQ(calls, (std::vector<std::string>{"up done at 30", "down done at 60"}));
    EXPECT_EQ(y, 0.0f);
}

TEST_F(TweenTest, CallbacksMayKillEverythingIncludingThemselves) {
    // Gathered in one struct so that each callback reaches all the counters through a single
    // captured reference.
    struct Counts {
        float a = 0, b = 0, c = 0;
        int frame = 0, bUpdates = 0, cUpdates = 0, completions = 0;
        std::vector<std::string> said;
    } k;
    FloatTo(k.a, 1, 1.0f).OnComplete([&k] { ++k.completions; });
    // The long text lives on the heap: clearing this callback while it runs would free it.
    std::string note = "killing every tween from inside one of them, frame ";
    FloatTo(k.b, 1, 1.0f)
        .OnUpdate([&k, note] {
            ++k.bUpdates;
            if (++k.frame == 5) {
                // This also kills the tween whose callback is running. The captured note is used
                // two lines further down, so the callable has to stay alive until it returns.
                TweenManager::Main().KillAll();
                FloatTo(k.a, 2, 1.0f);  // started after the kill: it survives
                k.said.push_back(note + std::to_string(k.frame));
            }
        })
        .OnComplete([&k] { ++k.completions; });
    FloatTo(k.c, 1, 1.0f).OnUpdate([&k] { ++k.cUpdates; }).OnComplete([&k] { ++k.completions; });
    Frames(5);
    EXPECT_EQ(k.bUpdates, 5);
    // Tweens take their turn in the order they were started: a, b, then c.
    EXPECT_EQ(k.cUpdates, 4);  // killed before its turn in the fifth frame
    EXPECT_EQ(k.said, (std::vector<std::string>{note + "5"}));
    // The one started inside the callback; the three original ones are gone.
    EXPECT_EQ(TweenManager::Main().ActiveCount(), 1);
    Frames(60);
    EXPECT_EQ(k.completions, 0);
    // The old tween of a headed for 1, so 2 can come only from the new one.
    EXPECT_EQ(k.a, 2.0f);

    // Completions that kill their own tween, by handle or by target.
    float d = 0, e = 0;
    int dDone = 0, eDone = 0;
    Tween self;
    // self is captured by reference because it gets its handle only after OnComplete has returned;
    // by the time the callback runs it is set.
    self = FloatTo(d, 1, 0.1f).OnComplete([&] {
        ++dDone;
        self.Kill(true);  // already completing: no second completion
    });
    FloatTo(e, 1, 0.1f).OnComplete([&] {
        ++eDone;
        // A tween that is completing still counts as live for its target, hence 1 and not 0.
        EXPECT_EQ(TweenManager::Main().KillTarget(&e), 1);
    });
    Frames(10);
    EXPECT_EQ(dDone, 1);
    EXPECT_EQ(eDone, 1);
    EXPECT_EQ(d, 1.0f);
    EXPECT_EQ(e, 1.0f);
    EXPECT_EQ(TweenManager::Main().ActiveCount(), 0);
}

TEST_F(TweenTest, StaleHandleDoesNothing) {
    float a = 0, b = 0;
    bool staleCallback = false;
    Tween old = FloatTo(a, 1, kStep);
    Frames(1);
    EXPECT_FALSE(old.IsActive());
    Tween fresh = FloatTo(b, 1, 1.0f);  // most likely in the slot the old one left
    // Should any of these calls reach the new tween, it would show: a delay, endless loops or
    // another start would keep b from the checks below.
    old.SetDelay(5).SetLoops(-1, LoopType::Yoyo).SetEase(Ease::InBack).From(0.5f).OnComplete([&] { staleCallback = true; });
    old.Kill(true);
    EXPECT_TRUE(fresh.IsActive());
    // A Kill(true) that hit the wrong tween would have jumped b straight to 1.
    EXPECT_EQ(b, 0.0f);
    Frames(60);
    EXPECT_EQ(b, 1.0f);
    EXPECT_FALSE(staleCallback);
    EXPECT_FALSE(fresh.IsActive());

    // A default handle refers to no tween, and its calls may still be chained.
    Tween none;
    none.SetEase(Ease::Linear).Kill(true);
    EXPECT_FALSE(none.IsActive());
    // Reset must not make old handles valid again: the tween started after it may well sit in the
    // same slot.
    Tween beforeReset = FloatTo(a, 5, 1.0f);
    TweenManager::Main().Reset();
    FloatTo(b, 5, 1.0f);
    EXPECT_FALSE(beforeReset.IsActive());
}

// ---- Shake --------------------------------------------------------------------------------------

TEST_F(TweenTest, ShakeJittersWithFallingStrengthAndEndsOnTheStart) {
    Scene scene;
    Transform& t = scene.CreateObject("entry").transform();
    const Vec3 origin{1.5f, -2, 3};
    t.SetLocalPosition(origin);
    int completions = 0;
    ShakePosition(t, 1.0f, 0.5f).OnComplete([&] { ++completions; });
    float firstHalf = 0, lastFifth = 0;
    int sideChanges = 0;
    float lastX = 0;
    // Stops at frame 59 of 60, since the last frame puts the object back and is checked on its
    // own.
    for (int f = 1; f < 60; ++f) {
        Frames(1);
        const Vec3 off = t.localPosition() - origin;
        const float d = off.Length();
        // The strength limits the length of the whole offset, not each axis by itself.
        EXPECT_LE(d, 0.5f + 1e-4f) << f;
        EXPECT_EQ(off.z, 0.0f) << f;
        if (f <= 30) firstHalf = std::max(firstHalf, d);
        if (f >= 48) lastFifth = std::max(lastFifth, d);
        // Counts how often x changes sides. The first frame has no predecessor to compare with.
        if (f > 1 && (off.x > 0) != (lastX > 0)) ++sideChanges;
        lastX = off.x;
    }
    EXPECT_GT(firstHalf, 0.3f);
    // Frames 48 to 59 must stay under half of the early peak, which a shake of constant strength
    // would not do.
    EXPECT_LT(lastFifth, firstHalf * 0.5f);
    EXPECT_GE(sideChanges, 4);  // back and forth, not a drift
    EXPECT_EQ(completions, 0);
    Frames(1);
    EXPECT_EQ(t.localPosition(), origin);
    EXPECT_EQ(completions, 1);

    // Snapped: whole units only, and still home at the end.
    t.SetLocalPosition({0, 0, 0});
    // A strength of 3 leaves room for whole steps. Below 0.5 every offset would round to 0 and the
    // check for movement could not pass.
    ShakePosition(t, 0.5f, 3.0f, 10, 90, true);
    bool moved = false;
    for (int f = 1; f < 30; ++f) {
        Frames(1);
        const Vec3 p = t.localPosition();
        EXPECT_EQ(p.x, std::round(p.x)) << f;
        EXPECT_EQ(p.y, std::round(p.y)) << f;
        moved = moved || p != Vec3{};
    }
    EXPECT_TRUE(moved);
    Frames(1);
    EXPECT_EQ(t.localPosition(), (Vec3{}));
}

// ---- Pool ---------------------------------------------------------------------------------------

TEST_F(TweenTest, FullPoolGrowsOnceWithAWarning) {
    std::vector<std::string> warnings;
    LogSink old = Log::SetSink([&](LogLevel l, std::string_view s) {
        if (l == LogLevel::Warning) warnings.emplace_back(s);
    });
    // A manager of its own, so that neither the small pool nor its growth touches the shared one.
    TweenManager m(4);
    std::array<float, 10> v{};
    int completions = 0;
    for (size_t i = 0; i < v.size(); ++i)
        m.To<float>(&v[i], {}, [&, i] { return v[i]; }, [&, i](float x) { v[i] = x; }, static_cast<float>(i), 0.1f)
            .OnComplete([&] { ++completions; });
    Log::SetSink(std::move(old));
    EXPECT_EQ(warnings.size(), 1u);
    // The fifth tween finds the pool full and it grows from 4 to 12. That holds all ten, hence the
    // single warning.
    EXPECT_EQ(m.Capacity(), 12);
    EXPECT_EQ(m.ActiveCount(), 10);
    for (int f = 0; f < 6; ++f) m.Update(kStep, kStep);
    EXPECT_EQ(completions, 10);
    // The first tween goes from 0 to 0 and still counts as a normal completion.
    for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], static_cast<float>(i));
    m.Reset();
    // Reset gives back the growth as well and returns to the size asked for at construction.
    EXPECT_EQ(m.Capacity(), 4);
}

// Many targets whose tweens start interleaved, some ending on their own, in a pool that grows
// while they start: each KillTarget stops exactly its target's live tweens, and the others run on.
TEST_F(TweenTest, KillTargetStopsItsOwnTweensAmongManyTargets) {
    LogSink old = Log::SetSink([](LogLevel, std::string_view) {});  // the pool's growth warning
    TweenManager m(8);
    constexpr int kTargets = 60;
    std::array<float, kTargets> v{};
    std::array<int, kTargets> live{};
    // One to four tweens per target, 150 in all, so a pool of 8 has to grow while lists of several
    // targets are half built.
    const auto count = [](int i) { return i % 4 + 1; };
    // Going round by round puts other targets' tweens between those of one target, so its list
    // cannot be a contiguous run in the pool.
    for (int round = 0; round < 4; ++round)
        for (int i = 0; i < kTargets; ++i) {
            if (round >= count(i)) continue;
            const bool quick = round == 0 && i % 3 == 0;  // over on the first frame
            m.To<float>(&v[static_cast<size_t>(i)], {}, [&v, i] { return v[static_cast<size_t>(i)]; },
                        [&v, i](float x) { v[static_cast<size_t>(i)] = x; }, 1.0f, quick ? kStep : 1.0f);
            // Counts what KillTarget should find later. Target 0 has a single tween and it is a
            // quick one, so its expected count is 0.
            if (!quick) ++live[static_cast<size_t>(i)];
        }
    Log::SetSink(std::move(old));
    m.Update(kStep, kStep);
    m.Update(kStep, kStep);
    int running = 0;
    for (int n : live) running += n;
    ASSERT_EQ(m.ActiveCount(), running);
    for (int k = 0; k < kTargets; ++k) {
        // 37 and 60 have no common factor, so k * 37 modulo 60 meets each target exactly once: 0,
        // 37, 14, 51 and so on.
        const int i = (k * 37) % kTargets;  // a scrambled order
        if (i % 3 == 1) continue;  // runs on
        EXPECT_EQ(m.KillTarget(&v[static_cast<size_t>(i)]), live[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(m.KillTarget(&v[static_cast<size_t>(i)]), 0) << i;
        running -= live[static_cast<size_t>(i)];
        // Checked after each kill, so a list that lost or took along a neighbour's tween is caught
        // at the target where it happened.
        EXPECT_EQ(m.ActiveCount(), running);
    }
    const std::array<float, kTargets> atKill = v;
    // 72 frames with the two above, past the 60 a full tween needs.
    for (int f = 0; f < 70; ++f) m.Update(kStep, kStep);
    EXPECT_EQ(m.ActiveCount(), 0);
    for (size_t i = 0; i < v.size(); ++i) {
        if (i % 3 != 1) EXPECT_EQ(v[i], atKill[i]) << i;  // killed: left where they were
        else EXPECT_EQ(v[i], 1.0f) << i;
        EXPECT_EQ(m.KillTarget(&v[i]), 0) << i;
    }
}

// Only net growth of the heap is visible this way, which is what a tween that kept a callback or
// a list on the heap would show while it runs.
TEST_F(TweenTest, WarmPoolStartsAndRunsTweensWithoutGrowingTheHeap) {
#if defined(__GLIBC__)
    // The bytes currently handed out by malloc, so a block allocated and freed between two
    // readings leaves no trace.
    const auto inUse = [] { return mallinfo2().uordblks; };
    {
        const std::size_t before = inUse();
        // A trial allocation: if the figure does not move, another allocator is in use and the
        // comparison at the end would pass without proving anything.
        const auto probe = std::make_unique<std::vector<char>>(4096);
        if (inUse() == before) GTEST_SKIP() << "this allocator does not report usage through mallinfo2";
    }
    Scene scene;
    Transform& t = scene.CreateObject("x").transform();
    std::array<float, 200> v{};
    int done = 0;
    auto startAll = [&] {
        // Three yoyo cycles of 30 frames, 90 in all. Both callbacks are set so that their storage
        // is part of what is measured.
        for (float& x : v) FloatTo(x, 1, 0.5f).SetLoops(3, LoopType::Yoyo).OnUpdate([&x] { x += 0; }).OnComplete([&] { ++done; });
        DOMoveX(t, 5, 0.5f);
        ShakePosition(t, 0.5f, 1);
    };
    // The first round may allocate while lists grow to their working size; the second needs the
    // same room again and must find it there.
    startAll();  // warms the pool's lists
    Frames(100);
    ASSERT_EQ(done, 200);

    const std::size_t before = inUse();
    startAll();
    // Stops in the middle: the move and the shake ended at frame 30, the 200 looping tweens are
    // still running and hold whatever they hold.
    Frames(45);
    EXPECT_EQ(TweenManager::Main().ActiveCount(), 200);
    EXPECT_EQ(inUse(), before);
#else
    GTEST_SKIP() << "needs glibc's mallinfo2";
#endif
}

// ---- InplaceFunction ----------------------------------------------------------------------------

TEST(TweenInplaceFunction, HoldsSmallCallablesAndRefusesBigOnes) {
    int calls = 0;
    auto small = [&calls](int x) { return calls += x; };
    // 64 bytes of captured state, more than the default room but less than the 80 asked for below.
    std::array<char, 64> big{};
    auto large = [big](int) { return static_cast<int>(big[0]); };
    using Fn = InplaceFunction<int(int)>;
    static_assert(Fn::Fits<decltype(small)>);
    static_assert(!Fn::Fits<decltype(large)>);  // constructing a Fn from it does not compile
    static_assert(InplaceFunction<int(int), 80>::Fits<decltype(large)>);

    Fn f = small;
    Fn copy = f;
    Fn moved = std::move(f);
    // Moving empties the source. The standard does not promise that for std::function, but this
    // type has to keep to it.
    EXPECT_FALSE(f);
    EXPECT_EQ(copy(2), 2);
    // 2 from the call before plus 3.
    EXPECT_EQ(moved(3), 5);  // both copies share the captured reference
    int counter = 0;
    InplaceFunction<int()> own = [counter]() mutable { return ++counter; };
    InplaceFunction<int()> other = own;
    // The copy above was made while the counter was still 0, so these two calls do not show in it.
    EXPECT_EQ(own(), 1);
    EXPECT_EQ(own(), 2);
    EXPECT_EQ(other(), 1);  // a copy has its own state
    Fn empty;
    // Calling an empty one returns a zero value, where std::function would throw.
    EXPECT_EQ(empty(1), 0);
    Fn fromPointer = static_cast<int (*)(int)>(nullptr);
    // A null function pointer makes an empty function, not one that jumps to null when called.
    EXPECT_FALSE(fromPointer);
}

}  // namespace
