#pragma once
// Bounds of a play, the same whether they come from the command line or from a replay's header
// and end line: the smallest frame step, the largest, and the most frames a play runs.
namespace hop::app {

inline constexpr double kMinDt = 0.0001;
inline constexpr double kMaxDt = 1;
inline constexpr long long kMaxFrames = 10'000'000;

}  // namespace hop::app
