#pragma once
// The boards' periods in UTC: a day is a day number since 1970-01-01, a week starts on Monday.
#include <cstdint>
#include <string>

namespace hop::server {

int64_t DayOf(int64_t ms);                   // UTC day number of a time in milliseconds
int64_t WeekOf(int64_t day);                 // week number (weeks start on Monday)
int64_t FirstDayOfWeek(int64_t week);
std::string FormatDate(int64_t day);         // "YYYY-MM-DD"
std::string FormatClock(int64_t ms);         // "YYYY-MM-DDTHH:MM:SS" (UTC), the replay's wall clock

}  // namespace hop::server
