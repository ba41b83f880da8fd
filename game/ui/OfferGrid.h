#pragma once
// Keeps the game-over offers (the children of its object, in rows by their laid-out height)
// centred: a row left with one offer puts it in the middle, and when one row is left it moves
// to the middle of the grid. Relayout is called when an offer goes away (a reward was granted).
// It must come before the slide-in on its object, so its first activation sees the laid-out places.
#include <array>
#include <cstddef>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"

namespace hop {

class OfferGrid : public engine::Component {
    HS_COMPONENT(OfferGrid)
public:
    void Awake() override;
    void Relayout();

    OfferGrid() = default;
    OfferGrid(const OfferGrid& o) : engine::Component(o) {}

private:
    // Laid-out places, kept at the first activation (the game over): no allocation then.
    static constexpr size_t kMaxOffers = 8;
    std::array<engine::Vec3, kMaxOffers> homes_{};
    size_t count_ = 0;
};

}  // namespace hop
