// The engine's own transcendental functions: within a unit in the last place of the true value
// (the C library's double result rounded to float) over the ranges the game uses, and the special
// values the C library gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>

#include "engine/base/Math.h"

namespace {

// Maps a float to an integer that rises with its value, so that neighbouring floats differ by 1.
// Positive bit patterns already sort that way, but negative ones grow with magnitude, so they are
// taken from INT32_MIN. -0.0f has the bits of INT32_MIN and gives 0, the same as +0.0f, and the
// smallest negative denormal gives -1.
int32_t Ordered(float f) {
    int32_t i;
    // Copying the bytes reads the bits without breaking the aliasing rules, as a pointer cast
    // would.
    std::memcpy(&i, &f, sizeof i);
    return i < 0 ? std::numeric_limits<int32_t>::min() - i : i;
}
// Distance in units in the last place between two floats.
int64_t Ulps(float a, float b) { return std::llabs(static_cast<int64_t>(Ordered(a)) - Ordered(b)); }

// One function, its double reference and the span to sample. std::function lets plain functions
// share the table with lambdas that pin one argument of Atan2.
struct Sweep {
    const char* name;
    std::function<float(float)> mine;
    std::function<double(double)> truth;
    float from, to;
};

}  // namespace

// The narrow rows repeat a function where its result nears zero and a unit in the last place is
// tiny. The wide Sin sweep moves in steps of 0.4 (80000 / 200000) and would put almost no points
// there.
TEST(MathTest, EachFunctionIsWithinOneUlpOverItsRange) {
    const Sweep sweeps[] = {
        {"Sin", engine::Sin, [](double x) { return std::sin(x); }, -40000, 40000},
        {"Sin small", engine::Sin, [](double x) { return std::sin(x); }, -1e-3f, 1e-3f},
        {"Cos", engine::Cos, [](double x) { return std::cos(x); }, -40000, 40000},
        {"Cos near its zero", engine::Cos, [](double x) { return std::cos(x); }, 1.5f, 1.6f},
        {"Asin", engine::Asin, [](double x) { return std::asin(x); }, -1, 1},
        {"Atan2 (y, 1)", [](float y) { return engine::Atan2(y, 1); }, [](double y) { return std::atan2(y, 1.0); }, -50, 50},
        {"Atan2 (1, x)", [](float x) { return engine::Atan2(1, x); }, [](double x) { return std::atan2(1.0, x); }, -50, 50},
        {"Atan2 (-0.3, x)", [](float x) { return engine::Atan2(-0.3f, x); }, [](double x) { return std::atan2(-0.3, x); }, -5, 5},
        {"Exp", engine::Exp, [](double x) { return std::exp(x); }, -80, 80},
        {"Exp2", engine::Exp2, [](double x) { return std::exp2(x); }, -100, 100},
        {"Log2", engine::Log2, [](double x) { return std::log2(x); }, 1e-6f, 1e6f},
        {"Log2 near 1", engine::Log2, [](double x) { return std::log2(x); }, 0.9f, 1.1f},
        {"Tanh", engine::Tanh, [](double x) { return std::tanh(x); }, -12, 12},
        {"Tanh small", engine::Tanh, [](double x) { return std::tanh(x); }, -0.2f, 0.2f},
    };
    // An odd count samples the middle as well: from -40000 to 40000, i = 100000 gives x = 0.
    constexpr int kSteps = 200001;
    for (const Sweep& s : sweeps) {
        int64_t worst = 0;
        float worstAt = 0;
        for (int i = 0; i < kSteps; ++i) {
            // i stays below 2^24, so its conversion to float is exact.
            const float x = s.from + (s.to - s.from) * static_cast<float>(i) / (kSteps - 1);
            // The reference gets the very float x widened to double, so rounding of the argument
            // does not count as an error of the function.
            const int64_t u = Ulps(s.mine(x), static_cast<float>(s.truth(x)));
            // Only a strictly larger distance replaces the old one, so worstAt is the first point
            // with the worst error.
            if (u > worst) worst = u, worstAt = x;
        }
        // Checked once per sweep, so a bad function gives one message with its worst point, and
        // the remaining sweeps still run.
        EXPECT_LE(worst, 1) << s.name << " at " << worstAt;
    }
}

// The calls run while the table is built. Results that should be NaN have a loop of their own,
// since NaN compares unequal even to itself.
TEST(MathTest, SpecialValuesMatchTheCLibrary) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    struct Case {
        const char* name;
        float got, want;
    } cases[] = {
        {"Sin(-0)", engine::Sin(-0.0f), -0.0f},
        {"Cos(0)", engine::Cos(0), 1},
        {"Atan2(+0, +0)", engine::Atan2(0.0f, 0.0f), 0.0f},
        {"Atan2(-0, +0)", engine::Atan2(-0.0f, 0.0f), -0.0f},
        {"Atan2(+0, -0)", engine::Atan2(0.0f, -0.0f), std::atan2(0.0f, -0.0f)},
        {"Atan2(-0, -1)", engine::Atan2(-0.0f, -1.0f), std::atan2(-0.0f, -1.0f)},
        {"Atan2(1, 0)", engine::Atan2(1, 0), std::atan2(1.0f, 0.0f)},
        {"Atan2(inf, -inf)", engine::Atan2(inf, -inf), std::atan2(inf, -inf)},
        {"Atan2(-1, inf)", engine::Atan2(-1, inf), -0.0f},
        {"Asin(1)", engine::Asin(1), std::asin(1.0f)},
        {"Asin(-1)", engine::Asin(-1), std::asin(-1.0f)},
        {"Exp(0)", engine::Exp(0), 1},
        {"Exp(-200)", engine::Exp(-200), 0},
        {"Exp(200)", engine::Exp(200), inf},
        {"Exp2(-1)", engine::Exp2(-1), 0.5f},
        {"Exp2(10)", engine::Exp2(10), 1024},
        {"Log2(1)", engine::Log2(1), 0},
        {"Log2(0.25)", engine::Log2(0.25f), -2},
        {"Log2(0)", engine::Log2(0), -inf},
        {"Log2(inf)", engine::Log2(inf), inf},
        {"Tanh(-30)", engine::Tanh(-30), -1},
        {"Tanh(-0)", engine::Tanh(-0.0f), -0.0f},
    };
    for (const Case& c : cases) {
        // Exact comparison, with no tolerance: Exp2(10) has to be 1024 to the bit.
        EXPECT_EQ(c.got, c.want) << c.name;
        // -0.0f == 0.0f holds, so only the sign bit shows that Sin(-0) kept its sign.
        EXPECT_EQ(std::signbit(c.got), std::signbit(c.want)) << c.name;
    }
    for (float v : {engine::Sin(inf), engine::Cos(nan), engine::Asin(1.5f), engine::Log2(-1), engine::Atan2(nan, 1), engine::Exp(nan),
                    engine::Tanh(nan)})
        EXPECT_TRUE(std::isnan(v));
}

// The no-turn short cut of Quat::Rotate gives the bits the full expansion gives, for rotations
// without a turn (signed zeros, w other than 1) and turned ones, over vectors with signed zeros,
// infinities, NaN and tiny values.
TEST(MathTest, RotateMatchesTheExpansionToTheBit) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // The reference, with no branch for a missing turn: v + w·t + u×t, where t = 2(u×v). For a
    // quarter turn about z and v = (1, 0, 0), t is about (0, 1.414, 0), w·t is (0, 1, 0) and u×t
    // is (-1, 0, 0), which sum to (0, 1, 0).
    const auto expanded = [](engine::Quat q, engine::Vec3 v) {
        const engine::Vec3 u{q.x, q.y, q.z};
        const auto cross = [](engine::Vec3 a, engine::Vec3 b) {
            return engine::Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        };
        const engine::Vec3 t = cross(u, v) * 2.0f;
        // The order of the sums is part of the reference, as float addition is not associative.
        // Even with u zero the terms matter: -0 plus +0 gives +0, and 0 times infinity gives NaN,
        // so returning v unchanged would not match.
        return v + t * q.w + cross(u, t);
    };
    const auto bits = [](float f) { return engine::FloatBits(f); };
    // The row with z = 1e-30 separates a tiny turn from none: 1e-30 times infinity is infinity,
    // where 0 times infinity is NaN.
    const engine::Quat rotations[] = {{0, 0, 0, 1},  {-0.0f, 0, -0.0f, 1}, {0, 0, 0, 2},     {0, 0, 0, -1},
                                      {0, 0, 0, inf}, {0, 0, 0, nan},       {0, 0, 1e-30f, 1}, engine::Quat::Euler(0, 0, 90)};
    const float values[] = {0.0f, -0.0f, 1.5f, -3.25f, 1e-40f, inf, -inf, nan};
    for (const engine::Quat& q : rotations)
        for (float a : values)
            for (float b : values) {
                // v carries the special values in x and y, and w carries them in x and z, so each
                // axis meets them.
                const engine::Vec3 v{a, b, -0.0f}, got = q.Rotate(v), want = expanded(q, v);
                const engine::Vec3 w{b, 2.0f, a}, got2 = q.Rotate(w), want2 = expanded(q, w);
                // Comparing bits tells -0 from +0, which == would not. Two NaNs pass whatever
                // their bits, since their sign and payload are not part of the promise.
                for (auto [g, e] : {std::pair{got.x, want.x}, {got.y, want.y}, {got.z, want.z}, {got2.x, want2.x},
                                    {got2.y, want2.y}, {got2.z, want2.z}})
                    ASSERT_TRUE(bits(g) == bits(e) || (std::isnan(g) && std::isnan(e)))
                        << "q=(" << q.x << "," << q.y << "," << q.z << "," << q.w << ") v=(" << a << "," << b << ")";
            }
}
