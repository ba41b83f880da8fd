#pragma once
// Camera shake: a routine that offsets a transform by a random point of decaying size, one step a
// frame. Its state is class-wide, so one shake runs at a time.
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Routine.h"
#include "platform/Transform.h"

namespace hop {

class CameraShake : public engine::Component {
    HS_COMPONENT(CameraShake)
public:
    static engine::Routine Shake(engine::Transform& t, float i);
    static engine::Routine Shake(engine::Transform& t) { return Shake(t, 0.3f); }

private:
    static engine::Vec3 originPosition;
    static engine::Quat originRotation;
    static float shakeDecay;
    static float shakeIntensity;
};

}  // namespace hop
