#include "engine/base/Math.h"

namespace engine {

float WrapDegrees(float d) {
    float r = std::fmod(d, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    // Values a hair below zero round to 360 after the addition.
    if (r >= 360.0f - 1e-4f) r = 0;
    return r;
}

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
    float len = axis.Length();
    if (len == 0) return {};
    float h = degrees * kDeg2Rad * 0.5f, s = Sin(h) / len;
    return {axis.x * s, axis.y * s, axis.z * s, Cos(h)};
}

Quat Quat::Euler(Vec3 d) {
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

// v' = q v q*, expanded.
Vec3 Quat::RotateExpanded(Vec3 v) const {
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
    sx = sx > 1 ? 1 : (sx < -1 ? -1 : sx);
    float ex = Asin(sx), ey, ez;
    if (std::fabs(sx) > 0.99999f) {
        ez = 0;
        ey = Atan2(-m20, m00);
    } else {
        ey = Atan2(m02, m22);
        ez = Atan2(m10, m11);
    }
    return {WrapDegrees(ex * kRad2Deg), WrapDegrees(ey * kRad2Deg), WrapDegrees(ez * kRad2Deg)};
}

// ---- Deterministic transcendental functions -------------------------------------------------
// Computed in double from short series on small reduced ranges, then rounded once to float.
namespace {

constexpr double kPiD = 3.14159265358979323846;
constexpr double kLn2 = 0.69314718055994530942;
// pi/2 and ln 2 split so that k times the high part is exact for the k a float argument gives
// (Cody and Waite's reduction).
constexpr double kPio2Hi = 1.57079632673412561417e+00, kPio2Lo = 6.07710050650619224932e-11;
constexpr double kLn2Hi = 6.93147180369123816490e-01, kLn2Lo = 1.90821492927058770002e-10;

// 1 / n! for n = 0..16.
constexpr double kInvFact[17] = {1.0, 1.0, 1.0 / 2, 1.0 / 6, 1.0 / 24, 1.0 / 120, 1.0 / 720, 1.0 / 5040, 1.0 / 40320,
                                 1.0 / 362880, 1.0 / 3628800, 1.0 / 39916800, 1.0 / 479001600, 1.0 / 6227020800.0,
                                 1.0 / 87178291200.0, 1.0 / 1307674368000.0, 1.0 / 20922789888000.0};

// The nearest integer, ties away from zero, with basic operations only.
double Nearest(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// sin and cos of r in [-pi/4, pi/4] by their series up to the 15th and 16th powers (error < 1e-16).
double SinKernel(double r) {
    const double z = r * r;
    double p = 0;
    for (int n = 15; n >= 3; n -= 2) p = (n % 4 == 3 ? -kInvFact[n] : kInvFact[n]) + z * p;
    return r + r * z * p;
}
double CosKernel(double r) {
    const double z = r * r;
    double p = 0;
    for (int n = 16; n >= 2; n -= 2) p = (n % 4 == 2 ? -kInvFact[n] : kInvFact[n]) + z * p;
    return 1.0 + z * p;
}

double SinCos(float x, bool cosine) {
    if (!std::isfinite(x)) return std::nan("");
    if (x == 0) return cosine ? 1.0 : x;  // keeps the sign of zero
    const double q = Nearest(static_cast<double>(x) * (2.0 / kPiD));
    const double r = (static_cast<double>(x) - q * kPio2Hi) - q * kPio2Lo;
    const double quarter = q - 4.0 * std::floor(q / 4.0);  // q mod 4, exact
    switch (static_cast<int>(quarter) + (cosine ? 1 : 0)) {
        case 0: return SinKernel(r);
        case 1: return CosKernel(r);
        case 2: return -SinKernel(r);
        case 3: return -CosKernel(r);
        default: return SinKernel(r);  // 4: the cosine in the fourth quarter
    }
}

// atan of t in [0, 1]: two half-angle steps bring t under tan(pi/16), then its series.
double AtanUnit(double t) {
    for (int i = 0; i < 2; ++i) t = t / (1.0 + std::sqrt(1.0 + t * t));
    const double z = t * t;
    double p = 0;
    for (int n = 23; n >= 3; n -= 2) p = (n % 4 == 3 ? -1.0 : 1.0) / n + z * p;
    return 4.0 * (t + t * z * p);
}

// e^x: x = k ln2 + r with |r| <= ln2 / 2, the series of e^r to the 13th power, scaled by 2^k.
double ExpDouble(double x) {
    if (x > 709.0) return HUGE_VAL;
    if (x < -745.0) return 0.0;
    const double k = Nearest(x / kLn2);
    const double r = (x - k * kLn2Hi) - k * kLn2Lo;
    double p = 0;
    for (int n = 13; n >= 1; --n) p = kInvFact[n] + r * p;
    return std::ldexp(1.0 + r * p, static_cast<int>(k));
}

}  // namespace

float Sin(float x) { return static_cast<float>(SinCos(x, false)); }
float Cos(float x) { return static_cast<float>(SinCos(x, true)); }

float Atan2(float y, float x) {
    if (std::isnan(x) || std::isnan(y)) return std::nanf("");
    const double ay = std::fabs(static_cast<double>(y)), ax = std::fabs(static_cast<double>(x));
    double a;
    if (std::isinf(ax) && std::isinf(ay)) a = kPiD / 4;
    else if (std::isinf(ay)) a = kPiD / 2;
    else if (std::isinf(ax) || (ay == 0 && ax == 0)) a = 0;
    else if (ay <= ax) a = AtanUnit(ay / ax);
    else a = kPiD / 2 - AtanUnit(ax / ay);
    if (std::signbit(x)) a = kPiD - a;
    return static_cast<float>(std::signbit(y) ? -a : a);
}

float Asin(float x) {
    if (!(std::fabs(x) <= 1.0f)) return std::nanf("");
    const double s = std::fabs(static_cast<double>(x));
    const double c = std::sqrt((1.0 - s) * (1.0 + s));  // the cosine of the same angle
    const double a = s <= c ? AtanUnit(s / c) : kPiD / 2 - AtanUnit(c / s);
    return static_cast<float>(std::signbit(x) ? -a : a);
}

float Exp(float x) { return std::isnan(x) ? x : static_cast<float>(ExpDouble(x)); }

float Exp2(float x) { return std::isnan(x) ? x : static_cast<float>(ExpDouble(static_cast<double>(x) * kLn2)); }

float Log2(float x) {
    if (std::isnan(x) || x < 0) return std::nanf("");
    if (x == 0) return -HUGE_VALF;
    if (std::isinf(x)) return x;
    int e = 0;
    double m = std::frexp(static_cast<double>(x), &e);  // x = m 2^e, m in [0.5, 1), exact
    if (m < 0.70710678118654752440) {
        m *= 2;
        --e;
    }
    // ln m = 2 atanh(s) with s = (m - 1) / (m + 1), |s| < 0.172.
    const double s = (m - 1) / (m + 1), z = s * s;
    double p = 0;
    for (int n = 23; n >= 3; n -= 2) p = 1.0 / n + z * p;
    return static_cast<float>(e + 2.0 * (s + s * z * p) / kLn2);
}

float Tanh(float x) {
    if (std::isnan(x)) return x;
    const double d = x, a = std::fabs(d);
    if (a > 20) return std::signbit(d) ? -1.0f : 1.0f;
    if (a < 0.125) {
        // The series: no cancellation near zero.
        const double z = d * d;
        return static_cast<float>(d * (1 + z * (-1.0 / 3 + z * (2.0 / 15 + z * (-17.0 / 315 + z * (62.0 / 2835 + z * (-1382.0 / 155925)))))));
    }
    const double e = ExpDouble(2 * a), t = (e - 1) / (e + 1);
    return static_cast<float>(std::signbit(d) ? -t : t);
}

}  // namespace engine
