/*
 * Splits a replay's text into lines and seals edited lines again with an end line whose counts and
 * checksum fit them.
 */
#include "server/tests/ReplayEdit.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace hop::server::test {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        // A text ending in a newline gives no empty last line; one without it still gives its last
        // piece.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

std::string Reseal(const std::string& header, const std::vector<std::string>& body, uint64_t frames) {
    std::string text = header + "\n";
    uint64_t touches = 0;
    for (const auto& line : body) {
        text += line + "\n";
        if (line.find("\"finger\"") != std::string::npos) ++touches;
    }
    // 64-bit FNV-1a over the header and body, newlines included, but not the end line that carries
    // it.
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    // Sixteen hex digits and the terminating null.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return text + nlohmann::json{{"end", true}, {"frames", frames}, {"touches", touches}, {"check", hex}}.dump() + "\n";
}

}  // namespace hop::server::test
