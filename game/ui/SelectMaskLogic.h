#pragma once
// The mask shop's carousel: one mask large in the middle, its two neighbours at half size on
// either side and the masks one step further out shrunk to nothing; two arrows turn it by one.
#include <vector>

#include "engine/scene/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"

namespace hop {

class SelectMaskLogic : public engine::Component {
    HS_COMPONENT(SelectMaskLogic)
public:
    // Brings the left neighbour to the middle.
    engine::Ref<engine::Button> buttonNext;
    // Brings the right neighbour to the middle.
    engine::Ref<engine::Button> buttonPrevious;
    engine::Ref<engine::RectTransform> MaskListParent;
    std::vector<engine::Ref<engine::RectTransform>> listMask;
    engine::Vec2 scaleNextAndPrevious{0.5f, 0.5f};
    // Spacing between two slots, in canvas units.
    float posPreviousNext = 176;
    // Index of the middle mask, before wrapping.
    int position = 0;
    engine::Ref<engine::RectTransform> previousPrevious;
    engine::Ref<engine::RectTransform> previous;
    engine::Ref<engine::RectTransform> current;
    engine::Ref<engine::RectTransform> next;
    engine::Ref<engine::RectTransform> nextNext;

    // Length of a turn, and how long the arrows stay off after one.
    static constexpr float kTurnTime = 0.3f;
    static constexpr float kArrowsOff = 0.2f;

    engine::RectTransform* GetPosition(int p) const;
    void SetPreviousPrevious();
    void SetPrevious();
    void SetCurrent();
    void SetNext();
    void SetNextNext();
    void SetIcons();
    void OnClickedNext();
    void OnClickedPrevious();
    void DesactiveButton();
    void ReactiveButton();
    void DoScale(engine::RectTransform* r, float fromS, float toS, float duration = kTurnTime);
    void DoPosition(engine::RectTransform* r, float fromS, float toS, float duration = kTurnTime);

    SelectMaskLogic() = default;
    // Settings only: the copy fills its own list when it is created.
    SelectMaskLogic(const SelectMaskLogic& o)
        : engine::Component(o), buttonNext(o.buttonNext), buttonPrevious(o.buttonPrevious),
          MaskListParent(o.MaskListParent), scaleNextAndPrevious(o.scaleNextAndPrevious),
          posPreviousNext(o.posPreviousNext), position(o.position) {}

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    bool CallByName(std::string_view method) override;
    void RemapRefs(const engine::CloneMap& map) override;

private:
    void FillSlots();
    engine::RectTransform* Fill(engine::Ref<engine::RectTransform>& slot, int offset);
    bool InSlot(const engine::RectTransform* r) const;
};

}  // namespace hop
