#pragma once
// Numbers written by people (command lines, settings texts): the whole text is the number, in
// decimal, with at most a leading '-', no spaces, no '+', no trailing characters, finite, within
// the bounds given. Anything else is refused and `out` is left as it was.
#include <cstdint>
#include <string_view>

namespace engine {

// A number such as 0.25, -3, 1e-3 or .5, from `min` to `max` (both included).
bool ParseNumber(std::string_view text, double min, double max, double& out);
// A whole number from `min` to `max` (both included).
bool ParseWholeNumber(std::string_view text, int64_t min, int64_t max, int64_t& out);
// A whole number from 0 to `max` (a seed may take every 64-bit value).
bool ParseCount(std::string_view text, uint64_t max, uint64_t& out);

}  // namespace engine
