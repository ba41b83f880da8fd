/*
 * Converts UTC milliseconds to day and week numbers and to text by integer arithmetic alone,
 * without the system's time zone. Divisions that may meet a negative number go through FloorDiv,
 * so times before 1970 fall in the right period.
 */
#include "server/Periods.h"

#include <cstdio>

namespace hop::server {

namespace {
// C++ division rounds towards zero: -1 / 7 is 0, and the correction makes it -1.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Civil date from a day number (Howard Hinnant's algorithm).
void CivilFromDays(int64_t z, int& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = FloorDiv(z, 146097);
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    // Days are counted from 1 March, which puts a leap day last; January and February therefore
    // add 1 to the year below.
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}
}  // namespace

int64_t DayOf(int64_t ms) { return FloorDiv(ms, 86400000); }
// 1970-01-01 was a Thursday: day 4 (the 5th) was the first Monday.
int64_t WeekOf(int64_t day) { return FloorDiv(day + 3, 7); }
// The inverse of WeekOf: week 1 starts on day 4, and WeekOf(4) is 1.
int64_t FirstDayOfWeek(int64_t week) { return week * 7 - 3; }

std::string FormatDate(int64_t day) {
    int y;
    unsigned m, d;
    CivilFromDays(day, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", y, m, d);
    return buf;
}

std::string FormatClock(int64_t ms) {
    const int64_t s = FloorDiv(ms, 1000);
    const int64_t day = FloorDiv(s, 86400), rest = s - day * 86400;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%sT%02d:%02d:%02d", FormatDate(day).c_str(), static_cast<int>(rest / 3600),
                  static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
    return buf;
}

}  // namespace hop::server
