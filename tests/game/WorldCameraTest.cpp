// The camera on the real scene: the follow of every hop, the zoom targets and rates, the opening
// zoom-out and the game-over shake.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "game/world/CameraShake.h"
#include "tests/game/WorldHarness.h"

namespace hop::worldtest {
namespace {

using engine::Vec3;

float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }

// The opening has run and the per-frame zoom is on for good.
void OpenScene(World& w) {
    w.Frame();
    if (!w.cameraManager().canZoom) w.RaiseOpening();
    w.Seconds(1.5);
    ASSERT_TRUE(w.cameraManager().canZoom);
}

TEST(WorldCamera, FollowGlidesBelowTheLandingPointInTheHopsDuration) {
    struct Case {
        bool longHop;
        float dx, dy;
    };
    for (const Case& k : {Case{false, 3, 2}, Case{true, 6, 4}}) {
        SCOPED_TRACE(k.longHop);
        World w;
        w.Frame();
        engine::Transform& ct = w.camera().transform();
        const Vec3 p = w.player().transform().position();
        const Vec3 from = ct.position();
        const Vec3 to{p.x + k.dx, p.y + k.dy - 3.5f, from.z};
        k.longHop ? w.TapRight() : w.TapLeft();
        w.Frame(5);  // 0.1 s into the 0.12 s glide
        EXPECT_GT(Distance(ct.position(), to), 1e-3f);
        EXPECT_LT(Distance(ct.position(), to), Distance(from, to) * 0.1f);
        EXPECT_EQ(ct.position().z, from.z);
        w.Frame(2);  // 0.133 s
        EXPECT_NEAR(ct.position().x, to.x, 1e-5f);
        EXPECT_NEAR(ct.position().y, to.y, 1e-5f);
        EXPECT_EQ(ct.position().z, from.z);
    }
}

// Target: 15, or twice the spikes' lag behind the camera when that is more; widening at rate 10,
// narrowing at rate 4 (size += (target - size) × rate × Δt).
TEST(WorldCamera, ZoomKeepsTheSpikesInViewAndNeverGoesBelowFifteen) {
    struct Case {
        float spikesBehind, startSize, target;
    };
    const Case cases[] = {
        {20, 15, 40},   // far behind: the view widens to keep them in sight
        {10, 15, 20},
        {7.5f, 15, 15}, // exactly at the threshold
        {5, 15, 15},    // close behind: the smallest size
        {-5, 15, 15},   // ahead of the camera
        {5, 40, 15},    // narrowing back, slowly
        {20, 45, 40},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.spikesBehind << " " << k.startSize);
        World w;
        OpenScene(w);
        engine::Camera& c = w.camera();
        ContinuousMove& m = w.spikes();  // still waiting: it stays where it is put
        m.transform().SetPosition({c.transform().position().x - k.spikesBehind, 1, 0});
        c.orthographicSize = k.startSize;
        w.Frame();
        const float rate = k.startSize < k.target ? 10.0f : 4.0f;
        const float dt = engine::Time::Main().deltaTime();
        EXPECT_NEAR(c.orthographicSize, k.startSize + (k.target - k.startSize) * rate * dt, 1e-4f);
        w.Seconds(4);
        EXPECT_NEAR(c.orthographicSize, k.target, 1e-2f);
    }
}

TEST(WorldCamera, GameOverEasesToFifteenWhereverTheSpikesAreUntilTheNextHop) {
    World w;
    OpenScene(w);
    engine::Camera& c = w.camera();
    MainCameraManager& mcm = w.cameraManager();
    w.spikes().transform().SetPosition({c.transform().position().x - 20, 1, 0});
    c.orthographicSize = 40;
    w.gm().GameOverStart();
    EXPECT_TRUE(mcm.isGameOver);
    w.Frame();
    EXPECT_NEAR(c.orthographicSize, 40 - 25 * 2 * engine::Time::Main().deltaTime(), 1e-4f);
    w.Seconds(5);
    EXPECT_NEAR(c.orthographicSize, 15, 2e-3f);

    // The next hop takes the game-over zoom away again.
    w.TapLeft();
    EXPECT_FALSE(mcm.isGameOver);
    w.Seconds(0.5);
    EXPECT_GT(c.orthographicSize, 16);
}

TEST(WorldCamera, BlockMeFreezesTheSizeAlsoDuringAGameOver) {
    World w;
    OpenScene(w);
    engine::Camera& c = w.camera();
    w.spikes().BLOCK_ME = true;
    w.spikes().transform().SetPosition({c.transform().position().x - 20, 1, 0});
    c.orthographicSize = 15;
    w.Seconds(1);
    EXPECT_EQ(c.orthographicSize, 15);
    c.orthographicSize = 40;
    w.gm().GameOverStart();
    w.Seconds(1);
    EXPECT_EQ(c.orthographicSize, 40);
}

// Real time at which the opening transition began: raised here unless the scene already did.
double StartOpening(World& w, bool moveCameraFirst) {
    const char* name = "CanvasManager.OnAnimationTransitionOutStart";
    for (auto& e : w.events)
        if (e.name == name) return static_cast<double>(e.frame) * kFrame;
    if (moveCameraFirst) w.camera().transform().SetPosition({4, 20, -10});
    const double now = w.Now();
    w.RaiseOpening();
    return now;
}

TEST(WorldCamera, OpeningSnapsOntoTheCharacterThenZoomsOutFromOne) {
    World w;
    w.Frame();
    engine::Camera& c = w.camera();
    MainCameraManager& mcm = w.cameraManager();
    const double raised = StartOpening(w, true);
    const float py = w.player().transform().position().y;
    EXPECT_EQ(c.transform().position().y, py - 3.5f);
    EXPECT_EQ(c.transform().position().z, -10);
    EXPECT_TRUE(mcm.canZoom);

    // The play zoom runs during the wait; the size it reaches is the one the opening returns to.
    float before = c.orthographicSize;
    while (c.orthographicSize != 1 && w.Now() - raised < 1) {
        before = c.orthographicSize;
        w.Frame();
    }
    ASSERT_EQ(c.orthographicSize, 1);
    EXPECT_GE(w.Now() - raised, 0.2 - 1e-6);
    EXPECT_LT(w.Now() - raised, 0.2 + kFrame + 1e-6);
    EXPECT_FALSE(mcm.canZoom);
    // That frame's zoom step ran before the snap.
    const float lag = 2 * (c.transform().position().x - w.spikes().transform().position().x);
    const float target = std::max(15.0f, lag);
    const float e = before + (target - before) * (before < target ? 10 : 4) * engine::Time::Main().deltaTime();

    const double snapped = w.Now();
    float last = 1;
    while (!mcm.canZoom && w.Now() - snapped < 2) {
        w.Frame();
        EXPECT_GE(c.orthographicSize, last);
        last = c.orthographicSize;
    }
    ASSERT_TRUE(mcm.canZoom);
    EXPECT_NEAR(w.Now() - snapped, 1.0, kFrame + 1e-6);
    EXPECT_NEAR(c.orthographicSize, e, 1e-4f);

    // Once per scene: a second transition does not play it again.
    w.RaiseOpening();
    w.Seconds(0.5);
    EXPECT_GT(c.orthographicSize, 14);
}

TEST(WorldCamera, OpeningWaitIsCountedInRealTime) {
    World w;
    engine::Time::Main().timeScale = 0.25f;
    w.Frame();
    const double raised = StartOpening(w, false);
    while (w.camera().orthographicSize != 1 && w.Now() - raised < 1.5) w.Frame();
    EXPECT_NEAR(w.Now() - raised, 0.2, kFrame + 1e-6);
}

// Passes of the shake: one per frame from the frame it starts in, each at most the current
// intensity away from where the camera was, the intensity falling by 0.002 a pass.
int CountShakePasses(World& w, engine::Transform& ct, Vec3 origin, float intensity, bool& withinBounds,
                     const std::function<void()>& start, int framesBeforeFirstPass) {
    start();
    w.Frame(framesBeforeFirstPass);
    int passes = 0;
    Vec3 last = origin;
    withinBounds = true;
    for (int f = 0; f < 400; ++f) {
        const Vec3 now = ct.position();
        if (now == last) break;
        const float bound = intensity - 0.002f * static_cast<float>(passes) + 1e-5f;
        if (Distance(now, origin) > bound) withinBounds = false;
        ++passes;
        last = now;
        w.Frame();
    }
    return passes;
}

TEST(WorldCamera, GameOverShakesTheCameraFiftyOneTimesFromOneTenth) {
    World w;
    w.Frame();
    engine::Transform& ct = w.camera().transform();
    const Vec3 origin = ct.position();
    bool within = false;
    // The game over starts the shake one frame after it begins.
    const int passes = CountShakePasses(w, ct, origin, 0.1f, within, [&] { w.player().LaunchGameOver(); }, 1);
    EXPECT_EQ(passes, 51);
    EXPECT_TRUE(within);
    // It leaves the camera where its last pass put it, a little off.
    const float off = Distance(ct.position(), origin);
    EXPECT_GT(off, 0);
    EXPECT_LE(off, 0.002f);
}

TEST(WorldCamera, PlainShakeStartsAtThreeTenths) {
    World w;
    w.Frame();
    engine::Transform& ct = w.camera().transform();
    auto& shaker = w.Get<CameraShake>();
    const Vec3 origin = ct.position();
    bool within = false;
    const int passes =
        CountShakePasses(w, ct, origin, 0.3f, within, [&] { shaker.StartRoutine(CameraShake::Shake(ct)); }, 0);
    EXPECT_EQ(passes, 150);
    EXPECT_TRUE(within);
    EXPECT_EQ(w.scene().routines().RunningCount(&shaker), 0);
    // The rotation is shaken too and stays a unit quaternion.
    const engine::Quat q = ct.rotation();
    EXPECT_NE(q, engine::Quat());
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1, 1e-4f);
}

}  // namespace
}  // namespace hop::worldtest
