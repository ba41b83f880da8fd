#pragma once
// UTF-8 as Unicode's table 3-7 has it: what reads as one character, and what does not.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// The length of the well-formed sequence at s[i], or 0 when it is ill-formed; then `*bad` is the
// length of its maximal ill-formed subpart (at least 1), which stands for one U+FFFD.
std::size_t Utf8SequenceAt(std::string_view s, std::size_t i, std::size_t* bad);
bool IsValidUtf8(std::string_view s);
// `s` with each ill-formed subpart replaced by U+FFFD.
std::string ToValidUtf8(std::string_view s);

}  // namespace engine
