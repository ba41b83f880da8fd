// The particle system: bursts that move, fade and die in their own pooled sprites, drawn from a
// generator of their own that follows the run's seed and leaves the game's draws alone.
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/FixedStepClock.h"
#include "engine/base/Random.h"
#include "engine/loop/GameLoop.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderers.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/state/EngineState.h"

using namespace engine;

namespace {

struct Particles {
    explicit Particles(uint64_t seed) : state(seed) {
        scene.Load([this](Scene& s) {
            system = &s.CreateObject("Burst").AddComponent<ParticleSystem>();
            system->sprite = MakeSprite("circle");
            system->capacity = 8;
            system->sortingOrder = 3;
        });
    }
    // The particles' positions, their renderers' alphas and orders, in pool order.
    std::vector<float> Snapshot() {
        std::vector<float> v;
        for (Transform* t : system->transform().children()) {
            auto* r = t->gameObject().GetComponent<SpriteRenderer>();
            v.insert(v.end(), {t->position().x, t->position().y, r->color.a, static_cast<float>(r->sortingOrder)});
        }
        return v;
    }
    EngineStateScope state;
    Scene scene;
    ParticleSystem* system = nullptr;
    engine::FixedStepClock clock{1.0 / 60};
    GameLoop loop{scene, clock};
};

ParticleSystem::Burst Spray(int count) {
    ParticleSystem::Burst b;
    b.position = {2, 3, 0};
    b.count = count;
    b.speedMin = 1;
    b.speedMax = 4;
    b.gravity = 5;
    b.lifetime = 0.5f;
    return b;
}

}  // namespace

TEST(ParticleTest, ABurstMovesFadesAndDiesInItsPool) {
    Particles p(3);
    ASSERT_EQ(p.system->transform().childCount(), 8) << "the pool is made when the system wakes";
    EXPECT_EQ(p.system->aliveCount(), 0);
    p.system->Emit(Spray(5));
    EXPECT_EQ(p.system->aliveCount(), 5);
    const std::vector<float> start = p.Snapshot();
    for (int i = 0; i < 10; ++i) p.loop.Frame();
    const std::vector<float> moved = p.Snapshot();
    int movedCount = 0;
    for (size_t i = 0; i < 5; ++i) movedCount += moved[i * 4] != start[i * 4] || moved[i * 4 + 1] != start[i * 4 + 1] ? 1 : 0;
    EXPECT_EQ(movedCount, 5);
    EXPECT_EQ(moved[5 * 4 + 2], 0) << "an unused particle stays transparent";
    EXPECT_EQ(moved[3], 3) << "drawn at the system's order, as a sprite";
    // Lifetimes are 0.75 to 1.25 of the burst's: all gone after 0.7 s.
    for (int i = 0; i < 32; ++i) p.loop.Frame();
    EXPECT_EQ(p.system->aliveCount(), 0);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(p.Snapshot()[i * 4 + 2], 0) << i;
    // A burst bigger than the pool takes the oldest particles over.
    p.system->Emit(Spray(5));
    p.system->Emit(Spray(6));
    EXPECT_EQ(p.system->aliveCount(), 8);
}

TEST(ParticleTest, TheRunsSeedDecidesTheParticlesAndTheGamesDrawsAreUntouched) {
    auto run = [](uint64_t seed, std::vector<uint32_t>* gameDraws) {
        Particles p(seed);
        p.system->Emit(Spray(8));
        for (int i = 0; i < 12; ++i) p.loop.Frame();
        if (gameDraws)
            for (int i = 0; i < 4; ++i) gameDraws->push_back(Random::NextU32());
        return p.Snapshot();
    };
    std::vector<uint32_t> withParticles, without;
    EXPECT_EQ(run(7, &withParticles), run(7, nullptr));
    EXPECT_NE(run(7, nullptr), run(8, nullptr));
    {
        EngineStateScope state(7);
        for (int i = 0; i < 4; ++i) without.push_back(Random::NextU32());
    }
    EXPECT_EQ(withParticles, without) << "the particles drew from the game's generator";
}
