#pragma once
// URL opener of the headless backend: remembers every link instead of opening it.
#include <string>
#include <string_view>
#include <vector>

namespace engine::headless {

class RecordingUrlOpener {
public:
    bool Open(std::string_view url) {
        opened.emplace_back(url);
        return succeed;
    }
    std::vector<std::string> opened;
    bool succeed = true;
};

}  // namespace engine::headless
