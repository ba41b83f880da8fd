// Decimal texts read as doubles without the C library: the value a correct strtod gives, bit for
// bit, over texts of every length and exponent, and at the half-way points between doubles.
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

#include "engine/base/DecimalValue.h"
#include "engine/base/NumberFormat.h"

using namespace engine;

namespace {

uint64_t Bits(double d) {
    uint64_t b = 0;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

void ExpectSame(const std::string& text) {
    const double theirs = std::strtod(text.c_str(), nullptr);
    const double ours = DecimalValue(text);
    ASSERT_EQ(Bits(ours), Bits(theirs)) << text << ": " << ours << " against " << theirs;
}

}  // namespace

TEST(DecimalValueTest, EdgesAndFormsReadAsStrtodReadsThem) {
    for (const char* t : {"0", "-0", "0.0", "1", "-1", ".5", "5.", "0.1", "0.3", "1e0", "1E+2", "1e-2", "123.456e-7",
                          "1e308", "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308",
                          "1e309", "-1e400", "2.2250738585072011e-308", "2.2250738585072014e-308", "4.9e-324",
                          "2.4703282292062327e-324", "2.4703282292062328e-324", "1e-330", "1e-400", "0.0000001e5",
                          "9007199254740993", "9007199254740992.5", "18446744073709551616", "1e99999999999",
                          "1e-99999999999", "00000000000000000000012.5"})
        ExpectSame(t);
    // Long texts: digits past the 780th still decide a half-way case.
    std::string longer = "9007199254740993";
    longer += std::string(900, '0');
    longer += "1e-900";
    ExpectSame(longer);
    ExpectSame(std::string(2000, '3') + "e-2000");
    ExpectSame("0." + std::string(400, '0') + "123456789");
}

TEST(DecimalValueTest, RandomTextsAndHalfWayPointsReadAsStrtodReadsThem) {
    std::mt19937_64 random(7);
    for (int n = 0; n < 20000; ++n) {
        std::string t = random() % 2 ? "-" : "";
        const int digits = 1 + static_cast<int>(random() % 25);
        for (int d = 0; d < digits; ++d) t += static_cast<char>('0' + random() % 10);
        if (random() % 2) t.insert(t.size() - random() % digits, ".");
        if (t.back() == '.' || t[t.size() - 1] == '-') t += '0';
        if (random() % 3) t += "e" + std::to_string(static_cast<int>(random() % 700) - 350);
        ExpectSame(t);
    }
    // The exact middle between a double and the next, and a hair above it (the middle needs 54
    // bits: exact where long double has 64).
    for (int n = 0; n < 3000 && std::numeric_limits<long double>::digits >= 64; ++n) {
        double d = 0;
        const uint64_t b = random() & 0x7fefffffffffffffULL;
        std::memcpy(&d, &b, sizeof d);
        const double next = std::nextafter(d, std::numeric_limits<double>::infinity());
        const long double mid = (static_cast<long double>(d) + next) / 2;  // exact in x87's 64 bits
        char buf[1200];
        std::snprintf(buf, sizeof buf, "%.800Le", mid);
        std::string text = buf;
        ExpectSame(text);
        const std::size_t e = text.find('e');
        std::string above = text.substr(0, e) + "1" + text.substr(e);
        ExpectSame(above);
    }
    // Every double's shortest text reads back as itself.
    for (int n = 0; n < 3000; ++n) {
        double d = 0;
        const uint64_t b = random() & 0x7fffffffffffffffULL;
        std::memcpy(&d, &b, sizeof d);
        if (!std::isfinite(d)) continue;
        std::string s;
        AppendGeneral(s, d, 17);
        ASSERT_EQ(Bits(DecimalValue(s)), Bits(d)) << s;
    }
}
