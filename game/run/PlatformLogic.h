#pragma once
// One platform of the path: sinks away once left (or touched by the spikes), then goes back to
// the pool and makes the generator lay the next slot.
#include "engine/physics/BoxCollider2D.h"
#include "engine/scene/GameObject.h"
#include "game/run/MonoBehaviorHelper.h"

namespace hop {

class DiamondLogic;

class PlatformLogic : public MonoBehaviorHelper {
    HS_COMPONENT(PlatformLogic)
public:
    engine::Ref<DiamondLogic> diamond;
    engine::Ref<engine::GameObject> lastScore;
    engine::Ref<engine::GameObject> bestScore;
    engine::Ref<engine::Collider2D> col;

    // Write-only position: the platform's world position becomes (x, y, 0).
    void SetPosition(engine::Vec2 position);
    void ActivateDiamond();
    void DoMove();
    // True from the first DoMove until the platform goes back to the pool: it no longer holds its
    // slot and cannot be stood on.
    bool IsSinking() const { return sinking_; }
    void ShowBest(bool shown);
    void ShowLast(bool shown);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void RemapRefs(const engine::CloneMap& map) override;

private:
    void HideExtras();
    void Sunk();

    bool sinking_ = false;
};

}  // namespace hop
