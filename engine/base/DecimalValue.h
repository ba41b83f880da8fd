#pragma once
// The double nearest to a decimal number, worked out exactly: what a correct strtod gives, without
// the C library's scanner (and its long-double code) in the page.
#include <string_view>

namespace engine {

// `text` is [-] digits [. digits] [(e|E) [+|-] digits] with a digit before the exponent (callers
// check the form first). The value is rounded half to even; too large gives ±inf, too small ±0.
double DecimalValue(std::string_view text);

}  // namespace engine
