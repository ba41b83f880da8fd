/*
 * Drives the wall from game events: a game start or a hop sets isMoving, game over clears it, and
 * Update advances the wall only while it is set and BLOCK_ME is not. Start places the wall at the
 * left edge of the view and builds the row of spikes from one template, which then sways in an
 * endless tween independent of isMoving.
 */
#include "game/world/ContinuousMove.h"

#include <algorithm>

#include "engine/anim/TweenShortcuts.h"
#include "engine/base/Time.h"
#include "engine/physics/Collider2D.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/Scene.h"
#include "game/player/PlayerManager.h"
#include "game/run/GameManager.h"
#include "game/run/PlatformLogic.h"

namespace hop {

void ContinuousMove::RemapRefs(const engine::CloneMap& map) {
    map.Remap(spikes);
    map.Remap(spikeToClone);
}

void ContinuousMove::OnEnable() {
    GameManager::OnGameStart.Subscribe<&ContinuousMove::DoMove>(this);
    GameManager::OnGameOverStarted.Subscribe<&ContinuousMove::StopMove>(this);
    GameManager::OnSetPoint.Subscribe<&ContinuousMove::OnSetPoint>(this);
    // A hop also starts the wall, so it moves again after StopMove as soon as the character jumps.
    PlayerManager::OnPlayerJumpStarted.Subscribe<&ContinuousMove::DoMove>(this);
}

void ContinuousMove::OnDisable() {
    GameManager::OnGameStart.Unsubscribe<&ContinuousMove::DoMove>(this);
    GameManager::OnGameOverStarted.Unsubscribe<&ContinuousMove::StopMove>(this);
    GameManager::OnSetPoint.Unsubscribe<&ContinuousMove::OnSetPoint>(this);
    PlayerManager::OnPlayerJumpStarted.Unsubscribe<&ContinuousMove::DoMove>(this);
}

// Update divides speed by 100, so one call adds just 0.01 units per second.
void ContinuousMove::OnSetPoint(int) { speed += 1; }

void ContinuousMove::Reposition() {
    engine::Camera* c = cam();
    engine::Transform* ct = camTransform();
    if (!c || !ct) return;
    float o = c->orthographicSize, r = c->aspect();
    engine::Vec3 p = transform().position();
    // Half the view's width left of the camera: a size of 15 and an aspect of 0.5 give 2 * 15 *
    // 0.5 * -0.5 = -7.5.
    p.x = ct->position().x + (2 * o) * r * -0.5f;
    transform().SetPosition(p);
}

void ContinuousMove::RepositionBehind(float viewCentreX, float settledHalfHeight) {
    engine::Camera* c = cam();
    if (!c) return;
    const float o = std::min(c->orthographicSize, settledHalfHeight);
    engine::Vec3 p = transform().position();
    p.x = viewCentreX - o * c->aspect();
    transform().SetPosition(p);
}

void ContinuousMove::DoContinueRestart() { transform().SetPosition(transform().position() + engine::Vec3{0, -2, 0}); }

// Positive while the character is ahead of the wall. Without a character it is 0, which leaves
// Update its base speed.
float ContinuousMove::GetDistance() {
    engine::Transform* pt = playerTransform();
    return pt ? pt->position().x - transform().position().x : 0.0f;
}

void ContinuousMove::Start() {
    Reposition();
    engine::Transform* row = spikes.get();
    engine::Transform* tmpl = spikeToClone.get();
    if (!row || !tmpl) return;
    l.clear();
    l.reserve(51);
    l.push_back(tmpl);
    // Each round adds a pair, one on each side of the centre, and the count is tested between
    // rounds. A row that holds only the template gets 25 rounds and ends with 51 children, the
    // size reserved above.
    for (int a = 1; row->childCount() < 50; ++a) {
        for (float side : {-1.0f, 1.0f}) {
            engine::GameObject& copy = scene().Instantiate(tmpl->gameObject(), &row->gameObject(), false);
            copy.transform().SetLocalScale(tmpl->localScale());
            copy.transform().SetLocalRotation(tmpl->localRotation());
            copy.transform().SetLocalPosition({side * 0.0163f * static_cast<float>(a), 0, 0});
            l.push_back(&copy.transform());
        }
    }
    // Ordered by world height: the lowest spike gets sibling index 0 and sorting order 5, the next
    // one 6, and so on.
    std::sort(l.begin(), l.end(), [](engine::Transform* a, engine::Transform* b) { return a->position().y < b->position().y; });
    const int n = std::min(row->childCount(), static_cast<int>(l.size()));
    for (int i = 0; i < n; ++i) {
        engine::Transform* t = l[static_cast<size_t>(i)];
        t->SetSiblingIndex(i);
        if (auto* sr = t->gameObject().GetComponent<engine::SpriteRenderer>()) sr->sortingOrder = t->GetSiblingIndex() + 5;
    }
    DoMoveSpikes();
}

void ContinuousMove::DoMoveSpikes() {
    engine::Transform* row = spikes.get();
    if (!row) return;
    engine::Vec3 lp = row->localPosition();
    // The sway reaches a third of the 0.0163 spacing to either side.
    lp.x = -0.0054333336f;
    row->SetLocalPosition(lp);
    // Ends an earlier sway first, so that a repeated call does not leave two tweens moving the
    // same row.
    engine::TweenManager::Main().KillTarget(row);
    engine::DOLocalMoveX(*row, 0.0054333336f, 0.3f).SetLoops(-1, engine::LoopType::Yoyo);
}

void ContinuousMove::Update() {
    if (BLOCK_ME || !isMoving) return;
    const float dt = engine::Time::Main().deltaTime();
    const float d = GetDistance();
    engine::Vec3 axis{1, 0, 0};
    if (engine::Transform* ct = camTransform()) axis = ct->rotation().Rotate({1, 0, 0});
    engine::Vec3 p = transform().position() + axis * (dt * (d + 5 + speed / 100.0f));
    float py = playerTransform() ? playerTransform()->position().y : p.y;
    // Closes a fraction dt of the height gap, 2% for a frame of 0.02 s. The clamp keeps a long
    // frame from overshooting the character.
    p.y = p.y + (py - p.y) * std::min(std::max(dt, 0.0f), 1.0f);
    p.z = 0;
    transform().SetPosition(p);
}

void ContinuousMove::OnTriggerEnter2D(engine::Collider2D& other) {
    // The platform test comes first and returns, so an object with both components only sinks.
    if (auto* platform = other.gameObject().GetComponent<PlatformLogic>()) {
        platform->DoMove();
        return;
    }
    if (auto* player = other.gameObject().GetComponent<PlayerManager>()) player->LaunchGameOver();
}

}  // namespace hop
