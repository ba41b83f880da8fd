#pragma once

namespace hop {

// A counted item kept in the store under the name of its type.
enum class ItemType { LIFE = 0, DIAMOND = 1 };

const char* ItemTypeName(ItemType type);  // "LIFE", "DIAMOND"

}  // namespace hop
