#pragma once
// A counted stored item (the lives): its count always equals what was last written to the store.
#include "game/run/ItemType.h"

namespace hop {

class Item {
public:
    // Reads the stored count under the type's name, or `defaultSize` when absent.
    Item(ItemType itemType, int defaultSize);

    int GetCount() const { return count; }
    // Adds `c` (negative to spend) and writes the new count, without flushing.
    int AddToCount(int c);

    int count = 0;
    ItemType itemType;
};

}  // namespace hop
