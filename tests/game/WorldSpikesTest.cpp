// The chasing spikes on the real scene: the row, the wait before the first tap, the rubber-band
// chase, what the trigger does to platforms and to the character, and the obstacle destroyer.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/BoxCollider2D.h"
#include "game/run/PlatformLogic.h"
#include "game/world/ObstacleDestroyer.h"
#include "tests/game/WorldHarness.h"

namespace hop::worldtest {
namespace {

using engine::Vec3;

PlatformLogic* PlatformAt(GameManager& gm, float x, float y) {
    for (PlatformLogic* p : gm.obstacleRectanglePrefabList) {
        Vec3 q = p->transform().position();
        if (p->gameObject().activeInHierarchy() && std::fabs(q.x - x) < 1e-3f && std::fabs(q.y - y) < 1e-3f) return p;
    }
    return nullptr;
}

TEST(WorldSpikes, RowIsBuiltOnceSortedUpwardAndJiggles) {
    World w;
    w.Frame();
    ContinuousMove& m = w.spikes();
    engine::Transform& row = *m.spikes;
    ASSERT_EQ(row.childCount(), 51);
    ASSERT_EQ(m.l.size(), 51u);
    for (int i = 0; i < 51; ++i) {
        engine::Transform* t = row.GetChild(i);
        EXPECT_EQ(m.l[static_cast<size_t>(i)], t) << i;
        EXPECT_EQ(t->gameObject().GetComponent<engine::SpriteRenderer>()->sortingOrder, i + 5) << i;
        // Local offsets are k × 0.0163 for k = -25..25, lowest first; the template is the middle one.
        EXPECT_NEAR(t->localPosition().x, 0.0163f * static_cast<float>(i - 25), 1e-5f) << i;
        if (i > 0) {
            // The scene turns the row upright with spikes one unit apart.
            EXPECT_NEAR(t->position().y - row.GetChild(i - 1)->position().y, 1.0f, 1e-3f) << i;
            EXPECT_NEAR(t->position().x, row.GetChild(i - 1)->position().x, 1e-3f) << i;
        }
        // Copies take the template's scale and rotation: every spike points right, at the character.
        EXPECT_EQ(t->localScale(), m.spikeToClone->localScale());
        EXPECT_NEAR(std::remainder(t->eulerAngles().z, 360.0f), 0.0f, 1e-2f);
    }
    EXPECT_EQ(row.GetChild(25), m.spikeToClone.get());

    // The jiggle: local x from -0.0054333336 to +0.0054333336 in 0.3 s and back, forever.
    float lo = 1, hi = -1;
    for (int f = 0; f < 80; ++f) {
        w.Frame();
        lo = std::min(lo, row.localPosition().x);
        hi = std::max(hi, row.localPosition().x);
    }
    EXPECT_NEAR(lo, -0.0054333336f, 2e-4f);
    EXPECT_NEAR(hi, 0.0054333336f, 2e-4f);
    w.Frame(9);  // 90 frames since the start: 1.5 s, the end of the fifth half-period
    EXPECT_NEAR(row.localPosition().x, 0.0054333336f, 1e-4f);

    // A continue places the wall again; the row is not built a second time.
    m.Reposition();
    w.Frame();
    EXPECT_EQ(row.childCount(), 51);
}

TEST(WorldSpikes, WaitsAtTheLeftEdgeOfTheViewUntilTheRunStarts) {
    World w;
    w.Seconds(2);
    ContinuousMove& m = w.spikes();
    engine::Camera& c = w.camera();
    const float left = c.transform().position().x - c.orthographicSize * c.aspect();
    EXPECT_FLOAT_EQ(m.transform().position().x, left);
    EXPECT_FLOAT_EQ(m.transform().position().x, -8.4375f);
    EXPECT_FALSE(m.isMoving);
    EXPECT_FLOAT_EQ(m.speed, 1);
    EXPECT_EQ(w.Count("GameManager.OnGameStart"), 0);

    // Reposition takes the camera as it is; only x changes.
    c.transform().SetPosition({12, 30, -10});
    const float y = m.transform().position().y;
    m.Reposition();
    EXPECT_FLOAT_EQ(m.transform().position().x, 12 - 8.4375f);
    EXPECT_FLOAT_EQ(m.transform().position().y, y);

    m.DoContinueRestart();
    EXPECT_FLOAT_EQ(m.transform().position().y, y - 2);
}

// The step of one frame: Δt × (lead + 5 + speed/100) along the camera's x, then a Δt share of the
// height gap closed, z forced to 0.
TEST(WorldSpikes, ChaseStepFollowsTheLeadAndEasesToTheCharactersHeight) {
    struct Case {
        float lead, below, unitsPerSecond;
    };
    const Case cases[] = {
        {10, 0, 15.02f},   // the figure of the rubber band: 10 + 5 + 2/100
        {0, 0, 5.02f},     // level with the character: the base speed
        {-6, 0, -0.98f},   // more than 5.02 units ahead of it: the wall backs off
        {3, 12, 8.02f},    // low under the character: it also climbs
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.lead);
        World w;
        w.Frame();
        w.gm().OnStart();  // the run without a hop: speed is 2
        ContinuousMove& m = w.spikes();
        ASSERT_TRUE(m.isMoving);
        ASSERT_FLOAT_EQ(m.speed, 2);
        const Vec3 p = w.player().transform().position();
        m.transform().SetPosition({p.x - k.lead, p.y - k.below, 3});
        w.Frame();
        const float dt = engine::Time::Main().deltaTime();
        const Vec3 q = m.transform().position();
        EXPECT_NEAR((q.x - (p.x - k.lead)) / dt, k.unitsPerSecond, 2e-3f);
        EXPECT_NEAR(q.y, (p.y - k.below) + k.below * dt, 1e-4f);
        EXPECT_EQ(q.z, 0);
    }
}

TEST(WorldSpikes, SpeedGrowsOncePerLandedHopWhateverItsPoints) {
    World w;
    w.Frame();
    ContinuousMove& m = w.spikes();
    w.TapRight();  // starts the run (speed 2) and makes a long hop
    EXPECT_FLOAT_EQ(m.speed, 2);
    EXPECT_TRUE(m.isMoving);
    w.Land();
    EXPECT_EQ(w.gm().GetPoint(), 2);
    EXPECT_FLOAT_EQ(m.speed, 3);
    w.TapLeft();
    w.Land();
    EXPECT_EQ(w.gm().GetPoint(), 3);
    EXPECT_FLOAT_EQ(m.speed, 4);
    EXPECT_FALSE(w.player().isGameOver);
}

TEST(WorldSpikes, CatchAPlayerWhoStopsHoppingAndThenStop) {
    World w;
    w.Frame();
    w.gm().OnStart();
    ContinuousMove& m = w.spikes();
    PlayerManager& pm = w.player();
    const Vec3 p = pm.transform().position();
    m.transform().SetPosition({p.x - 8, p.y, 0});
    const double start = w.Now();
    while (!pm.isGameOver && w.Now() - start < 3) w.Frame();
    ASSERT_TRUE(pm.isGameOver);
    // The trigger (1 wide) meets the character (0.9 wide) at a lead of 0.95: with the base speed
    // c = 5.02 that takes ln((8 + c) / (0.95 + c)) s.
    const double expected = std::log((8 + 5.02) / (0.95 + 5.02));
    EXPECT_NEAR(w.Now() - start, expected, 3 * kFrame);
    EXPECT_EQ(w.Count("GameManager.OnGameOverStarted"), 1);
    EXPECT_FALSE(m.isMoving);

    const Vec3 stopped = m.transform().position();
    w.Seconds(0.5);
    EXPECT_EQ(m.transform().position(), stopped);

    // The next hop (after a continue) sets it going again.
    pm.Continue();
    w.Frame();
    EXPECT_FALSE(m.isMoving);
    w.TapLeft();
    EXPECT_TRUE(m.isMoving);
}

TEST(WorldSpikes, TriggerSinksPlatformsKillsTheCharacterAndIgnoresTheRest) {
    World w;
    w.Frame();
    GameManager& gm = w.gm();
    ContinuousMove& m = w.spikes();

    // A loose collider (neither platform nor character) inside the wall: nothing happens to it.
    engine::GameObject& other = w.scene().CreateObject("Loose");
    other.AddComponent<engine::BoxCollider2D>();
    other.transform().SetPosition({3, 40, 0});

    PlatformLogic* slot1 = PlatformAt(gm, 3, 2);
    ASSERT_NE(slot1, nullptr);
    const int laid = gm.countSpawn;
    m.transform().SetPosition({3, 1, 0});  // still waiting: only the trigger acts
    w.Frame();
    EXPECT_TRUE(other.activeSelf());
    EXPECT_FALSE(w.player().isGameOver);
    w.Seconds(1);
    const float h = w.camera().orthographicSize;
    EXPECT_LT(slot1->transform().position().y, 2 - h * 0.5f);  // sinking 2 × size in 2 s
    w.Seconds(1.1);
    // Sunk, recycled, and the path grew at its top (maybe with this very object).
    EXPECT_EQ(PlatformAt(gm, 3, 2), nullptr);
    EXPECT_GT(gm.countSpawn, laid);
    EXPECT_EQ(gm.GetCount(), 50);

    m.transform().SetPosition({0, 1, 0});  // onto the character
    w.Frame();
    EXPECT_TRUE(w.player().isGameOver);
    EXPECT_EQ(w.Count("GameManager.OnGameOverStarted"), 1);
    EXPECT_TRUE(other.activeSelf());
}

TEST(WorldSpikes, BlockMeHoldsTheWallButNotItsJiggleNorItsTrigger) {
    World w;
    w.Frame();
    w.gm().OnStart();
    ContinuousMove& m = w.spikes();
    m.BLOCK_ME = true;
    const Vec3 at = m.transform().position();
    float lo = 1, hi = -1;
    for (int f = 0; f < 60; ++f) {
        w.Frame();
        EXPECT_EQ(m.transform().position(), at);
        lo = std::min(lo, m.spikes->localPosition().x);
        hi = std::max(hi, m.spikes->localPosition().x);
    }
    EXPECT_GT(hi - lo, 0.01f);

    m.transform().SetPosition({0, 1, 0});
    w.Frame();
    EXPECT_TRUE(w.player().isGameOver);
}

TEST(WorldSpikes, ObstacleDestroyerLeavesAtItsFirstContact) {
    World w;
    w.Frame();
    engine::GameObject& o = w.scene().CreateObject("Obstacle");
    o.transform().SetPosition({40, 40, 0});
    o.AddComponent<engine::BoxCollider2D>().isTrigger = true;
    o.AddComponent<ObstacleDestroyer>();
    w.Frame();
    EXPECT_TRUE(o.activeSelf());

    engine::GameObject& hit = w.scene().CreateObject("Anything");
    hit.AddComponent<engine::BoxCollider2D>();
    hit.transform().SetPosition({40.5f, 40, 0});
    w.Frame();
    EXPECT_FALSE(o.activeSelf());
    EXPECT_EQ(o.transform().position(), Vec3(0, 0, 0));
    EXPECT_TRUE(hit.activeSelf());
}

}  // namespace
}  // namespace hop::worldtest
