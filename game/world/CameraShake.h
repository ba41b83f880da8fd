#pragma once
// Camera shake: a routine that offsets a transform by a random point of decaying size, one step a
// frame. Its state is class-wide, so one shake runs at a time.
#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Transform.h"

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
