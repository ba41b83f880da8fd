#include "game/world/ParallaxSprite.h"

#include "engine/anim/TweenShortcuts.h"
#include "engine/scene/CloneMap.h"
#include "game/player/PlayerManager.h"
#include "game/run/GameManager.h"
#include "game/world/RendererExtensions.h"

namespace hop {

void ParallaxSprite::RemapRefs(const engine::CloneMap& map) { map.Remap(rend); }

void ParallaxSprite::OnEnable() {
    PlayerManager::OnPlayerJump.Subscribe<&ParallaxSprite::OnPlayerJump>(this);
    engine::TweenManager::Main().KillTarget(&transform());
}

void ParallaxSprite::OnDisable() {
    PlayerManager::OnPlayerJump.Unsubscribe<&ParallaxSprite::OnPlayerJump>(this);
    engine::TweenManager::Main().KillTarget(&transform());
}

bool ParallaxSprite::IsVisibleByCam() {
    engine::Camera* c = cam();
    return c && rend && RendererExtensions::IsVisibleFrom(*rend, *c);
}

float ParallaxSprite::smoothing() const { return transform().localScale().x; }

int ParallaxSprite::SortingOrderForScale(float s) {
    const int k = static_cast<int>(s * 10);  // truncated toward zero
    return s > 1 ? k / 10 : -k / 10;
}

void ParallaxSprite::OnPlayerJump(float animTime, float distX, float distY, float jumpHeight) {
    const float s = smoothing();
    const engine::Vec3 p = transform().position();
    const float ty = p.y - s * distY;
    const float tx = p.x - s * distX;
    const float th = animTime * 0.5f;
    const float half = s * th;

    // Dip below the target by the arc's height, then settle on it: the character's arc mirrored.
    engine::DOMoveY(transform(), ty - jumpHeight, half).OnComplete([this, ty, half] {
        engine::DOMoveY(transform(), ty, half).SetEase(engine::Ease::Linear);
    });
    // Earlier glides still running are left alone: a big sprite glides for longer than a hop.
    engine::DOMoveX(transform(), tx, s * animTime).OnComplete([this] {
        if (IsVisibleByCam()) return;
        gameObject().SetActive(false);
        if (GameManager* gm = gameManager()) gm->AddNewParallax();
    });
}

}  // namespace hop
