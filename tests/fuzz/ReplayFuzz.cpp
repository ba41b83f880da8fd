// The replay reader of --replay: any text gives a whole replay or a message, never a crash, and a
// replay it accepts is one the touch source can play in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/tools/Replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const hop::app::ReplayParse parse = hop::app::ParseReplay(text);
    if (parse.replay.has_value() == !parse.error.empty()) std::abort();
    if (!parse.replay) return 0;
    const hop::app::Replay& r = *parse.replay;
    uint64_t previous = 0;
    for (const auto& t : r.touches) {
        if (t.frame == 0 || t.frame < previous || t.frame > r.frames) std::abort();
        previous = t.frame;
    }
    for (const auto& s : r.screens)
        if (s.frame == 0 || s.frame > r.frames || s.width < 1 || s.height < 1) std::abort();
    if (r.header.width < 1 || r.header.height < 1 || !(r.header.dt > 0)) std::abort();
    return 0;
}
