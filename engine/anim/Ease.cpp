#include "engine/anim/Ease.h"

namespace engine {

float EaseValue(Ease ease, float t, float s) {
    // The ends are pinned so that a tween lands exactly where it started or ended whatever the
    // rounding of the polynomials below.
    if (t == 0) return 0;
    if (t == 1) return 1;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return t * (2 - t);
        case Ease::InOutQuad: {
            if (t < 0.5f) return 2 * t * t;
            const float u = 1 - t;
            return 1 - 2 * u * u;
        }
        case Ease::InBack: return t * t * ((s + 1) * t - s);
        case Ease::OutBack: {
            const float u = t - 1;
            return u * u * ((s + 1) * u + s) + 1;
        }
        case Ease::InOutBack: {
            // The usual scaling keeps the in-out curve's overshoot comparable to the one-sided ones.
            const float k = s * 1.525f;
            const float u = 2 * t;
            if (u < 1) return 0.5f * (u * u * ((k + 1) * u - k));
            const float v = u - 2;
            return 0.5f * (v * v * ((k + 1) * v + k) + 2);
        }
    }
    return t;
}

}  // namespace engine
