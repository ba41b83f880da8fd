#pragma once
// The chasing spikes: a wall that slides towards the character along the camera's horizontal
// axis with a rubber-band speed (the character's lead + 5 + speed/100 units per second) and eases
// to its height. Whatever enters its trigger is dealt with: platforms sink, the character dies.
#include <vector>

#include "game/run/MonoBehaviorHelper.h"

namespace hop {

class ContinuousMove : public MonoBehaviorHelper {
    HS_COMPONENT(ContinuousMove)
public:
    bool BLOCK_ME = false;
    engine::Ref<engine::Transform> spikes;
    engine::Ref<engine::Transform> spikeToClone;
    bool isMoving = false;
    float speed = 1;
    std::vector<engine::Transform*> l;

    void DoMove() { isMoving = true; }
    void StopMove() { isMoving = false; }
    void Reposition();
    // Puts the wall at the left edge of a view centred on `viewCentreX` whose half-height is the
    // smaller of the camera's present one and `settledHalfHeight` (the size the view is zooming
    // to): the wall is in sight now and once the zoom has settled.
    void RepositionBehind(float viewCentreX, float settledHalfHeight);
    void DoContinueRestart();

    void Awake() override { speed = 1; }
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;
    void RemapRefs(const engine::CloneMap& map) override;

private:
    void OnSetPoint(int p);
    float GetDistance();
    void DoMoveSpikes();
};

}  // namespace hop
