/*
 * Strict number parsing: the whole text must be one number inside inclusive bounds. The output is
 * written only on success, so a caller's earlier value survives a refusal.
 */
#include "platform/NumberText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace engine {

namespace {

// The whole text read by from_chars (which already refuses spaces and '+').
template <class T, class... Format>
bool ReadAll(std::string_view text, T& value, Format... format) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, format...);
    // "12x" reads as 12 but stops before the end, so it is refused.
    return ec == std::errc{} && ptr == end;
}

}  // namespace

bool ParseNumber(std::string_view text, double min, double max, double& out) {
    double v = 0;
    // from_chars accepts "inf" and "nan", and a NaN would pass both range comparisons.
    if (!ReadAll(text, v, std::chars_format::general) || !std::isfinite(v) || v < min || v > max) return false;
    out = v;
    return true;
}

bool ParseWholeNumber(std::string_view text, int64_t min, int64_t max, int64_t& out) {
    int64_t v = 0;
    if (!ReadAll(text, v, 10) || v < min || v > max) return false;
    out = v;
    return true;
}

bool ParseCount(std::string_view text, uint64_t max, uint64_t& out) {
    uint64_t v = 0;
    // A minus sign already fails in from_chars, because the type is unsigned.
    if (!ReadAll(text, v, 10) || v > max) return false;
    out = v;
    return true;
}

}  // namespace engine
