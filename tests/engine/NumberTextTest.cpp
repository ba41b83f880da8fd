// Numbers read from command lines and settings texts: the whole text or nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "engine/base/NumberText.h"

using namespace engine;

// Some refused rows are well formed: -2.5 and 10.001 lie just outside the bounds -2 and 10, and
// 1e999 is beyond a double's range.
TEST(NumberTextTest, ReadsOnlyAWholeDecimalNumberWithinItsBounds) {
    struct Case {
        std::string text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"0.25", true, 0.25}, {"3", true, 3}, {"-2", true, -2}, {"1e-3", true, 0.001}, {".5", true, 0.5},
        {"10", true, 10},  // the upper bound is included
        {"", false, 0},    {" 1", false, 0},   {"1 ", false, 0},   {" -1", false, 0}, {"+5", false, 0},
        {"5x", false, 0},  {"1,5", false, 0},  {"0x10", false, 0}, {"nan", false, 0}, {"inf", false, 0},
        {"-inf", false, 0}, {"1e999", false, 0}, {"10.001", false, 0}, {"-2.5", false, 0}, {"-", false, 0},
    };
    for (const Case& c : cases) {
        // 42 lies above the upper bound, so no accepted text could produce it.
        double out = 42;
        EXPECT_EQ(ParseNumber(c.text, -2, 10, out), c.ok) << "'" << c.text << "'";
        EXPECT_EQ(out, c.ok ? c.value : 42) << "'" << c.text << "': a refused text leaves the value alone";
    }
}

TEST(NumberTextTest, WholeNumbersRefuseFractionsSignsAndWhatDoesNotFit) {
    int64_t i = 7;
    // The result is 64 bits wide, so 2147483648 below fits the type and only the bound can refuse
    // it.
    EXPECT_TRUE(ParseWholeNumber("-2147483648", INT32_MIN, INT32_MAX, i));
    EXPECT_EQ(i, INT32_MIN);
    for (const char* bad : {"2147483648", "1.0", "1e3", "+1", " 1", "1\n", "", "12a"})
        EXPECT_FALSE(ParseWholeNumber(bad, INT32_MIN, INT32_MAX, i)) << "'" << bad << "'";
    // Still the first value after eight refused texts.
    EXPECT_EQ(i, INT32_MIN);

    uint64_t u = 0;
    // A detour through double would round this value up to 2^64.
    EXPECT_TRUE(ParseCount("18446744073709551615", std::numeric_limits<uint64_t>::max(), u));
    EXPECT_EQ(u, std::numeric_limits<uint64_t>::max());
    // strtoull would take "-1" and wrap it to the maximum, which this bound allows, so the sign
    // itself must be refused.
    for (const char* bad : {"18446744073709551616", "-1", " -1", "-0", "+5"})
        EXPECT_FALSE(ParseCount(bad, std::numeric_limits<uint64_t>::max(), u)) << "'" << bad << "'";
    // Fits the type easily; only the bound of 10 stops it.
    EXPECT_FALSE(ParseCount("11", 10, u));
}
