#include "game/world/CameraShake.h"

#include "engine/base/Random.h"

namespace hop {

engine::Vec3 CameraShake::originPosition;
engine::Quat CameraShake::originRotation;
float CameraShake::shakeDecay = 0.002f;
float CameraShake::shakeIntensity = 0;

engine::Routine CameraShake::Shake(engine::Transform& t, float i) {
    // The transform may die with a scene reload while the routine waits.
    engine::Ref<engine::Transform> target(&t);
    originPosition = t.position();
    originRotation = t.rotation();
    shakeIntensity = i;
    while (shakeIntensity > 0 && target) {
        target->SetPosition(originPosition + engine::Random::insideUnitSphere() * shakeIntensity);
        float r1 = engine::Random::Range(-shakeIntensity, shakeIntensity);
        float r2 = engine::Random::Range(-shakeIntensity, shakeIntensity);
        float r3 = engine::Random::Range(-shakeIntensity, shakeIntensity);
        float r4 = engine::Random::Range(-shakeIntensity, shakeIntensity);
        // The offset quaternion is normalised when set: the transform keeps unit rotations.
        target->SetRotation({originRotation.x + r1 * 0.2f, originRotation.y + r2 * 0.2f, originRotation.z + r3 * 0.2f,
                             originRotation.w + r4 * 0.2f});
        shakeIntensity -= shakeDecay;
        co_await engine::WaitForFrame{};
    }
}

}  // namespace hop
