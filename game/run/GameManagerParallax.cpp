// GameManager's pool of parallax sprites: copies of one template, children of the run controller,
// free while inactive. The pool only grows, and only when every sprite is in use.
#include "engine/base/Random.h"
#include "engine/scene/Scene.h"
#include "game/run/GameManager.h"
#include "game/world/ParallaxSprite.h"
#include "game/world/RendererExtensions.h"

namespace hop {

namespace {

float HalfWidth(const ParallaxSprite& p) { return p.rend ? p.rend->bounds().extents.x : 0.0f; }

bool Visible(const ParallaxSprite& p, const engine::Camera& c) {
    return p.rend && RendererExtensions::IsVisibleFrom(*p.rend, c);
}

}  // namespace

ParallaxSprite* GameManager::CreateParallax() {
    engine::Transform* tmpl = paralaxSpritePrefab.get();
    if (!tmpl) return nullptr;
    engine::GameObject& copy = scene().Instantiate(tmpl->gameObject(), &gameObject(), false);
    copy.SetActive(false);
    auto* p = copy.GetComponent<ParallaxSprite>();
    if (p) paralaxSpriteList.push_back(p);
    return p;
}

void GameManager::CreateListParallax(int i) {
    for (int k = 0; k < i; ++k) CreateParallax();
}

ParallaxSprite* GameManager::GetParallaxSprite() {
    for (ParallaxSprite* p : paralaxSpriteList)
        if (!p->gameObject().activeInHierarchy()) return p;
    return CreateParallax();
}

void GameManager::DoSpawnParallax() {
    engine::Camera* c = cam();
    if (!c) return;
    const float h = 2 * c->orthographicSize;
    const float w = h * c->aspect();
    const engine::Vec3 cp = c->transform().position();
    const float gz = transform().position().z;
    for (int i = 0; i < 10; ++i) {
        ParallaxSprite* p = GetParallaxSprite();
        if (!p) return;
        const float s = engine::Random::Range(0.3f, 3.0f);
        p->transform().SetLocalScale({s, s, 0});
        if (p->rend) p->rend->sortingOrder = ParallaxSprite::SortingOrderForScale(s);
        const float e = HalfWidth(*p);
        const float r1 = engine::Random::Range(0.0f, 0.5f);
        const float r2 = engine::Random::Range(2.0f, 4.0f);
        const float fi = static_cast<float>(i);
        // Large sprites start low and step upward, small ones start high and step downward.
        const float y = s > 1 ? cp.y - h * r1 + r2 * fi : cp.y + h * r1 - r2 * fi;
        const float x = cp.x - w / 2 + 2 * e * fi;
        p->transform().SetPosition({x, y, gz});
        p->gameObject().SetActive(true);
        if (!Visible(*p, *c)) {
            p->gameObject().SetActive(false);
            return;
        }
    }
}

void GameManager::AddNewParallax() {
    engine::Camera* c = cam();
    engine::Transform* player = playerTransform();
    if (!c || !player) return;
    ParallaxSprite* p = GetParallaxSprite();
    if (!p) return;
    const float h = 2 * c->orthographicSize;
    const float w = h * c->aspect();
    const engine::Vec3 pp = player->position();
    const float gz = transform().position().z;
    const float s = engine::Random::Range(1.0f, 5.0f);
    p->transform().SetLocalScale({s, s, 0});
    const float rx = engine::Random::Range(w / 2, w);
    const float e = HalfWidth(*p);
    const float ry = engine::Random::Range(0.0f, 0.5f);
    // At least half a view ahead of the character, between its height and half a view above.
    p->transform().SetPosition({pp.x + rx + s * 2 * e, pp.y + h * ry, gz});
    p->gameObject().SetActive(true);
}

}  // namespace hop
