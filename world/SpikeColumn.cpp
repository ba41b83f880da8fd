#include "world/SpikeColumn.h"

#include <cmath>

#include "platform/Scene.h"
#include "world/ContinuousMove.h"

namespace hop {

void SpikeColumn::Start() { Update(); }

// The row's spikes are one world unit apart and each spike's own axes are the world's, so a child
// k units up in a spike's frame is the k-th spike past it.
void SpikeColumn::Extend(ContinuousMove& move) {
    if (move.l.size() < 2) return;
    engine::Transform* bottom = move.l.front();
    engine::Transform* top = move.l.back();
    auto* bottomSprite = bottom->gameObject().GetComponent<engine::SpriteRenderer>();
    auto* topSprite = top->gameObject().GetComponent<engine::SpriteRenderer>();
    if (!bottomSprite || !topSprite) return;
    // Lowest first, so with equal orders a higher spike is drawn over a lower one.
    for (int k = extraPerEnd; k >= 1; --k) {
        engine::GameObject& s = scene().CreateObject("SpikeBelow", &bottom->gameObject());
        s.transform().SetLocalPosition({0, -static_cast<float>(k), 0});
        auto& r = s.AddComponent<engine::SpriteRenderer>();
        r.sprite = bottomSprite->sprite;
        r.color = bottomSprite->color;
        r.sortingOrder = bottomSprite->sortingOrder;
    }
    for (int k = 1; k <= extraPerEnd; ++k) {
        engine::GameObject& s = scene().CreateObject("SpikeAbove", &top->gameObject());
        s.transform().SetLocalPosition({0, static_cast<float>(k), 0});
        auto& r = s.AddComponent<engine::SpriteRenderer>();
        r.sprite = topSprite->sprite;
        r.color = topSprite->color;
        r.sortingOrder = topSprite->sortingOrder;
    }
    extended_ = true;
}

void SpikeColumn::Update() {
    ContinuousMove* move = gameObject().GetComponent<ContinuousMove>();
    if (!move) return;
    if (!extended_) Extend(*move);
    engine::Transform* row = move->spikes.get();
    engine::Transform* ct = camTransform();
    if (!row || !ct) return;
    // Whole spikes only, so the column never seems to slide.
    const float scale = transform().lossyScale().y;
    if (scale <= 0) return;
    const float offset = std::round(ct->position().y - transform().position().y);
    engine::Vec3 p = row->localPosition();
    p.y = offset / scale;
    row->SetLocalPosition(p);
}

}  // namespace hop
