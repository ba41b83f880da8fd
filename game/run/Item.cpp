/*
 * Keeps one item's count in memory and in the store: earning and spending share one saturating
 * add, whose result is written under the type's name.
 */
#include "game/run/Item.h"

#include "engine/store/KeyValueStore.h"
#include "game/run/SaturatingAdd.h"
#include "game/run/StoredCount.h"

namespace hop {

const char* ItemTypeName(ItemType type) { return type == ItemType::LIFE ? "LIFE" : "DIAMOND"; }

Item::Item(ItemType type, int defaultSize) : itemType(type) {
    count = ReadStoredCount(ItemTypeName(type), defaultSize);
}

int Item::AddToCount(int c) {
    count = SaturatingAdd(count, c);
    if (auto* store = engine::KeyValueStore::Main()) store->SetInt(ItemTypeName(itemType), count);
    return count;
}

}  // namespace hop
