/*
 * Loads the last and best scores, then stores the run's points; the comparison is strict, so
 * equalling the best is no new best.
 */
#include "game/run/Score.h"

#include "engine/store/KeyValueStore.h"
#include "game/run/StoredCount.h"

namespace hop {

Score::Score() {
    last = ReadStoredCount("SCORE", 0);
    best = ReadStoredCount("SCORE_BEST", 0);
}

bool Score::Save() {
    auto* store = engine::KeyValueStore::Main();
    if (store) store->SetInt("SCORE", point);
    lastIsBest = best < point;
    if (lastIsBest && store) store->SetInt("SCORE_BEST", point);
    return lastIsBest;
}

}  // namespace hop
