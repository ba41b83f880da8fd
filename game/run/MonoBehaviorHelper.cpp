/*
 * Answers a service getter from a weak reference and searches the scene only while that reference
 * is empty. The service getters share Lookup; the camera ones ask the engine for the main camera,
 * and the player's transform is reached through playerManager(). A search can find nothing, so
 * callers must be ready for null.
 */
#include "game/run/MonoBehaviorHelper.h"

#include "engine/scene/Scene.h"
#include "game/audio/SoundManager.h"
#include "game/player/PlayerManager.h"
#include "game/run/GameManager.h"
#include "game/ui/CanvasManager.h"
#include "game/world/ColorManager.h"
#include "game/world/ContinuousMove.h"
#include "game/world/MainCameraManager.h"

namespace hop {

template <class T>
T* MonoBehaviorHelper::Lookup(engine::Ref<T>& cache) {
    if (!cache) cache = scene().FindFirstActive<T>();
    return cache.get();
}

GameManager* MonoBehaviorHelper::gameManager() { return Lookup(_gameManager); }
PlayerManager* MonoBehaviorHelper::playerManager() { return Lookup(_playerManager); }
SoundManager* MonoBehaviorHelper::soundManager() { return Lookup(_soundManager); }
MainCameraManager* MonoBehaviorHelper::mainCameraManager() { return Lookup(_mainCameraManager); }
ColorManager* MonoBehaviorHelper::colorManager() { return Lookup(_colorManager); }
ContinuousMove* MonoBehaviorHelper::continuousMove() { return Lookup(_continuousMove); }
CanvasManager* MonoBehaviorHelper::canvasManager() { return Lookup(_canvasManager); }

engine::Transform* MonoBehaviorHelper::playerTransform() {
    PlayerManager* pm = playerManager();
    // With no player manager the answer is null even if a transform is still cached, so the
    // manager is looked up first.
    if (!pm) return nullptr;
    if (!_playerTransform) _playerTransform = &pm->transform();
    return _playerTransform.get();
}

engine::Camera* MonoBehaviorHelper::cam() {
    if (!_cam) _cam = engine::Camera::main(scene());
    return _cam.get();
}

engine::Transform* MonoBehaviorHelper::camTransform() {
    if (!_camTransform) {
        if (engine::Camera* c = engine::Camera::main(scene())) _camTransform = &c->transform();
    }
    return _camTransform.get();
}

}  // namespace hop
