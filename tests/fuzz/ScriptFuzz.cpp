// The script reader of --script: any text gives inputs or a message, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/tools/ScriptedInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<hop::app::ScriptedInput> inputs;
    std::string error;
    const bool ok = hop::app::ParseScript(text, inputs, error);
    if (ok != error.empty()) std::abort();
    return 0;
}
