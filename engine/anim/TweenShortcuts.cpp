/*
 * Binds one property of a scene object to a tween: each function hands TweenManager::Main() a
 * getter, a setter, an end value and a duration, and returns the Tween it gets back. The lambdas
 * hold a plain pointer to the object, and its alive token travels with them. Setters go through
 * the object's own set methods or fields, so a tween shares state with whatever else writes the
 * same property.
 */
#include "engine/anim/TweenShortcuts.h"

namespace engine {
namespace {
TweenManager& M() { return TweenManager::Main(); }
}  // namespace

Tween DOMove(Transform& t, Vec3 to, float duration) {
    // The address serves as the tween's key, while the token tells the manager whether the
    // transform still exists. The token matters because the captured pointer does not keep the
    // transform alive.
    return M().To<Vec3>(&t, t.AliveToken(), [p = &t] { return p->position(); }, [p = &t](Vec3 v) { p->SetPosition(v); },
                        to, duration);
}

Tween DOMoveX(Transform& t, float x, float duration) {
    return M().To<float>(
        &t, t.AliveToken(), [p = &t] { return p->position().x; },
        [p = &t](float v) {
            // The whole position is read again at each step, so y and z are whatever they are now.
            // If something else has moved y from 0 to 3 since the last step, the write keeps 3; a
            // vector captured at the start would put 0 back.
            Vec3 w = p->position();
            w.x = v;
            p->SetPosition(w);
        },
        x, duration);
}

Tween DOMoveY(Transform& t, float y, float duration) {
    return M().To<float>(
        &t, t.AliveToken(), [p = &t] { return p->position().y; },
        [p = &t](float v) {
            Vec3 w = p->position();
            w.y = v;
            p->SetPosition(w);
        },
        y, duration);
}

Tween DOLocalMove(Transform& t, Vec3 to, float duration) {
    return M().To<Vec3>(&t, t.AliveToken(), [p = &t] { return p->localPosition(); },
                        [p = &t](Vec3 v) { p->SetLocalPosition(v); }, to, duration);
}

Tween DOLocalMoveX(Transform& t, float x, float duration) {
    return M().To<float>(
        &t, t.AliveToken(), [p = &t] { return p->localPosition().x; },
        [p = &t](float v) {
            // Same read, change, write as the world version, but in the parent's space, so a
            // parent that moves meanwhile still carries the object along.
            Vec3 l = p->localPosition();
            l.x = v;
            p->SetLocalPosition(l);
        },
        x, duration);
}

Tween DOLocalMoveY(Transform& t, float y, float duration) {
    return M().To<float>(
        &t, t.AliveToken(), [p = &t] { return p->localPosition().y; },
        [p = &t](float v) {
            Vec3 l = p->localPosition();
            l.y = v;
            p->SetLocalPosition(l);
        },
        y, duration);
}

Tween DOScale(Transform& t, Vec3 to, float duration) {
    return M().To<Vec3>(&t, t.AliveToken(), [p = &t] { return p->localScale(); },
                        [p = &t](Vec3 v) { p->SetLocalScale(v); }, to, duration);
}

// A uniform 2 becomes the target {2, 2, 2}, so a transform scaled {1, 2, 1} ends with equal axes
// rather than keeping its proportions.
Tween DOScale(Transform& t, float uniform, float duration) { return DOScale(t, Vec3{uniform, uniform, uniform}, duration); }

Tween DORotate(Transform& t, Vec3 euler, float duration, RotateMode mode) {
    // Angles wrap, so they do not go through the plain Vec3 tween: blending 350 to 10 degrees as
    // numbers would sweep back over 340 degrees, although the two headings are 20 apart. The mode
    // goes along for that reason.
    return M().ToRotation(&t, t.AliveToken(), [p = &t] { return p->eulerAngles(); },
                          [p = &t](Vec3 v) { p->SetEulerAngles(v); }, euler, duration, mode);
}

Tween DOLocalRotate(Transform& t, Vec3 euler, float duration, RotateMode mode) {
    return M().ToRotation(&t, t.AliveToken(), [p = &t] { return p->localEulerAngles(); },
                          [p = &t](Vec3 v) { p->SetLocalEulerAngles(v); }, euler, duration, mode);
}

Tween ShakePosition(Transform& t, float duration, float strength, int vibrato, float randomness, bool snapping) {
    return M().Shake(&t, t.AliveToken(), [p = &t] { return p->localPosition(); },
                     [p = &t](Vec3 v) { p->SetLocalPosition(v); }, duration, strength, vibrato, randomness, snapping);
}

Tween DOColor(SpriteRenderer& r, Color to, float duration) {
    // The whole colour is written, alpha included, so a DOFade running on the same renderer
    // competes with this tween for alpha.
    return M().To<Color>(&r, r.AliveToken(), [p = &r] { return p->color; }, [p = &r](Color c) { p->color = c; }, to,
                         duration);
}

Tween DOFade(SpriteRenderer& r, float alpha, float duration) {
    return M().To<float>(&r, r.AliveToken(), [p = &r] { return p->color.a; }, [p = &r](float a) { p->color.a = a; },
                         alpha, duration);
}

Tween DOFade(CanvasGroup& g, float alpha, float duration) {
    return M().To<float>(&g, g.AliveToken(), [p = &g] { return p->alpha; }, [p = &g](float a) { p->alpha = a; }, alpha,
                         duration);
}

Tween DOOrthoSize(Camera& c, float size, float duration) {
    return M().To<float>(&c, c.AliveToken(), [p = &c] { return p->orthographicSize; },
                         [p = &c](float s) { p->orthographicSize = s; }, size, duration);
}

Tween DOBackgroundColor(Camera& c, Color to, float duration) {
    return M().To<Color>(&c, c.AliveToken(), [p = &c] { return p->backgroundColor; },
                         [p = &c](Color v) { p->backgroundColor = v; }, to, duration);
}

Tween DOFloat(const void* target, TweenGetter<float> getter, TweenSetter<float> setter, float to, float duration,
              const AliveFlag& alive) {
    // The caller's functions are moved into the tween. With the default empty flag nothing here
    // ties the tween to the lifetime of what they capture, so the caller has to keep that valid
    // while the tween runs.
    return M().To<float>(target, alive, std::move(getter), std::move(setter), to, duration);
}

Tween DOVirtualFloat(float from, float to, float duration, TweenSetter<float> onValue) {
    // There is no property to read, so the getter returns the constant start value. With a null
    // target there is no object to stop the tween by; the returned Tween is the caller's hold on
    // it.
    return M().To<float>(nullptr, {}, [from] { return from; }, std::move(onValue), to, duration).From(from);
}

}  // namespace engine
