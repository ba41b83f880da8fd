/*
 * Runs short-lived sprites from a ring of child objects. Awake must come first: it seeds the
 * generator and builds the pool that Emit fills and Update moves, both going through Place, which
 * writes a particle's state to its transform and renderer. The renderer's alpha doubles as the
 * alive flag, so a particle at zero alpha is left alone until Emit reuses its slot.
 */
#include "engine/render/ParticleSystem.h"

#include <cmath>
#include <string>

#include "engine/base/Random.h"
#include "engine/base/Time.h"
#include "engine/render/Renderers.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace engine {

void ParticleSystem::Awake() {
    // SplitMix64 of the run's seed and the salt: well spread even for seeds 1, 2, 3 ...
    uint64_t z = Random::seed() + 0x9E3779B97F4A7C15ULL * (salt + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    state_ = z ^ (z >> 31);
    // A second Awake restarts the random sequence but keeps the existing children.
    if (!pool_.empty()) return;
    pool_.resize(static_cast<size_t>(capacity > 0 ? capacity : 0));
    for (Particle& p : pool_) {
        GameObject& o = scene().CreateObject("Particle", &gameObject());
        auto& r = o.AddComponent<SpriteRenderer>();
        r.sprite = sprite;
        r.sortingOrder = sortingOrder;
        r.color = {1, 1, 1, 0};
        p.transform = &o.transform();
        p.renderer = &r;
    }
}

float ParticleSystem::Next01() {
    // xorshift64*: the particles' own sequence.
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    // The top 24 bits over 2^24 fit a float exactly, so the result stays below 1.
    return static_cast<float>((state_ * 0x2545F4914F6CDD1DULL) >> 40) / static_cast<float>(1 << 24);
}

void ParticleSystem::Emit(const Burst& b) {
    if (pool_.empty()) return;
    for (int i = 0; i < b.count; ++i) {
        Particle& p = pool_[static_cast<size_t>(next_)];
        // The ring reuses slots in emission order, living or not: with 64 slots, a burst of 70
        // overwrites its own first 6.
        next_ = (next_ + 1) % static_cast<int>(pool_.size());
        const float angle = (b.angleMin + (b.angleMax - b.angleMin) * Next01()) * kDeg2Rad;
        const float speed = b.speedMin + (b.speedMax - b.speedMin) * Next01();
        const float ox = (Next01() * 2 - 1) * b.spread, oy = (Next01() * 2 - 1) * b.spread;
        const float mix = Next01();
        p.position = b.position + Vec3{ox, oy, 0};
        p.velocity = {Cos(angle) * speed, Sin(angle) * speed, 0};
        p.age = 0;
        // A lifetime of 0.5 varies from 0.375 to 0.625 seconds; zero or less becomes 0.01 without
        // using a random draw.
        p.lifetime = b.lifetime > 0 ? b.lifetime * (0.75f + 0.5f * Next01()) : 0.01f;
        p.startSize = b.startSize;
        p.endSize = b.endSize;
        p.gravity = b.gravity;
        p.color = {b.colorA.r + (b.colorB.r - b.colorA.r) * mix, b.colorA.g + (b.colorB.g - b.colorA.g) * mix,
                   b.colorA.b + (b.colorB.b - b.colorA.b) * mix, b.colorA.a + (b.colorB.a - b.colorA.a) * mix};
        Place(p);
    }
}

void ParticleSystem::Place(Particle& p) {
    const float k = p.lifetime > 0 ? Clamp01(p.age / p.lifetime) : 1.0f;
    const float size = p.startSize + (p.endSize - p.startSize) * k;
    p.transform->SetPosition(p.position);
    p.transform->SetLocalScale({size, size, 1});
    // Fades from the stored colour, as fading the renderer's own would compound each frame; at
    // three quarters of its life the alpha is halved.
    Color c = p.color;
    // Full until half its life, then fading to nothing.
    c.a *= k < 0.5f ? 1.0f : 1.0f - (k - 0.5f) * 2.0f;
    p.renderer->color = c;
}

void ParticleSystem::Update() {
    const float dt = Time::Main().deltaTime();
    for (Particle& p : pool_) {
        if (p.renderer->color.a <= 0 || p.age >= p.lifetime) continue;
        p.age += dt;
        if (p.age >= p.lifetime) {
            p.renderer->color.a = 0;
            continue;
        }
        // Velocity changes before position, so the new speed already counts in this step.
        p.velocity.y -= p.gravity * dt;
        p.position = p.position + p.velocity * dt;
        Place(p);
    }
}

int ParticleSystem::aliveCount() const {
    int n = 0;
    for (const Particle& p : pool_) n += p.renderer && p.renderer->color.a > 0 && p.age < p.lifetime ? 1 : 0;
    return n;
}

}  // namespace engine
