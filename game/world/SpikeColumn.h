#pragma once
// The picture of the spike wall, kept over the whole height of the view: the row gets strips of
// more spikes above and below (children of its end spikes, so they jiggle with it) and is moved
// up or down by whole spikes to stay centred on the camera. Only the picture moves; the wall's
// trigger stays.
#include "engine/render/Sprite.h"
#include "game/run/MonoBehaviorHelper.h"

namespace hop {

class ContinuousMove;

class SpikeColumn : public MonoBehaviorHelper {
    HS_COMPONENT(SpikeColumn)
public:
    // A picture of `stripLength` spikes, one unit apart, centred on its pivot.
    engine::SpriteRef strip;
    int stripLength = 8;
    // Strips past each end of the row: with the row's own spikes, 5 of 8 cover a view up to
    // about 130 units tall.
    int stripsPerEnd = 5;

    void Start() override;
    void Update() override;

private:
    void Extend(ContinuousMove& move);
    bool extended_ = false;
};

}  // namespace hop
