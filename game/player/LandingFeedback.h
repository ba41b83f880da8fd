#pragma once
// What the world shows of a good hop: the body squashes on landing and springs back while a puff
// of dust leaves its feet; the hop that beats the best score of earlier runs sets off a burst of
// sparkles, once a run. Only pictures move: nothing here feeds back into the game.
//
// The world shrinks on screen as the camera zooms out, the character with it: the squash and
// the dust grow with the zoom (against the camera's closest zoom in play, where they were set),
// so they read on screen as they do at the start of a run.
#include "engine/anim/Tween.h"
#include "engine/render/ParticleSystem.h"
#include "game/run/MonoBehaviorHelper.h"

namespace hop {

class LandingFeedback : public MonoBehaviorHelper {
    HS_COMPONENT(LandingFeedback)
public:
    engine::Ref<engine::Transform> body;
    engine::Ref<engine::ParticleSystem> dust;
    engine::Ref<engine::ParticleSystem> sparkles;

    static constexpr float kSquashTime = 0.18f;
    // How far a landing widens and flattens the body at the closest zoom, and at most.
    static constexpr float kSquash = 0.22f;
    static constexpr float kMostSquash = 0.6f;

    // How many times wider the view is than at the closest zoom in play (1 when closer).
    float ZoomOut();

    // The hop landed and scored: `point` is the new score.
    void OnSetPoint(int point);
    bool celebrated() const { return celebrated_; }

    LandingFeedback() = default;
    LandingFeedback(const LandingFeedback& o) : MonoBehaviorHelper(o), body(o.body), dust(o.dust), sparkles(o.sparkles) {}

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void RemapRefs(const engine::CloneMap& map) override;

private:
    void Squash(float zoomOut);

    int lastPoint_ = 0;
    int bestBefore_ = 0;
    bool celebrated_ = false;
    engine::Vec3 rest_{0, 0, 0};
    engine::Tween squash_;
};

}  // namespace hop
