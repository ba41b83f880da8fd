// The parallax background on the real scene: the pool and its initial fill, the glide of every
// sprite at a hop and its replacement, the looping layers and the backdrop fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/render/Renderers.h"
#include "game/scene/Art.h"
#include "game/world/ParallaxSprite.h"
#include "game/world/Parallaxing.h"
#include "game/world/RendererExtensions.h"
#include "game/world/ResizeBackgroundSize.h"
#include "tests/game/WorldHarness.h"

namespace hop::worldtest {
namespace {

using engine::Bounds;
using engine::Vec3;

int ActiveCount(const GameManager& gm) {
    int n = 0;
    for (ParallaxSprite* p : gm.paralaxSpriteList) n += p->gameObject().activeSelf();
    return n;
}

struct View {
    float cx, cy, h, w;
};
View ViewOf(engine::Camera& c) {
    const Vec3 p = c.transform().position();
    const float h = 2 * c.orthographicSize;
    return {p.x, p.y, h, h * c.aspect()};
}

TEST(WorldParallax, InitialFillStopsAtTheFirstSpriteOutsideTheView) {
    int stoppedEarly = 0;
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        World w({seed, {}});
        w.Frame();  // the camera's start step fills the view once
        GameManager& gm = w.gm();
        engine::Camera& c = w.camera();
        const View v = ViewOf(c);
        ASSERT_EQ(gm.paralaxSpriteList.size(), 10u);
        const int n = ActiveCount(gm);
        ASSERT_GE(n, 1);
        stoppedEarly += n < 10;
        for (int i = 0; i < 10; ++i) {
            ParallaxSprite& p = *gm.paralaxSpriteList[static_cast<size_t>(i)];
            EXPECT_EQ(p.transform().parent(), &gm.transform());
            const Vec3 scale = p.transform().localScale();
            if (i > n) {  // never tried: the template's scale, inactive
                EXPECT_FALSE(p.gameObject().activeSelf()) << i;
                EXPECT_EQ(scale, Vec3(1, 1, 1)) << i;
                continue;
            }
            // Placed: in use and seen while it is in the view; the first one out of it goes back.
            const Bounds b = p.rend->bounds();
            EXPECT_EQ(p.gameObject().activeSelf(), i < n) << i;
            EXPECT_EQ(c.Sees(b), i < n) << i;
            const float s = scale.x;
            EXPECT_EQ(scale, Vec3(s, s, 0));
            EXPECT_GE(s, 0.3f);
            EXPECT_LE(s, 3.0f);
            EXPECT_EQ(p.rend->sortingOrder, ParallaxSprite::SortingOrderForScale(s));
            const float fi = static_cast<float>(i);
            const Vec3 q = p.transform().position();
            EXPECT_NEAR(q.x, v.cx - v.w / 2 + 2 * b.extents.x * fi, 1e-4f) << i;
            if (s > 1) {
                EXPECT_GE(q.y, v.cy - v.h * 0.5f + 2 * fi - 1e-4f);
                EXPECT_LE(q.y, v.cy + 4 * fi + 1e-4f);
            } else {
                EXPECT_GE(q.y, v.cy - 4 * fi - 1e-4f);
                EXPECT_LE(q.y, v.cy + v.h * 0.5f - 2 * fi + 1e-4f);
            }
            EXPECT_EQ(q.z, gm.transform().position().z);
        }
        // Only sprites in use listen to the hop.
        EXPECT_EQ(PlayerManager::OnPlayerJump.SubscriberCount(), n);
    }
    EXPECT_GT(stoppedEarly, 0);
}

TEST(WorldParallax, FillSortingOrderPutsBiggerSpritesInFront) {
    struct Case {
        float scale;
        int order;
    };
    const Case cases[] = {{0.3f, 0}, {0.99f, 0}, {1.0f, -1}, {1.05f, 1}, {1.99f, 1}, {2.0f, 2}, {2.95f, 2}, {3.0f, 3}};
    for (const Case& k : cases) EXPECT_EQ(ParallaxSprite::SortingOrderForScale(k.scale), k.order) << k.scale;
}

// A sprite of scale s glides by -s × the hop over s × its duration, dipping by the arc's height on
// the way; one that is still in view afterwards stays in use.
TEST(WorldParallax, GlideMirrorsTheHopScaledByTheSpritesSize) {
    for (float s : {0.5f, 2.0f, 3.0f}) {
        SCOPED_TRACE(s);
        World w;
        w.Frame();
        GameManager& gm = w.gm();
        ParallaxSprite& p = *gm.paralaxSpriteList[0];
        ASSERT_TRUE(p.gameObject().activeSelf());
        const Vec3 cam = w.camera().transform().position();
        p.transform().SetLocalScale({s, s, 0});
        const Vec3 from{cam.x + 6, cam.y + 4, 0};
        p.transform().SetPosition(from);
        const float tx = from.x - s * 3, ty = from.y - s * 2;

        w.TapLeft();
        const double began = w.Now() - kFrame;  // the glide took its first step in the tap's frame
        float lowest = p.transform().position().y;
        double reachedX = -1, reachedY = -1;
        for (int f = 0; f < 40; ++f) {
            const Vec3 q = p.transform().position();
            lowest = std::min(lowest, q.y);
            if (reachedX < 0 && q.x == tx) reachedX = w.Now() - began;
            if (reachedY < 0 && q.y == ty) reachedY = w.Now() - began;
            w.Frame();
        }
        EXPECT_NEAR(lowest, ty - PlayerManager::jumpHeight, 1e-4f);
        EXPECT_GE(reachedX, s * 0.12 - 1e-6);
        EXPECT_LT(reachedX, s * 0.12 + kFrame + 1e-6);
        // The settle is chained to the dip, so it starts on the frame after the dip's last one.
        EXPECT_GE(reachedY, s * 0.12 - 1e-6);
        EXPECT_LT(reachedY, s * 0.12 + 2 * kFrame + 1e-6);
        EXPECT_EQ(p.transform().position(), Vec3(tx, ty, 0));
        EXPECT_TRUE(p.gameObject().activeSelf());
        EXPECT_TRUE(p.IsVisibleByCam());
    }
}

TEST(WorldParallax, ASpriteThatGlidesOutOfViewIsReplacedAheadOfTheCharacter) {
    World w;
    w.Frame();
    GameManager& gm = w.gm();
    for (size_t i = 1; i < gm.paralaxSpriteList.size(); ++i) gm.paralaxSpriteList[i]->gameObject().SetActive(false);
    ParallaxSprite& p = *gm.paralaxSpriteList[0];
    const View v = ViewOf(w.camera());
    p.transform().SetLocalScale({1, 1, 0});
    p.transform().SetPosition({v.cx - v.w / 2 - 0.3f, v.cy, 0});  // just inside the left edge
    ASSERT_TRUE(p.IsVisibleByCam());
    const int order = p.rend->sortingOrder;
    const Vec3 was = p.transform().position();

    w.TapLeft();
    w.Land();
    // It left the view, went back to the pool and, being the first free sprite, came straight back
    // as the new one: bigger, at least half a view ahead of the character, up to half a view above.
    ASSERT_EQ(ActiveCount(gm), 1);
    ASSERT_TRUE(p.gameObject().activeSelf());
    EXPECT_EQ(gm.paralaxSpriteList.size(), 10u);
    const float s = p.smoothing();
    EXPECT_GE(s, 1);
    EXPECT_LE(s, 5);
    EXPECT_EQ(p.transform().localScale(), Vec3(s, s, 0));
    const Vec3 q = p.transform().position();
    EXPECT_NE(q, was - Vec3(3, 2, 0));
    const Vec3 player = w.player().transform().position();
    const float ahead = s * 2 * p.rend->bounds().extents.x;
    const View now = ViewOf(w.camera());
    EXPECT_GE(q.x, player.x + now.w / 2 + ahead - 0.05f);
    EXPECT_LE(q.x, player.x + now.w + ahead + 0.05f);
    EXPECT_GE(q.y, player.y - 0.25f);
    EXPECT_LE(q.y, player.y + now.h * 0.5f + 0.25f);
    EXPECT_EQ(p.rend->sortingOrder, order);
    EXPECT_EQ(PlayerManager::OnPlayerJump.SubscriberCount(), 1);
}

TEST(WorldParallax, PoolHandsOutFreeSpritesAndGrowsOnlyWhenAllAreInUse) {
    World w;
    w.Frame();
    GameManager& gm = w.gm();
    const int inUse = ActiveCount(gm);
    ASSERT_LT(inUse, 10);
    ParallaxSprite* free = gm.GetParallaxSprite();
    EXPECT_EQ(free, gm.paralaxSpriteList[static_cast<size_t>(inUse)]);
    EXPECT_EQ(gm.paralaxSpriteList.size(), 10u);

    for (int i = inUse; i < 10; ++i) gm.AddNewParallax();
    EXPECT_EQ(ActiveCount(gm), 10);
    EXPECT_EQ(gm.paralaxSpriteList.size(), 10u);
    gm.AddNewParallax();
    gm.AddNewParallax();
    ASSERT_EQ(gm.paralaxSpriteList.size(), 12u);
    EXPECT_EQ(ActiveCount(gm), 12);
    for (ParallaxSprite* p : gm.paralaxSpriteList) EXPECT_EQ(p->transform().parent(), &gm.transform());
    EXPECT_EQ(PlayerManager::OnPlayerJump.SubscriberCount(), 12);

    // A sprite given back is free again, and the first free one is handed out first.
    gm.paralaxSpriteList[3]->gameObject().SetActive(false);
    EXPECT_EQ(gm.GetParallaxSprite(), gm.paralaxSpriteList[3]);
    EXPECT_EQ(PlayerManager::OnPlayerJump.SubscriberCount(), 11);
}

// A looping layer built on the running scene: parts 4 units wide, a camera at x = 0 whose view
// is 16.875 wide and 30 tall, centred on y = -2.5.
struct LayerCase {
    const char* what;
    bool isLooping;
    bool withRenderers;
    std::vector<float> xs;  // in child order
    int recycled;           // parts moved to the right end within 10 frames
};

TEST(WorldParallax, LoopingLayerRecyclesItsLeftmostPartOnceItIsBehindAndOutOfView) {
    const LayerCase cases[] = {
        {"three parts out of view on the left, in any child order", true, true, {-16, -20, -12}, 3},
        {"first part still visible", true, true, {-5, -1, 3}, 0},
        {"first part out of view but ahead of the camera", true, true, {30, 34, 38}, 0},
        {"not looping", false, true, {-16, -20, -12}, 0},
        {"no part has a renderer", true, false, {-16, -20, -12}, 0},
    };
    for (const LayerCase& k : cases) {
        SCOPED_TRACE(k.what);
        World w;
        w.Frame();
        engine::Camera& c = w.camera();
        engine::GameObject& layer = w.scene().CreateObject("TestLayer");
        std::vector<engine::Transform*> parts;
        for (float x : k.xs) {
            engine::GameObject& part = w.scene().CreateObject("Part", &layer);
            part.transform().SetPosition({x, 5, 1});
            if (k.withRenderers) part.AddComponent<engine::SpriteRenderer>().sprite = engine::MakeSprite("test_part", {4, 2});
            parts.push_back(&part.transform());
        }
        w.scene().CreateObject("Marker", &layer);  // a child without a renderer is never a part
        auto& loop = layer.AddComponent<Parallaxing>();
        loop.isLooping = k.isLooping;
        loop.smoothing = 0;  // no shift: recycling alone
        std::vector<float> before;
        for (auto* t : parts) before.push_back(t->position().x);

        int moved = 0;
        for (int f = 0; f < 10; ++f) {
            w.Frame();
            int now = 0;
            for (size_t i = 0; i < parts.size(); ++i) now += parts[i]->position().x != before[i];
            EXPECT_LE(now - moved, 1) << "at most one part a frame";
            moved = now;
        }
        EXPECT_EQ(moved, k.recycled);
        if (k.recycled == 3) {
            // Left to right again, end to end, standing on the bottom edge of the view.
            const Vec3 cp = c.transform().position();
            ASSERT_EQ(loop.backgroundPart.size(), 3u);
            EXPECT_EQ(loop.backgroundPart[0], parts[1]);  // was at -20: moved first, to -12 + 4
            EXPECT_EQ(loop.backgroundPart[0]->position(), Vec3(-8, cp.y - c.orthographicSize, 1));
            EXPECT_EQ(loop.backgroundPart[1]->position().x, -4);
            EXPECT_EQ(loop.backgroundPart[2]->position().x, 0);
            EXPECT_TRUE(RendererExtensions::IsVisibleFrom(*loop.backgroundPart[0]->gameObject().GetComponent<engine::SpriteRenderer>(), c));
        }
        if (!k.isLooping || !k.withRenderers) {
            EXPECT_TRUE(loop.backgroundPart.empty());
        }
    }
}

TEST(WorldParallax, LoopingLayerShiftsAgainstTheCamerasHorizontalMove) {
    World w;
    w.Frame();
    engine::GameObject& layer = w.scene().CreateObject("TestLayer");
    layer.transform().SetPosition({2, 3, 0});
    auto& loop = layer.AddComponent<Parallaxing>();
    loop.smoothing = 0.3f;
    w.Frame();  // its start: the camera's place is remembered
    engine::Transform& ct = w.camera().transform();
    ct.SetPosition(ct.position() + Vec3(1.5f, 4, 0));
    w.Frame();
    const float t = 0.3f * engine::Time::Main().deltaTime();
    EXPECT_NEAR(layer.transform().position().x, 2 - 100 * 1.5f * t, 1e-5f);
    EXPECT_EQ(layer.transform().position().y, 3);
    w.Frame();  // the camera stood still this frame
    EXPECT_NEAR(layer.transform().position().x, 2 - 100 * 1.5f * t, 1e-5f);
}

// The scene's own layers keep the view covered from side to side, however far the camera goes,
// and when it zooms out far from where it started (the layers have drifted from its centre by then,
// so a wider view opens on their left).
TEST(WorldParallax, SceneLayersKeepTheViewCoveredAsTheCameraClimbsAndZooms) {
    World w;
    w.Frame();
    engine::Camera& c = w.camera();
    std::vector<Parallaxing*> layers;
    w.scene().FindAll(layers);
    ASSERT_GE(layers.size(), 1u);
    auto covered = [&](const std::string& when) {
        const View v = ViewOf(c);
        for (Parallaxing* l : layers) {
            ASSERT_TRUE(l->isLooping);
            ASSERT_GE(l->backgroundPart.size(), 2u);
            const Bounds first = l->backgroundPart.front()->gameObject().GetComponent<engine::SpriteRenderer>()->bounds();
            const Bounds last = l->backgroundPart.back()->gameObject().GetComponent<engine::SpriteRenderer>()->bounds();
            ASSERT_LE(first.min().x, v.cx - v.w / 2) << l->gameObject().name << " " << when;
            ASSERT_GE(last.max().x, v.cx + v.w / 2) << l->gameObject().name << " " << when;
            for (size_t i = 1; i < l->backgroundPart.size(); ++i) {
                const Bounds a = l->backgroundPart[i - 1]->gameObject().GetComponent<engine::SpriteRenderer>()->bounds();
                const Bounds b = l->backgroundPart[i]->gameObject().GetComponent<engine::SpriteRenderer>()->bounds();
                ASSERT_NEAR(a.max().x, b.min().x, 1e-2f) << "parts end to end";
            }
        }
    };
    const float size = c.orthographicSize;
    for (int hop = 0; hop < 240; ++hop) {
        c.transform().SetPosition(c.transform().position() + Vec3(3, 2, 0));
        for (int f = 0; f < 8; ++f) {
            w.Frame();
            covered("hop " + std::to_string(hop));
        }
        // Now and then the view widens as for a game over, over a second, and comes back.
        if (hop % 40 != 39) continue;
        for (int f = 1; f <= 60; ++f) {
            c.orthographicSize = size * (1 + 0.8f * static_cast<float>(f) / 60);
            w.Frame();
            covered("zooming out after hop " + std::to_string(hop));
        }
        c.orthographicSize = size;
    }
}

TEST(WorldParallax, BackdropIsStretchedToExactlyCoverTheView) {
    World w;
    w.Frame();
    engine::Camera& c = w.camera();
    // The scene's backdrop, fitted at the camera's size when the scene opened.
    auto* sky = w.scene().FindFirstActive<ResizeBackgroundSize>();
    ASSERT_NE(sky, nullptr);
    const Bounds b = sky->gameObject().GetComponent<engine::SpriteRenderer>()->bounds();
    EXPECT_NEAR(b.size().x, 2 * 15 * 1080.0f / 1920.0f, 1e-3f);
    EXPECT_NEAR(b.size().y, 30, 1e-3f);
    EXPECT_NEAR(b.center.x, c.transform().position().x, 1e-4f);
    EXPECT_NEAR(b.center.y, c.transform().position().y, 1e-4f);

    // A sprite of any size and scale on a 1080 × 1920 screen with a half-height of 5.
    engine::GameObject& o = w.scene().CreateObject("Fit");
    o.transform().SetLocalScale({7, 7, 7});
    o.AddComponent<engine::SpriteRenderer>().sprite = engine::MakeSprite("fit", {3, 2});
    o.AddComponent<ResizeBackgroundSize>();
    engine::GameObject& bare = w.scene().CreateObject("Bare");
    bare.transform().SetLocalScale({2, 2, 2});
    bare.AddComponent<ResizeBackgroundSize>();
    const float size = c.orthographicSize;
    c.orthographicSize = 5;
    w.Frame();
    c.orthographicSize = size;
    const Bounds f = o.GetComponent<engine::SpriteRenderer>()->bounds();
    EXPECT_NEAR(f.size().x, 5.625f, 1e-5f);
    EXPECT_NEAR(f.size().y, 10, 1e-5f);
    EXPECT_EQ(o.transform().localScale().z, 1);
    EXPECT_EQ(bare.transform().localScale(), Vec3(2, 2, 2));  // no sprite: left alone
}

// The view volume of the scene's camera at (0, -2.5, -10): 8.4375 to each side, 15 up and down,
// depth from 0.3 to 1000 in front of it.
TEST(WorldParallax, VisibilityTestUsesTheSixPlanesOfTheView) {
    struct Case {
        const char* what;
        Bounds b;
        float turn;  // the camera's z rotation in degrees
        bool visible;
    };
    const Case cases[] = {
        {"inside", {{0, 0, 0}, {1, 1, 0}}, 0, true},
        {"crossing the left edge", {{-8.6f, 0, 0}, {0.5f, 0.5f, 0}}, 0, true},
        {"touching the right edge", {{8.9375f, 0, 0}, {0.5f, 0.5f, 0}}, 0, true},
        {"just past the right edge", {{8.95f, 0, 0}, {0.5f, 0.5f, 0}}, 0, false},
        {"above the top", {{0, 13.1f, 0}, {1, 0.5f, 0}}, 0, false},
        {"below the bottom", {{0, -18.1f, 0}, {1, 0.5f, 0}}, 0, false},
        {"behind the camera", {{0, 0, -20}, {1, 1, 0}}, 0, false},
        {"beyond the far plane", {{0, 0, 995}, {1, 1, 0}}, 0, false},
        {"wider than the view", {{0, 0, 0}, {100, 100, 0}}, 0, true},
        {"to the side of an upright view", {{12, -2.5f, 0}, {0.5f, 0.5f, 0}}, 0, false},
        {"to the side of a view turned a quarter", {{12, -2.5f, 0}, {0.5f, 0.5f, 0}}, 90, true},
    };
    World w;
    w.Frame();
    engine::Camera& c = w.camera();
    for (const Case& k : cases) {
        c.transform().SetEulerAngles({0, 0, k.turn});
        EXPECT_EQ(RendererExtensions::IsVisibleFrom(k.b, c), k.visible) << k.what;
    }
}

}  // namespace
}  // namespace hop::worldtest
