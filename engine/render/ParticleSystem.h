#pragma once
// Short-lived sprites for puffs and bursts. The particles are a fixed pool of child objects made
// when the system first wakes up, each with a sprite renderer, so they are drawn exactly as
// sprites are and no frame allocates. A dead particle is transparent (renderers skip it).
//
// Particles draw from their own generator, seeded from the run's seed: a run with the same seed
// shows the same particles, and the game's own random draws are never touched.
#include <cstdint>
#include <vector>

#include "engine/base/Math.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Component.h"

namespace engine {

class SpriteRenderer;
class Transform;

class ParticleSystem : public Component {
    HS_COMPONENT(ParticleSystem)
public:
    // What one Emit sends out: `count` particles from `position` (world), each in a direction
    // between the two angles (degrees, 0 is +x, counter-clockwise) at a speed between the two,
    // pulled by `gravity` (units/s², down), living `lifetime` seconds while growing or shrinking
    // from `startSize` to `endSize` and fading out over the second half of its life.
    struct Burst {
        Vec3 position;
        int count = 8;
        float angleMin = 0, angleMax = 360;
        float speedMin = 1, speedMax = 3;
        float gravity = 0;
        float lifetime = 0.5f;
        float startSize = 0.3f, endSize = 0.1f;
        // The particles' colours are picked between these two.
        Color colorA = Color::White(), colorB = Color::White();
        // Extra random offset of each start, in units.
        float spread = 0;
    };

    SpriteRef sprite;
    int sortingOrder = 0;
    int capacity = 64;
    // Mixed with the run's seed: two systems of one scene draw different sequences.
    uint64_t salt = 0;

    // Sends out a burst; when the pool is full, the oldest particles are taken over.
    void Emit(const Burst& burst);
    int aliveCount() const;

    void Awake() override;
    void Update() override;

    ParticleSystem() = default;
    ParticleSystem(const ParticleSystem& o)
        : Component(o), sprite(o.sprite), sortingOrder(o.sortingOrder), capacity(o.capacity), salt(o.salt) {}

private:
    struct Particle {
        Vec3 position, velocity;
        float age = 0, lifetime = 0, startSize = 0, endSize = 0, gravity = 0;
        Color color;
        Transform* transform = nullptr;
        SpriteRenderer* renderer = nullptr;
    };
    float Next01();
    void Place(Particle& p);

    std::vector<Particle> pool_;
    int next_ = 0;
    uint64_t state_ = 0;
};

}  // namespace engine
