#pragma once
// Settings written as one text, "key=value,key=value" (the local services' --ads and --games).
#include <string>
#include <string_view>

#include "engine/base/NumberText.h"

namespace engine {

// Hands each key and value to `take(key, value)` in order, skipping empty items. `take` returns
// false (with `error` set) to reject; so does an item without '='.
template <class Take>
bool ForEachSetting(std::string_view text, std::string& error, Take take) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t comma = text.find(',', pos);
        if (comma == std::string_view::npos) comma = text.size();
        const std::string_view item = text.substr(pos, comma - pos);
        pos = comma + 1;
        if (item.empty()) continue;
        const size_t eq = item.find('=');
        if (eq == std::string_view::npos) {
            error = "'" + std::string(item) + "' must look like KEY=VALUE";
            return false;
        }
        if (!take(item.substr(0, eq), item.substr(eq + 1))) return false;
    }
    return true;
}

// A whole text that is a number from 0 to `max`; false (and `out` untouched) otherwise.
inline bool ParseNumberUpTo(std::string_view text, double max, double& out) { return ParseNumber(text, 0, max, out); }

}  // namespace engine
