#pragma once
// Ready-made tweens of transforms, sprite renderers, canvas groups and cameras on
// TweenManager::Main(). Each is keyed by the transform, renderer, group or camera it animates (TweenManager::KillTarget(&transform)
// stops them) and is dropped once that target is destroyed (a transform's object, a component).
// Coordinate tweens (DOMoveX, DOLocalMoveY, ...) write only their own coordinate, so an x and a y
// tween can run on one transform together. Other targets use TweenManager::To the way these do.
#include "engine/anim/Tween.h"
#include "engine/render/Renderers.h"
#include "engine/scene/Transform.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {

// World position.
Tween DOMove(Transform& t, Vec3 to, float duration);
Tween DOMoveX(Transform& t, float x, float duration);
Tween DOMoveY(Transform& t, float y, float duration);
// Local position.
Tween DOLocalMove(Transform& t, Vec3 to, float duration);
Tween DOLocalMoveX(Transform& t, float x, float duration);
Tween DOLocalMoveY(Transform& t, float y, float duration);
// Local scale; the float form scales x, y and z alike.
Tween DOScale(Transform& t, Vec3 to, float duration);
Tween DOScale(Transform& t, float uniform, float duration);
// Euler angles in degrees, world or local (see RotateMode).
Tween DORotate(Transform& t, Vec3 euler, float duration, RotateMode mode = RotateMode::Fast);
Tween DOLocalRotate(Transform& t, Vec3 euler, float duration, RotateMode mode = RotateMode::Fast);
// Jitters the local position around where it is at start and puts it back exactly at the end
// (see TweenManager::Shake).
Tween ShakePosition(Transform& t, float duration, float strength, int vibrato = 10, float randomness = 90,
                    bool snapping = false);

// Sprite tint, and its alpha alone.
Tween DOColor(SpriteRenderer& r, Color to, float duration);
Tween DOFade(SpriteRenderer& r, float alpha, float duration);

// A canvas group's opacity (a screen fading in or out; game/ui/ScreenFader.h adds what it lets through).
Tween DOFade(CanvasGroup& g, float alpha, float duration);

// Camera half-height and background colour.
Tween DOOrthoSize(Camera& c, float size, float duration);
Tween DOBackgroundColor(Camera& c, Color to, float duration);

// A float reached through a getter and a setter, keyed by `target`.
Tween DOFloat(const void* target, TweenGetter<float> getter, TweenSetter<float> setter, float to, float duration,
              const AliveFlag& alive = {});
// A float from `from` to `to` handed to `onValue` at every step, keyed by nothing.
Tween DOVirtualFloat(float from, float to, float duration, TweenSetter<float> onValue);

}  // namespace engine
