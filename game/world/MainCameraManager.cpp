#include "game/world/MainCameraManager.h"

#include <algorithm>

#include "engine/anim/TweenShortcuts.h"
#include "engine/base/Time.h"
#include "game/player/PlayerManager.h"
#include "game/run/GameManager.h"
#include "game/ui/CanvasManager.h"
#include "game/world/ContinuousMove.h"

namespace hop {

namespace {
float Lerp01(float a, float b, float t) { return a + (b - a) * engine::Clamp01(t); }
}  // namespace

float MainCameraManager::animTime() const { return PlayerManager::animTime; }

void MainCameraManager::OnEnable() {
    PlayerManager::OnPlayerJumpStarted.Subscribe<&MainCameraManager::OnPlayerJumpStarted>(this);
    PlayerManager::OnPlayerJumpEnded.Subscribe<&MainCameraManager::OnPlayerJumpEnded>(this);
    GameManager::OnGameOverStarted.Subscribe<&MainCameraManager::OnGameOverStarted>(this);
    CanvasManager::OnAnimationTransitionOutStart.Subscribe<&MainCameraManager::OnAnimationTransitionOutStart>(this);
}

void MainCameraManager::OnDisable() {
    PlayerManager::OnPlayerJumpStarted.Unsubscribe<&MainCameraManager::OnPlayerJumpStarted>(this);
    PlayerManager::OnPlayerJumpEnded.Unsubscribe<&MainCameraManager::OnPlayerJumpEnded>(this);
    GameManager::OnGameOverStarted.Unsubscribe<&MainCameraManager::OnGameOverStarted>(this);
    CanvasManager::OnAnimationTransitionOutStart.Unsubscribe<&MainCameraManager::OnAnimationTransitionOutStart>(this);
}

// The scene places the camera on the character and the run controller fills its pools while the
// scene loads, so by the camera's first start step the view is known: the parallax sprites fill it
// here, once, before the opening zoom shrinks it for a moment.
void MainCameraManager::Start() {
    if (GameManager* gm = gameManager()) gm->DoSpawnParallax();
}

void MainCameraManager::UpdatePos(engine::Vec3, engine::Vec3 finalPos) {
    engine::Vec3 target{finalPos.x, finalPos.y + yDecal, transform().position().z};
    engine::DOMove(transform(), target, animTime());
}

float MainCameraManager::GetDistance() {
    ContinuousMove* spikes = continuousMove();
    if (!spikes) return 0;
    return (transform().position().x - spikes->transform().position().x) * 2;
}

void MainCameraManager::Update() {
    engine::Camera* c = cam();
    ContinuousMove* spikes = continuousMove();
    if (!canZoom || !c || (spikes && spikes->BLOCK_ME)) return;
    const float dt = engine::Time::Main().deltaTime();
    float size = c->orthographicSize;
    if (isGameOver) {
        size = Lerp01(size, maxZoomIn, zoomSpeed() * dt);
    } else {
        // A screen taller than 9:16 shows less width at a size: it zooms out as far as 9:16 would
        // widen, so the spikes stay in view at the left edge on every phone.
        const float d = GetDistance() * std::max(1.0f, kTallestAspectKept / c->aspect());
        const float target = maxZoomIn > d ? maxZoomIn : d;
        const float rate = size < target ? 10.0f : 4.0f;
        size = Lerp01(size, target, rate * dt);
    }
    c->orthographicSize = size;
}

void MainCameraManager::OnAnimationTransitionOutStart() {
    if (engine::Transform* pt = playerTransform()) {
        engine::Vec3 p = transform().position();
        transform().SetPosition({p.x, pt->position().y + yDecal, p.z});
    }
    canZoom = true;
    StartRoutine(Opening());
}

engine::Routine MainCameraManager::Opening() {
    co_await engine::WaitForSecondsRealtime{0.2f};
    canZoom = false;
    if (engine::Camera* c = cam()) {
        float e = c->orthographicSize;
        c->orthographicSize = 1;
        engine::DOOrthoSize(*c, e, 1.0f).OnComplete([this] { canZoom = true; });
    }
    CanvasManager::OnAnimationTransitionOutStart.Unsubscribe<&MainCameraManager::OnAnimationTransitionOutStart>(this);
}

}  // namespace hop
