/*
 * Remembers where each child was laid out and, on request, places the children again according to
 * which are still active. Awake fills homes_ in child order, and Relayout matches homes to
 * children by index, so the order of the children must not change in between. Positions are
 * computed from the homes, not from the current places, so repeated calls do not add up.
 */
#include "game/ui/OfferGrid.h"

#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/ui/AnimButtonHierarchy.h"

namespace hop {

void OfferGrid::Awake() {
    count_ = 0;
    for (engine::Transform* child : transform().children())
        if (count_ < kMaxOffers) homes_[count_++] = child->localPosition();
}

void OfferGrid::Relayout() {
    const auto& children = transform().children();
    // Without one home per child the indices would not fit, so the grid stays as it is; this
    // includes grids of more than kMaxOffers children.
    if (children.size() != count_) return;
    // A slide still on its way would carry an offer back to its old place.
    if (auto* slides = gameObject().GetComponent<AnimButtonHierarchy>()) slides->StopSlides();
    auto sameRow = [](float a, float b) { return std::fabs(a - b) < 1; };
    auto shown = [&](size_t i) { return children[i]->gameObject().activeSelf(); };
    // The rows that still show something, and the middle of all rows.
    float lo = 0, hi = 0, firstShown = 0;
    int rowsShown = 0;
    for (size_t i = 0; i < count_; ++i) {
        lo = i == 0 ? homes_[i].y : std::min(lo, homes_[i].y);
        hi = i == 0 ? homes_[i].y : std::max(hi, homes_[i].y);
        bool firstOfRow = true, any = false;
        for (size_t j = 0; j < count_; ++j) {
            if (!sameRow(homes_[i].y, homes_[j].y)) continue;
            if (j < i) firstOfRow = false;
            any = any || shown(j);
        }
        // A row is counted at its first member in child order, hidden or not, so two offers side
        // by side make one row.
        if (firstOfRow && any) {
            if (rowsShown == 0) firstShown = homes_[i].y;
            ++rowsShown;
        }
    }
    // With rows at heights 100 and -100 and only one offer left, at (150, 100), it moves to x 0
    // and to y (-100 + 100) / 2 = 0.
    for (size_t i = 0; i < count_; ++i) {
        int inRow = 0;
        for (size_t j = 0; j < count_; ++j) inRow += sameRow(homes_[i].y, homes_[j].y) && shown(j) ? 1 : 0;
        engine::Vec3 p = homes_[i];
        if (inRow == 1) p.x = 0;
        if (rowsShown == 1 && sameRow(homes_[i].y, firstShown)) p.y = (lo + hi) * 0.5f;
        children[i]->SetLocalPosition(p);
    }
}

}  // namespace hop
