/*
 * Turns a ring of masks by sliding five slots along one list. Awake builds the list from the
 * parent's children and leaves each mask inactive at scale zero; Start then fills the slots around
 * position and lays them out. A click first tweens the masks held by the old slots, then shifts
 * position by one and refills the slots, so the next turn starts from the new arrangement. The
 * click handlers leave position unwrapped, since GetPosition wraps it at each lookup.
 */
#include "game/ui/SelectMaskLogic.h"

#include "engine/anim/TweenShortcuts.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/GameObject.h"

namespace hop {

// Only these three references need remapping: the copy constructor leaves the mask list and the
// slots empty.
void SelectMaskLogic::RemapRefs(const engine::CloneMap& map) {
    map.Remap(buttonNext);
    map.Remap(buttonPrevious);
    map.Remap(MaskListParent);
}

engine::RectTransform* SelectMaskLogic::GetPosition(int p) const {
    const int count = static_cast<int>(listMask.size());
    if (count == 0) return nullptr;
    if (p < 0) {
        const int q = p / count;  // truncated toward zero
        // Lifts a negative index to zero or above: with 5 masks, -7 gives q = -1 and -7 + 2 * 5 =
        // 3. An exact multiple such as -5 lands on 5, which the modulo below turns into 0.
        p += (1 - q) * count;
    }
    if (p >= count) p %= count;
    return listMask[static_cast<size_t>(p)].get();
}

engine::RectTransform* SelectMaskLogic::Fill(engine::Ref<engine::RectTransform>& slot, int offset) {
    engine::RectTransform* r = GetPosition(position + offset);
    // With an empty list this stores null, which Start, DoScale and DoPosition skip.
    slot = r;
    if (r) r->gameObject().SetActive(true);
    return r;
}

void SelectMaskLogic::SetPreviousPrevious() { Fill(previousPrevious, -2); }
void SelectMaskLogic::SetPrevious() { Fill(previous, -1); }
void SelectMaskLogic::SetCurrent() { Fill(current, 0); }
void SelectMaskLogic::SetNext() { Fill(next, 1); }
void SelectMaskLogic::SetNextNext() { Fill(nextNext, 2); }

void SelectMaskLogic::FillSlots() {
    SetPreviousPrevious();
    SetPrevious();
    SetCurrent();
    SetNext();
    SetNextNext();
}

bool SelectMaskLogic::InSlot(const engine::RectTransform* r) const {
    return r == previousPrevious.get() || r == previous.get() || r == current.get() || r == next.get() ||
           r == nextNext.get();
}

void SelectMaskLogic::SetIcons() {
    for (auto& e : listMask)
        if (e) e->gameObject().SetActive(false);
    FillSlots();
    for (auto& e : listMask)
        if (e && !InSlot(e.get())) e->gameObject().SetActive(false);
}

void SelectMaskLogic::Awake() {
    listMask.clear();
    if (engine::RectTransform* parent = MaskListParent.get()) {
        for (engine::Transform* child : parent->transform().children())
            if (auto* r = child->gameObject().GetComponent<engine::RectTransform>()) listMask.emplace_back(r);
    }
    SetIcons();
    for (auto& e : listMask) {
        if (!e) continue;
        e->gameObject().SetActive(false);
        // Scale zero is what hides the outer masks later on, because a turn does not deactivate a
        // mask that drops out of the slots.
        e->SetLocalScale({0, 0, 0});
    }
}

void SelectMaskLogic::OnEnable() {
    if (buttonNext) buttonNext->onClick.AddListener<&SelectMaskLogic::OnClickedNext>(this);
    if (buttonPrevious) buttonPrevious->onClick.AddListener<&SelectMaskLogic::OnClickedPrevious>(this);
}

void SelectMaskLogic::OnDisable() {
    // This clears the button's whole listener list, including handlers added by other code.
    if (buttonNext) buttonNext->onClick.RemoveAllListeners();
    if (buttonPrevious) buttonPrevious->onClick.RemoveAllListeners();
}

void SelectMaskLogic::Start() {
    // Awake left all the masks inactive, so filling the slots again switches theirs back on.
    FillSlots();
    const float p = posPreviousNext;
    const float y = current ? current->anchoredPosition().y : 0.0f;
    const engine::Vec2 s = scaleNextAndPrevious;
    struct Slot {
        engine::RectTransform* r;
        float x;
        engine::Vec3 scale;
    };
    // In slot order: with fewer than five masks one entry fills several slots and the last wins.
    const Slot slots[] = {{previousPrevious.get(), -2 * p, {0, 0, 0}},
                          {previous.get(), -p, {s.x, s.y, 0}},
                          {current.get(), 0, {1, 1, 0}},
                          {next.get(), p, {s.x, s.y, 0}},
                          {nextNext.get(), 2 * p, {0, 0, 0}}};
    for (const Slot& slot : slots) {
        if (!slot.r) continue;
        slot.r->SetAnchoredPosition({slot.x, y});
        slot.r->SetLocalScale(slot.scale);
    }
}

bool SelectMaskLogic::CallByName(std::string_view method) {
    // The click handlers pass this same string to Invoke. If the two differed, the arrows would
    // stay disabled after a click.
    if (method == "ReactiveButton") {
        ReactiveButton();
        return true;
    }
    return engine::Component::CallByName(method);
}

void SelectMaskLogic::DesactiveButton() {
    if (buttonNext) buttonNext->SetEnabled(false);
    if (buttonPrevious) buttonPrevious->SetEnabled(false);
}

void SelectMaskLogic::ReactiveButton() {
    if (buttonNext) buttonNext->SetEnabled(true);
    if (buttonPrevious) buttonPrevious->SetEnabled(true);
}

void SelectMaskLogic::DoScale(engine::RectTransform* r, float fromS, float toS, float duration) {
    if (!r) return;
    r->SetLocalScale({fromS, fromS, 0});
    // Starts from the value just set, even if an earlier turn's tween on it is still running.
    engine::DOScale(r->transform(), engine::Vec3{toS, toS, 0}, duration).From(engine::Vec3{fromS, fromS, 0});
}

void SelectMaskLogic::DoPosition(engine::RectTransform* r, float fromS, float toS, float duration) {
    if (!r) return;
    // The mask keeps its own height; only x is animated.
    const engine::Vec2 p = r->anchoredPosition();
    r->SetAnchoredPosition({fromS, p.y});
    engine::DOLocalMoveX(r->transform(), toS, duration).From(fromS);
}

void SelectMaskLogic::OnClickedNext() {
    DesactiveButton();
    // The arrows return after 0.2 s but a turn lasts 0.3 s, so a second click can arrive while
    // masks are still moving; they then jump to the start values of the new turn.
    Invoke("ReactiveButton", kArrowsOff);
    const float p = posPreviousNext, s = scaleNextAndPrevious.x;
    // The masks move right: with the default spacing of 176, previous goes from -176 to 0 and
    // grows from 0.5 to 1. nextNext needs no tween, as it already has scale zero.
    DoScale(previousPrevious.get(), 0, s);
    DoPosition(previousPrevious.get(), -2 * p, -p);
    DoScale(previous.get(), s, 1);
    DoPosition(previous.get(), -p, 0);
    DoScale(current.get(), 1, s);
    DoPosition(current.get(), 0, p);
    DoScale(next.get(), s, 0);
    DoPosition(next.get(), p, 2 * p);
    // Has to come after the tweens, which read the old slots. With five or more masks, the one
    // entering at the far left is active but unseen at scale zero until the next turn.
    --position;
    FillSlots();
}

void SelectMaskLogic::OnClickedPrevious() {
    DesactiveButton();
    Invoke("ReactiveButton", kArrowsOff);
    const float p = posPreviousNext, s = scaleNextAndPrevious.x;
    // The mirror image of OnClickedNext: the masks move left, and previousPrevious is the one
    // already at scale zero.
    DoScale(previous.get(), s, 0);
    DoPosition(previous.get(), -p, -2 * p);
    DoScale(current.get(), 1, s);
    DoPosition(current.get(), 0, -p);
    DoScale(next.get(), s, 1);
    DoPosition(next.get(), p, 0);
    DoScale(nextNext.get(), 0, s);
    DoPosition(nextNext.get(), 2 * p, p);
    ++position;
    FillSlots();
}

}  // namespace hop
