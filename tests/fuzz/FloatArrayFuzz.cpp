// The stored float arrays and colours: any stored text decodes to an array (or an empty one with
// its error logged), never a crash; an array that decodes is written back to the same floats.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/base/Log.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStorePersistence.h"
#include "game/run/PlayerPrefsX.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static engine::MemoryStorePersistence memory;
    static engine::KeyValueStore store(memory);
    static bool ready = [] {
        engine::KeyValueStore::SetMain(&store);
        engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
        return true;
    }();
    (void)ready;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    store.SetString("ARRAY", text);
    const std::vector<float> floats = hop::PlayerPrefsX::GetFloatArray("ARRAY");
    const engine::Color c = hop::PlayerPrefsX::GetColor("ARRAY", engine::Color{0.25f, 0.5f, 0.75f, 1});
    (void)c;
    if (!floats.empty()) {
        hop::PlayerPrefsX::SetFloatArray("COPY", std::span<const float>(floats.data(), floats.size()));
        const std::vector<float> copy = hop::PlayerPrefsX::GetFloatArray("COPY");
        if (copy.size() != floats.size() || std::memcmp(copy.data(), floats.data(), floats.size() * sizeof(float)) != 0)
            std::abort();
    }
    std::vector<uint8_t> bytes;
    if (hop::PlayerPrefsX::Base64Decode(text, bytes)) {
        std::vector<uint8_t> back;
        if (!hop::PlayerPrefsX::Base64Decode(hop::PlayerPrefsX::Base64Encode(bytes), back) || back != bytes) std::abort();
    }
    return 0;
}
