/*
 * Reads a count with a floor of 0: without a store the default is used, and a negative default is
 * raised to 0 too.
 */
#include "game/run/StoredCount.h"

#include <string>

#include "engine/base/Log.h"
#include "engine/store/KeyValueStore.h"

namespace hop {

int ReadStoredCount(const char* key, int def) {
    auto* store = engine::KeyValueStore::Main();
    const int value = store ? store->GetInt(key, def) : def;
    if (value >= 0) return value;
    engine::Log::Warning(std::string("Stored ") + key + " " + std::to_string(value) + " is negative; read as 0");
    return 0;
}

}  // namespace hop
