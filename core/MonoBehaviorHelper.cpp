/*
 * Resolves the scene's shared objects for the components that derive from it. The manager getters
 * hand their own cache to Lookup, the player's transform is reached through playerManager, and the
 * camera getters ask for the scene's main camera. Each getter can return null, so callers test the
 * result before use.
 */
#include "core/MonoBehaviorHelper.h"

#include "audio/SoundManager.h"
#include "core/GameManager.h"
#include "platform/Scene.h"
#include "player/PlayerManager.h"
#include "ui/CanvasManager.h"
#include "world/ColorManager.h"
#include "world/ContinuousMove.h"
#include "world/MainCameraManager.h"

namespace hop {

// A failed search leaves the cache empty, so the next call searches again. Once cached, an object
// is returned even if it has since been deactivated.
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
    if (!pm) return nullptr;
    if (!_playerTransform) _playerTransform = &pm->transform();
    return _playerTransform.get();
}

engine::Camera* MonoBehaviorHelper::cam() {
    if (!_cam) _cam = engine::Camera::main(scene());
    return _cam.get();
}

engine::Transform* MonoBehaviorHelper::camTransform() {
    // Finds the main camera itself instead of calling cam(), so the two caches fill independently.
    if (!_camTransform) {
        if (engine::Camera* c = engine::Camera::main(scene())) _camTransform = &c->transform();
    }
    return _camTransform.get();
}

}  // namespace hop
