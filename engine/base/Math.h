#pragma once
// Small value types of the 2D world: vectors, a rotation quaternion and a colour.
// Angles are degrees wherever the game sees them; Euler angles follow the Z, then X, then Y order.
#include <cmath>
#include <cstdint>
#include <cstring>

namespace engine {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    constexpr bool operator==(const Vec2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }  // sqrt is exactly rounded everywhere
    static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr bool operator==(const Vec3&) const = default;
    constexpr Vec2 xy() const { return {x, y}; }
    // Component-wise product and quotient (scales).
    constexpr Vec3 Scaled(Vec3 o) const { return {x * o.x, y * o.y, z * o.z}; }
    Vec3 Divided(Vec3 o) const {
        auto d = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
        return {d(x, o.x), d(y, o.y), d(z, o.z)};
    }
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    static constexpr Vec3 One() { return {1, 1, 1}; }
};

// The bits of a float (what std::bit_cast gives; not every standard library here has it).
inline uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Every component finite and none of them -0: what a turn by no angle (and a scale by exactly one)
// leaves exactly as it is. Tested on the bits, so it costs a few integer operations.
inline bool PassesUnchanged(Vec3 v) {
    constexpr uint32_t kExponent = 0x7f800000u, kMinusZero = 0x80000000u;
    const auto kept = [](uint32_t b) -> unsigned { return (b != kMinusZero) & ((b & kExponent) != kExponent); };
    return (kept(FloatBits(v.x)) & kept(FloatBits(v.y)) & kept(FloatBits(v.z))) != 0;
}

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static Quat AngleAxis(float degrees, Vec3 axis);
    // Rotation by z, then x, then y degrees.
    static Quat Euler(Vec3 degrees);
    static Quat Euler(float x, float y, float z) { return Euler(Vec3{x, y, z}); }
    // The Euler angles of this rotation, each in [0, 360).
    Vec3 EulerAngles() const;
    Quat operator*(Quat o) const;
    // v turned by this rotation. No turn (x, y and z zero: the common case) leaves v as it is,
    // inline: the expansion would add only zeros, which keeps finite non-zero components and +0
    // exactly. -0 (which a zero sum may flip) and non-finite values take the expansion, so the
    // result is the same to the bit either way.
    Vec3 Rotate(Vec3 v) const { return LeavesAsIs(v) ? v : RotateExpanded(v); }
    Quat Inverse() const { return {-x, -y, -z, w}; }
    Quat Normalized() const;
    bool operator==(const Quat&) const = default;

    // x, y and z zero, w finite (tested on the bits).
    bool NoTurn() const {
        return ((FloatBits(x) | FloatBits(y) | FloatBits(z)) << 1) == 0 && (FloatBits(w) & 0x7f800000u) != 0x7f800000u;
    }

private:
    bool LeavesAsIs(Vec3 v) const { return NoTurn() && PassesUnchanged(v); }
    Vec3 RotateExpanded(Vec3 v) const;
};

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static Color Lerp(Color a, Color b, float t) {
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }
    // From 0xRRGGBB.
    static constexpr Color Hex(unsigned rgb, float alpha = 1) {
        return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha};
    }
};

inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) { return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)}; }
inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// Wraps an angle in degrees into [0, 360).
float WrapDegrees(float degrees);

// The engine's own transcendental functions. The C libraries of the native and the web builds
// round these differently (by a unit in the last place), which would let a run's state drift
// apart; these use only IEEE basic operations (exactly rounded everywhere), so every build gets
// the same bits. Each is within one unit in the last place of the true value for arguments a game
// uses (Sin and Cos up to |x| = 1e5 radians; beyond that they stay deterministic but lose accuracy).
float Sin(float radians);
float Cos(float radians);
float Atan2(float y, float x);
float Asin(float x);
float Exp(float x);
float Exp2(float x);
float Log2(float x);
float Tanh(float x);

// An axis-aligned rectangle: (x, y) is its bottom-left corner.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
    constexpr Vec2 min() const { return {x, y}; }
    constexpr Vec2 max() const { return {x + width, y + height}; }
    constexpr Vec2 size() const { return {width, height}; }
    constexpr Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Half-open on the top and right edges, so two touching rectangles never both contain a point.
    constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    constexpr bool operator==(const Rect&) const = default;
};

}  // namespace engine
