#pragma once
// Ease curves: map the linear progress of a tween, 0 at its start and 1 at its end, to the
// fraction of the way from the start value to the end value. The back curves overshoot (or pull
// back first) by an amount that each tween may set.
namespace engine {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InBack, OutBack, InOutBack };

// What a tween uses when it is given no ease.
inline constexpr Ease kDefaultEase = Ease::OutQuad;
// Overshoot of the back curves when none is given (about 10% past the end for out-back).
inline constexpr float kDefaultOvershoot = 1.70158f;

// The eased fraction at progress t (t is not clamped; 0 and 1 map to exactly 0 and 1).
float EaseValue(Ease ease, float t, float overshoot = kDefaultOvershoot);

}  // namespace engine
