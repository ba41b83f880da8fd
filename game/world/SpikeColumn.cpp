#include "game/world/SpikeColumn.h"

#include <cmath>

#include "engine/scene/Scene.h"
#include "game/world/ContinuousMove.h"

namespace hop {

void SpikeColumn::Start() { Update(); }

// The row's spikes are one world unit apart and each spike's own axes are the world's, so a child
// k units up in a spike's frame stands k spikes past it.
void SpikeColumn::Extend(ContinuousMove& move) {
    if (move.l.size() < 2 || !strip || stripLength < 1) return;
    engine::Transform* bottom = move.l.front();
    engine::Transform* top = move.l.back();
    auto* bottomSprite = bottom->gameObject().GetComponent<engine::SpriteRenderer>();
    auto* topSprite = top->gameObject().GetComponent<engine::SpriteRenderer>();
    if (!bottomSprite || !topSprite) return;
    const float length = static_cast<float>(stripLength);
    // Lowest first, so with equal orders a higher strip is drawn over a lower one.
    for (int j = stripsPerEnd - 1; j >= 0; --j) {
        engine::GameObject& s = scene().CreateObject("SpikesBelow", &bottom->gameObject());
        s.transform().SetLocalPosition({0, -(length * static_cast<float>(j) + (length + 1) * 0.5f), 0});
        auto& r = s.AddComponent<engine::SpriteRenderer>();
        r.sprite = strip;
        r.color = bottomSprite->color;
        r.sortingOrder = bottomSprite->sortingOrder;
    }
    for (int j = 0; j < stripsPerEnd; ++j) {
        engine::GameObject& s = scene().CreateObject("SpikesAbove", &top->gameObject());
        s.transform().SetLocalPosition({0, length * static_cast<float>(j) + (length + 1) * 0.5f, 0});
        auto& r = s.AddComponent<engine::SpriteRenderer>();
        r.sprite = strip;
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
