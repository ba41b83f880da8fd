#pragma once
// How an offer of the game-over screen is drawn. The offer's own canvas group says whether it is
// available (opacity 1) or not (0.5); drawn through that group the offer would be see-through,
// so its picture and labels sit in a child whose group ignores it: an unavailable offer is drawn
// solid in a muted colour with dimmed labels, and the look still fades with the screen.
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

namespace hop {

class OfferLook : public engine::Component {
    HS_COMPONENT(OfferLook)
public:
    // The offer's group (the availability) and the look's own group (ignores the groups above).
    engine::Ref<engine::CanvasGroup> offerGroup;
    engine::Ref<engine::CanvasGroup> lookGroup;
    engine::Ref<engine::UIImage> background;
    std::vector<engine::Ref<engine::UIText>> labels;
    std::vector<engine::Ref<engine::UIImage>> icons;
    engine::Color color = engine::Color::White();

    // The muted colour of an unavailable offer: its own colour, mostly greyed.
    static engine::Color Muted(engine::Color c);

    void Update() override;
    void RemapRefs(const engine::CloneMap& map) override;
};

}  // namespace hop
