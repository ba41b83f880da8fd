#pragma once
// Counts that cannot be negative (lives, diamonds, scores) as the game reads them from the store:
// a negative stored value (a damaged or edited file, a replay's header) is read as 0 with a
// warning, never shown or used as it is.
namespace hop {

// The stored int under `key`, or `def` when there is none; at least 0.
int ReadStoredCount(const char* key, int def);

}  // namespace hop
