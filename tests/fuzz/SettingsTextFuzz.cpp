// The local services' settings texts (--ads, --games): any text is taken or refused with a
// message, and a refused text changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/services/LocalAdService.h"
#include "engine/services/LocalGamesService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    engine::LocalAdSettings ads;
    const engine::LocalAdSettings adsBefore = ads;
    if (!engine::LocalAdService::ParseSettings(text, ads, error)) {
        if (error.empty() || ads.fillRate != adsBefore.fillRate || ads.loadLatency != adsBefore.loadLatency || ads.initSucceeds != adsBefore.initSucceeds) std::abort();
    }
    error.clear();
    engine::LocalGamesSettings games;
    if (!engine::LocalGamesService::ParseSettings(text, games, error)) {
        if (error.empty() || games.latency != engine::LocalGamesSettings{}.latency) std::abort();
    }
    return 0;
}
