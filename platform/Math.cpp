/*
 * Angle and quaternion arithmetic that takes and returns degrees and uses radians only inside.
 * Euler builds a rotation from three AngleAxis turns and EulerAngles takes it apart in the same Y
 * * X * Z order, so the two must change together.
 */
#include "platform/Math.h"

namespace engine {

float WrapDegrees(float d) {
    // fmod keeps the sign of its input: 725 gives 5, while -30 stays -30 and becomes 330 below.
    float r = std::fmod(d, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    // Values a hair below zero round to 360 after the addition.
    if (r >= 360.0f - 1e-4f) r = 0;
    return r;
}

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
    float len = axis.Length();
    // An axis of length zero has no direction; returning here avoids dividing by zero.
    if (len == 0) return {};
    float h = degrees * kDeg2Rad * 0.5f, s = std::sin(h) / len;
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(h)};
}

Quat Quat::Euler(Vec3 d) {
    // The rightmost factor acts first: roll about Z, then X, then Y.
    return AngleAxis(d.y, {0, 1, 0}) * AngleAxis(d.x, {1, 0, 0}) * AngleAxis(d.z, {0, 0, 1});
}

Quat Quat::operator*(Quat o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Quat Quat::Normalized() const {
    float n = std::sqrt(x * x + y * y + z * z + w * w);
    if (n == 0) return {};
    return {x / n, y / n, z / n, w / n};
}

Vec3 Quat::Rotate(Vec3 v) const {
    // v' = q v q*, expanded.
    Vec3 u{x, y, z};
    auto cross = [](Vec3 a, Vec3 b) { return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; };
    Vec3 t = cross(u, v) * 2.0f;
    return v + t * w + cross(u, t);
}

Vec3 Quat::EulerAngles() const {
    Quat q = Normalized();
    // Matrix elements of R = Ry * Rx * Rz that the decomposition needs.
    float m02 = 2 * (q.x * q.z + q.w * q.y);
    float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    float m12 = 2 * (q.y * q.z - q.w * q.x);
    float m10 = 2 * (q.x * q.y + q.w * q.z);
    float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    float m20 = 2 * (q.x * q.z - q.w * q.y);
    float sx = -m12;
    // Rounding can push the sine just past 1, where asin would return NaN.
    sx = sx > 1 ? 1 : (sx < -1 ? -1 : sx);
    float ex = std::asin(sx), ey, ez;
    // Near 90 degrees up or down, the Y and Z turns share one axis and the elements used below
    // approach zero. Roll is fixed at 0 and Y takes the whole turn.
    if (std::fabs(sx) > 0.99999f) {
        ez = 0;
        ey = std::atan2(-m20, m00);
    } else {
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    }
    return {WrapDegrees(ex * kRad2Deg), WrapDegrees(ey * kRad2Deg), WrapDegrees(ez * kRad2Deg)};
}

}  // namespace engine
