#pragma once
// What the world shows of a good hop: the body squashes on landing and springs back while a puff
// of dust leaves its feet; the hop that beats the best score of earlier runs sets off a burst of
// sparkles, once a run. Only pictures move: nothing here feeds back into the game.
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
    void Squash();

    int lastPoint_ = 0;
    int bestBefore_ = 0;
    bool celebrated_ = false;
    engine::Vec3 rest_{0, 0, 0};
    engine::Tween squash_;
};

}  // namespace hop
