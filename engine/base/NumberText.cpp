#include "engine/base/NumberText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "engine/base/DecimalValue.h"

namespace engine {

namespace {

// The whole text read by from_chars (which already refuses spaces and '+').
template <class T>
bool ReadAll(std::string_view text, T& value) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
    return ec == std::errc{} && ptr == end;
}

// [-] digits [. digits] [(e|E) [+|-] digits], with a digit before or after the point. Checked by
// hand because not every standard library has from_chars for doubles; DecimalValue then reads it.
bool IsDecimal(std::string_view t) {
    size_t i = 0;
    auto digits = [&] {
        const size_t from = i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
        return i - from;
    };
    if (i < t.size() && t[i] == '-') ++i;
    size_t mantissa = digits();
    if (i < t.size() && t[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == t.size();
}

}  // namespace

bool ParseNumber(std::string_view text, double min, double max, double& out) {
    if (!IsDecimal(text)) return false;
    const double v = DecimalValue(text);
    if (!std::isfinite(v) || v < min || v > max) return false;
    out = v;
    return true;
}

bool ParseWholeNumber(std::string_view text, int64_t min, int64_t max, int64_t& out) {
    int64_t v = 0;
    if (!ReadAll(text, v) || v < min || v > max) return false;
    out = v;
    return true;
}

bool ParseCount(std::string_view text, uint64_t max, uint64_t& out) {
    uint64_t v = 0;
    if (!ReadAll(text, v) || v > max) return false;
    out = v;
    return true;
}

}  // namespace engine
