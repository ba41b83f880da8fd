// Numbers written without printf: the same texts as printf's, and doubles that read back exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/NumberFormat.h"

using namespace engine;

namespace {

std::string Printf(const char* format, int precision, double v) {
    char buf[512];
    std::snprintf(buf, sizeof buf, format, precision, v);
    return buf;
}

// Doubles of every size: random bit patterns, floats, round decimals, ties, and the edges.
std::vector<double> Samples() {
    std::vector<double> v = {0.0, -0.0, 1.0, -1.0, 0.5, 1.5, 2.5, 0.125, 1e-5, 1e-4, 9.9999e-5, 0.1, 0.2, 0.3,
                             1.0 / 3, 2.0 / 3, 1.0 / 60, 1e15, 1e16, 1e17, 123456789012345678.0, 9.5, 99.5,
                             999999.5, 0.05, 0.15, 0.25, 0.35, 1e300, 1e-300, 5e-324,
                             std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::denorm_min(), 4.35, 2.675, 1.005};
    std::mt19937_64 random(20270102);
    for (int i = 0; i < 4000; ++i) {
        const uint64_t bits = random();
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d)) v.push_back(d);
    }
    std::uniform_real_distribution<float> pixel(-4000.0f, 4000.0f);
    for (int i = 0; i < 2000; ++i) v.push_back(pixel(random));
    for (int i = 0; i < 1000; ++i) v.push_back(static_cast<double>(random() % 100000) / 1000.0);
    return v;
}

// The count of significant digits in a number's text.
std::size_t Digits(const std::string& s) {
    std::string d;
    for (char c : s.substr(0, s.find('e'))) if (c >= '0' && c <= '9') d += c;
    d.erase(0, d.find_first_not_of('0'));
    while (!d.empty() && d.back() == '0') d.pop_back();
    return d.size();
}

}  // namespace

TEST(NumberFormatTest, GeneralAndFixedAreWhatPrintfWrites) {
    for (const double v : Samples()) {
        for (const int p : {0, 1, 2, 6, 9, 17}) ASSERT_EQ(General(v, p), Printf("%.*g", p, v)) << v << " at %." << p << "g";
        if (std::fabs(v) < 1e17) {
            for (const int d : {0, 1, 2, 6}) ASSERT_EQ(Fixed(v, d), Printf("%.*f", d, v)) << v << " at %." << d << "f";
        }
    }
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(General(inf, 6), "inf");
    EXPECT_EQ(General(-inf, 6), "-inf");
    EXPECT_EQ(General(std::nan(""), 6), "nan");
}

TEST(NumberFormatTest, ShortestReadsBackExactlyInTheJsonLayout) {
    int longer = 0;
    for (const double v : Samples()) {
        std::string s;
        AppendShortest(s, v);
        ASSERT_EQ(std::strtod(s.c_str(), nullptr), v) << s;
        // The layout JSON documents have always had here, digit for digit, but where the library
        // wrote more digits than needed or another of the 17-digit texts that read back the same
        // (its method does not always find the fewest, nor the nearest).
        const std::string theirs = nlohmann::json(v).dump();
        if (s != theirs) {
            ++longer;
            ASSERT_LE(Digits(s), Digits(theirs)) << s << " " << theirs;
        }
    }
    EXPECT_LT(longer, 20) << "of " << Samples().size();
    std::string s;
    AppendShortest(s, std::numeric_limits<double>::infinity());
    EXPECT_EQ(s, "null");
}
