#pragma once
// Edits of a recorded replay's text for the refusal cases: lines kept or changed, then the end
// line written again with the right counts and checksum, as a careful forger would.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hop::server::test {

std::vector<std::string> Lines(const std::string& text);  // without the newlines
// Header, the body lines given and a new end line with `frames` frames.
std::string Reseal(const std::string& header, const std::vector<std::string>& body, uint64_t frames);

}  // namespace hop::server::test
