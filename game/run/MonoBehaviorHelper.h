#pragma once
// Scene-service base: lazily cached look-ups of the scene's one object of each main service.
// A cache is filled by the first read that finds its service and emptied only when that
// service's object dies (the weak reference then reads empty and the next read searches again).
#include "engine/render/Renderers.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

namespace hop {

class GameManager;
class PlayerManager;
class SoundManager;
class MainCameraManager;
class ColorManager;
class ContinuousMove;
class CanvasManager;

class MonoBehaviorHelper : public engine::Component {
public:
    GameManager* gameManager();
    PlayerManager* playerManager();
    engine::Transform* playerTransform();
    SoundManager* soundManager();
    engine::Camera* cam();
    MainCameraManager* mainCameraManager();
    engine::Transform* camTransform();
    ColorManager* colorManager();
    ContinuousMove* continuousMove();
    CanvasManager* canvasManager();

private:
    template <class T>
    T* Lookup(engine::Ref<T>& cache);

    engine::Ref<GameManager> _gameManager;
    engine::Ref<PlayerManager> _playerManager;
    engine::Ref<engine::Transform> _playerTransform;
    engine::Ref<SoundManager> _soundManager;
    engine::Ref<engine::Camera> _cam;
    engine::Ref<MainCameraManager> _mainCameraManager;
    engine::Ref<engine::Transform> _camTransform;
    engine::Ref<ColorManager> _colorManager;
    engine::Ref<ContinuousMove> _continuousMove;
    engine::Ref<CanvasManager> _canvasManager;

public:
    // A copy starts with empty caches: a clone looks its services up for itself.
    MonoBehaviorHelper() = default;
    MonoBehaviorHelper(const MonoBehaviorHelper& o) : engine::Component(o) {}
};

}  // namespace hop
