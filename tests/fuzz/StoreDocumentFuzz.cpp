// The store's document reader: any bytes give a document or a problem, never a crash; a document
// that is accepted is written back in a form that reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/store/KeyValueStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    engine::KeyValueStore::Entries entries;
    if (!engine::KeyValueStore::Decode(bytes, entries).empty()) return 0;
    const std::string again = engine::KeyValueStore::Encode(entries);
    engine::KeyValueStore::Entries reread;
    if (!engine::KeyValueStore::Decode(again, reread).empty() || reread != entries) std::abort();
    return 0;
}
