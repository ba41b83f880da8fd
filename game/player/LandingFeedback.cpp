#include "game/player/LandingFeedback.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/TweenShortcuts.h"
#include "engine/scene/CloneMap.h"
#include "game/run/GameManager.h"
#include "game/world/MainCameraManager.h"

namespace hop {

void LandingFeedback::RemapRefs(const engine::CloneMap& map) {
    map.Remap(body);
    map.Remap(dust);
    map.Remap(sparkles);
}

void LandingFeedback::OnEnable() { GameManager::OnSetPoint.Subscribe<&LandingFeedback::OnSetPoint>(this); }
void LandingFeedback::OnDisable() { GameManager::OnSetPoint.Unsubscribe<&LandingFeedback::OnSetPoint>(this); }

void LandingFeedback::Start() {
    GameManager* gm = gameManager();
    bestBefore_ = gm ? gm->GestBestScore() : 0;
    lastPoint_ = gm ? gm->GetPoint() : 0;
}

void LandingFeedback::OnSetPoint(int point) {
    const bool scored = point > lastPoint_;
    lastPoint_ = point;
    if (!scored) return;
    const float z = ZoomOut();
    Squash(z);
    const engine::Vec3 at = transform().position();
    if (engine::ParticleSystem* d = dust.get()) {
        // Out to both sides along the platform's top, drifting up as they fade; from the
        // character's feet, as large and as far on screen at every zoom.
        engine::ParticleSystem::Burst b;
        b.position = {at.x, at.y - 0.3f, at.z};
        b.count = 5;
        b.speedMin = 1.5f * z;
        b.speedMax = 3.2f * z;
        b.gravity = -2.0f * z;
        b.lifetime = 0.4f;
        b.startSize = 0.55f * z;
        b.endSize = 0.25f * z;
        b.colorA = {1, 1, 1, 0.8f};
        b.colorB = {1, 1, 1, 0.55f};
        b.spread = 0.1f * z;
        b.angleMin = 160;
        b.angleMax = 185;
        d->Emit(b);
        b.angleMin = -5;
        b.angleMax = 20;
        d->Emit(b);
    }
    // A new best over earlier runs (a first run has none to beat).
    if (!celebrated_ && bestBefore_ > 0 && point > bestBefore_) {
        celebrated_ = true;
        if (engine::ParticleSystem* s = sparkles.get()) {
            engine::ParticleSystem::Burst b;
            b.position = at;
            b.count = 28;
            b.speedMin = 3.5f;
            b.speedMax = 8;
            b.gravity = 7;
            b.lifetime = 0.9f;
            b.startSize = 0.5f;
            b.endSize = 0.12f;
            b.colorA = engine::Color::Hex(0xFFD23F);
            b.colorB = engine::Color::Hex(0xFFFFFF);
            b.spread = 0.2f;
            s->Emit(b);
        }
    }
}

float LandingFeedback::ZoomOut() {
    engine::Camera* c = cam();
    const MainCameraManager* m = mainCameraManager();
    const float closest = m ? m->maxZoomIn : 15.0f;
    if (!c || closest <= 0) return 1;
    const float z = c->orthographicSize / closest;
    return z > 1 ? z : 1;
}

void LandingFeedback::Squash(float zoomOut) {
    engine::Transform* t = body.get();
    if (!t) return;
    if (!squash_.IsActive()) rest_ = t->localScale();
    squash_.Kill();
    // Flattened along the world's vertical, whichever way a hop has turned the body; as many
    // pixels out of shape at every zoom, up to a limit that still reads as the same body.
    const float z = t->eulerAngles().z * engine::kDeg2Rad;
    const bool turned = std::fabs(engine::Sin(z)) > 0.7f;
    const float amount = std::min(kSquash * zoomOut, kMostSquash);
    const float wide = 1 + amount, flat = 1 - amount;
    t->SetLocalScale({rest_.x * (turned ? flat : wide), rest_.y * (turned ? wide : flat), rest_.z});
    squash_ = engine::DOScale(*t, rest_, kSquashTime).SetEase(engine::Ease::OutBack, 2.0f);
}

}  // namespace hop
