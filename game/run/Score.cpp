#include "game/run/Score.h"

#include "engine/store/KeyValueStore.h"

namespace hop {

Score::Score() {
    if (auto* store = engine::KeyValueStore::Main()) {
        last = store->GetInt("SCORE", 0);
        best = store->GetInt("SCORE_BEST", 0);
    }
}

bool Score::Save() {
    auto* store = engine::KeyValueStore::Main();
    if (store) store->SetInt("SCORE", point);
    lastIsBest = best < point;
    if (lastIsBest && store) store->SetInt("SCORE_BEST", point);
    return lastIsBest;
}

}  // namespace hop
