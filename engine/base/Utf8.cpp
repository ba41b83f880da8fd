/*
 * Checks and repairs UTF-8. IsValidUtf8 and ToValidUtf8 both walk the text by Utf8SequenceAt's
 * result: the first stops at an ill-formed sequence, the second replaces it and moves on by `bad`.
 */
#include "engine/base/Utf8.h"

namespace engine {

std::size_t Utf8SequenceAt(std::string_view s, std::size_t i, std::size_t* bad) {
    const auto byte = [&](std::size_t k) -> unsigned { return static_cast<unsigned char>(s[k]); };
    // i must be below s.size(): this read is unchecked.
    const unsigned b0 = byte(i);
    if (b0 < 0x80) return 1;
    std::size_t length = 0;
    // The narrowed ranges refuse overlong forms (E0, F0), surrogates (ED) and values above
    // U+10FFFF (F4).
    unsigned lo = 0x80, hi = 0xBF;  // range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        *bad = 1;
        return 0;
    }
    // E2 82 41 fails at k = 2, so bad is 2: one replacement covers E2 82, and 41 is then read as
    // its own character.
    for (std::size_t k = 1; k < length; ++k) {
        const bool inRange = i + k < s.size() &&
                             (k == 1 ? (byte(i + k) >= lo && byte(i + k) <= hi)
                                     : (byte(i + k) >= 0x80 && byte(i + k) <= 0xBF));
        if (!inRange) {
            *bad = k;
            return 0;
        }
    }
    return length;
}

bool IsValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        std::size_t bad = 0;
        const std::size_t n = Utf8SequenceAt(s, i, &bad);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string ToValidUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 8);
    for (std::size_t i = 0; i < s.size();) {
        std::size_t bad = 0;
        const std::size_t n = Utf8SequenceAt(s, i, &bad);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            i += bad;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

}  // namespace engine
