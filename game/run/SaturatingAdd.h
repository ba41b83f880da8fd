#pragma once
// Counters (points, lives, diamonds) stop at the limits of int instead of wrapping: a balance at
// the top stays there, and nothing in the counters is undefined behaviour.
#include <limits>

namespace hop {

inline int SaturatingAdd(int a, int b) {
    int sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}

}  // namespace hop
