// A paid continue, pressed at any moment the game-over screen answers, puts the character where
// its next hop can succeed: over many seeds, both hop kinds, deaths by a miss and by the spikes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/render/Renderers.h"
#include "game/run/PlatformLogic.h"
#include "game/world/ContinuousMove.h"
#include "game/world/MainCameraManager.h"
#include "tests/game/UiHarness.h"

using engine::Vec3;
using hop::uitest::UiHarness;

namespace {

Vec3 Player(UiHarness& h) { return h.pm().transform().position(); }

hop::PlatformLogic* PlatformAt(UiHarness& h, float x, float y) {
    for (hop::PlatformLogic* p : h.gm().obstacleRectanglePrefabList) {
        Vec3 pos = p->transform().position();
        if (p->gameObject().activeInHierarchy() && std::fabs(pos.x - x) < 1e-3f && std::fabs(pos.y - y) < 1e-3f) return p;
    }
    return nullptr;
}

struct Death {
    float x = 0;
    bool reached = false;
};

// Plays seed `seed` until a game over: hops of one kind every quarter second until one misses, or
// one short hop (the first slots always hold a platform) and then a wait for the spikes.
Death PlayToGameOver(UiHarness& h, bool longHops, bool bySpikes) {
    h.Frame(2);
    Death d;
    for (int frame = 0; frame < 60 * 30 && !d.reached; ++frame) {
        if (frame % 15 == 0 && (!bySpikes || frame == 0)) longHops && !bySpikes ? h.TapRight() : h.TapLeft();
        h.Frame();
        if (h.pm().isGameOver) d = {Player(h).x, true};
    }
    return d;
}

}  // namespace

TEST(ContinueTest, APaidContinueAlwaysStandsOnAPlatformAheadWithTheWallBehindInView) {
    // Frames after the one in which the game-over screen starts to appear (its offers answer
    // from that frame on).
    const int kPressDelays[] = {0, 6, 12, 24, 36, 48, 60, 90, 180};
    int landedAfter = 0, cases = 0;
    for (uint64_t seed = 1; seed <= 10; ++seed) {
        for (bool longHops : {false, true}) {
            for (bool bySpikes : {false, true}) {
                if (bySpikes && longHops) continue;  // a spike death comes from standing still
                for (size_t i = 0; i < std::size(kPressDelays); ++i) {
                    const int delay = kPressDelays[i];
                    // Both kinds of next hop, alternately.
                    const bool nextLong = (i % 2 == 1) != longHops;
                    const std::string where = "seed " + std::to_string(seed) + (longHops ? " long" : " short") +
                                              (bySpikes ? " spikes" : " miss") + " delay " + std::to_string(delay);
                    SCOPED_TRACE(where);
                    UiHarness h({.seed = seed});
                    const Death death = PlayToGameOver(h, longHops, bySpikes);
                    ASSERT_TRUE(death.reached);
                    while (h.Count("event", "GameManager.OnGameOverEnded") == 0) h.Frame();
                    h.Frame(delay);
                    const int gameOvers = h.Count("event", "GameManager.OnGameOverStarted");
                    const int lives = h.gm().GetLife();
                    // The press as the button's feedback hands it on (a touch on a sliding
                    // button may miss it; the controller's answer is what is under test).
                    h.cm().OnClickedButton(&h.must("ButtonContinueWithLife"));
                    ASSERT_EQ(h.gm().GetLife(), lives - 1) << "the continue was paid";
                    ++cases;

                    // Stands on a platform that holds its slot, at or ahead of the place of death.
                    const Vec3 p = Player(h);
                    hop::PlatformLogic* under = PlatformAt(h, p.x, p.y - 1);
                    ASSERT_NE(under, nullptr) << "at " << p.x << "," << p.y;
                    EXPECT_FALSE(under->IsSinking());
                    EXPECT_GE(p.x, death.x - 0.5f);

                    // Camera on it, the wall behind it and in sight, now and once the zoom settled.
                    for (double wait : {0.2, 1.5}) {
                        h.Seconds(wait);
                        EXPECT_EQ(h.Count("event", "GameManager.OnGameOverStarted"), gameOvers) << "no second game over";
                        EXPECT_EQ(Player(h), p);
                        engine::Camera& camera = *engine::Camera::main(*h.scene);
                        const Vec3 c = camera.transform().position();
                        EXPECT_NEAR(c.x, p.x, 1e-3f);
                        EXPECT_NEAR(c.y, p.y + h.scene->FindFirstActive<hop::MainCameraManager>()->yDecal, 1e-3f);
                        const float wall = h.scene->FindFirstActive<hop::ContinuousMove>()->transform().position().x;
                        EXPECT_LT(wall, p.x - 1.0f) << "behind, not touching";
                        EXPECT_GE(wall, c.x - camera.orthographicSize * camera.aspect() - 1e-3f) << "in the view";
                    }

                    // The next hop lands whenever its slot holds a platform.
                    const Vec3 target = p + (nextLong ? Vec3{6, 4, 0} : Vec3{3, 2, 0});
                    const bool slotHolds = PlatformAt(h, target.x, target.y - 1) != nullptr;
                    const int points = h.gm().GetPoint();
                    nextLong ? h.TapRight() : h.TapLeft();
                    h.Frame(12);
                    if (slotHolds) {
                        EXPECT_FALSE(h.pm().isGameOver);
                        EXPECT_EQ(h.gm().GetPoint(), points + (nextLong ? 2 : 1));
                        ++landedAfter;
                    } else {
                        EXPECT_TRUE(h.pm().isGameOver) << "a hop into a gap";
                    }
                }
            }
        }
    }
    EXPECT_GT(landedAfter, cases / 2) << "most next hops had a platform to land on";
}
