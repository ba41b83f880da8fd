/*
 * Lays the path of platforms from a pool of copies, keeps the run's score, lives and diamonds, and
 * announces their changes through static events. Awake resets the counters, fills both pools and
 * lays the opening path; Start then signs in to the games service. The first touch starts the run.
 * DoSpawn carries the path on from lastPos and countSpawn, which persist between calls. A platform
 * is free while inactive, so deactivating one both recycles it and makes room for DoSpawn to lay
 * another.
 */
#include "game/run/GameManager.h"

#include <algorithm>

#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/Time.h"
#include "engine/scene/Scene.h"
#include "engine/store/KeyValueStore.h"
#include "game/audio/SoundManager.h"
#include "game/player/InputTouch.h"
#include "game/run/PlatformLogic.h"
#include "game/run/SaturatingAdd.h"
#include "game/services/GamesSetup.h"

namespace hop {

GameManager::_GameStart GameManager::OnGameStart{"GameManager.OnGameStart"};
GameManager::_GameOverStart GameManager::OnGameOverStarted{"GameManager.OnGameOverStarted"};
GameManager::_GameOverEnd GameManager::OnGameOverEnded{"GameManager.OnGameOverEnded"};
GameManager::_SetPoint GameManager::OnSetPoint{"GameManager.OnSetPoint"};
GameManager::_SetDiamond GameManager::OnSetDiamond{"GameManager.OnSetDiamond"};
GameManager::_SetLife GameManager::OnSetLife{"GameManager.OnSetLife"};

void (*GameManager::slotObserver)(const SlotLaid&) = nullptr;

// Only the scene settings are copied, lastPos among them as the point the path starts from. Pools,
// counters and started_ take their defaults, so a copy does not recycle the original's platforms.
GameManager::GameManager(const GameManager& o)
    : MonoBehaviorHelper(o),
      obstacleRectanglePrefab(o.obstacleRectanglePrefab),
      paralaxSpritePrefab(o.paralaxSpritePrefab),
      leaderboardId(o.leaderboardId),
      lastPos(o.lastPos) {}

void GameManager::Awake() {
    SCORE = Score();
    LIFE = Item(ItemType::LIFE, 3);
    engine::Time::Main().targetFrameRate = 60;
    obstacleRectanglePrefabList.reserve(64);
    CreateListRectangle(10);
    paralaxSpriteList.reserve(32);
    CreateListParallax(10);
    DoSpawnStart();
}

void GameManager::OnEnable() { InputTouch::OnTouchScreen.Subscribe<&GameManager::OnTouchScreen>(this); }
void GameManager::OnDisable() { InputTouch::OnTouchScreen.Unsubscribe<&GameManager::OnTouchScreen>(this); }

void GameManager::Start() { StartRoutine(FirstStart()); }

engine::Routine GameManager::FirstStart() {
    engine::Time::Main().targetFrameRate = 60;
    engine::Application::RequestMemoryCollection();
    SetUpGamesService(leaderboardId);
    // LogIn uses whichever service is active, so the setup has to run before it.
    LogIn();
    co_await engine::WaitForFrame{};
}

void GameManager::OnApplicationQuit() {
    if (auto* store = engine::KeyValueStore::Main()) store->Flush();
}

int GameManager::AddPoint(int p) {
    int total = SCORE.AddPoint(p);
    OnSetPoint.Raise(total);
    return total;
}

int GameManager::AddLife(int n) {
    int count = LIFE.AddToCount(n);
    OnSetLife.Raise(count);
    // A life spent or earned is flushed with whatever its listeners wrote: a crash cannot undo it.
    if (auto* store = engine::KeyValueStore::Main()) store->Flush();
    return count;
}

int GameManager::diamond() {
    auto* store = engine::KeyValueStore::Main();
    int value = store ? store->GetInt("DIAMOND", 0) : 0;
    if (value < 0) {
        engine::Log::Warning("Stored DIAMOND " + std::to_string(value) + " is negative; read as 0");
        // Stores 0 before returning, so a listener that reads the balance back gets 0 without a
        // second repair. A plain read can therefore raise OnSetDiamond.
        SetDiamond(0);
        return 0;
    }
    return value;
}

void GameManager::SetDiamond(int value) {
    if (auto* store = engine::KeyValueStore::Main()) {
        store->SetInt("DIAMOND", value);
        store->Flush();
    }
    OnSetDiamond.Raise(value);
}

int GameManager::AddDiamond(int n) {
    const int value = SaturatingAdd(diamond(), n);
    SetDiamond(value);
    return value;
}

void GameManager::OnTouchScreen() {
    // Dropped at the first touch, so later touches in the run do not reset the score.
    InputTouch::OnTouchScreen.Unsubscribe<&GameManager::OnTouchScreen>(this);
    OnStart();
}

void GameManager::OnStart() {
    started_ = true;
    SCORE.SetPoint(0);
    OnGameStart.Raise();
    OnSetPoint.Raise(0);
}

void GameManager::GameOverStart() { OnGameOverStarted.Raise(); }

void GameManager::GameOverEnd() {
    if (!OnGameOverEnded.HasSubscribers()) return;
    // Listeners run before the Save below, so they cannot count on this run's record being stored
    // yet.
    OnGameOverEnded.Raise();
    if (OnGameOverEnded.HasSubscribers()) {
        // The leaderboard hears the best as it stands once this run's record is stored, and a
        // record is flushed with the run's score: a crash cannot lose it.
        if (SCORE.Save()) {
            if (auto* store = engine::KeyValueStore::Main()) store->Flush();
        }
        // The higher of the two goes out: with a best of 40 and a run of 25, 40 is posted.
        PostToLeaderboard(std::max(SCORE.GetBest(), SCORE.GetPoint()));
    }
}

void GameManager::Pause() {
    if (auto* sm = scene().FindFirstActive<SoundManager>()) sm->MuteAllMusic();
    engine::Time::Main().timeScale = 0;
}

void GameManager::Resume() {
    if (auto* sm = scene().FindFirstActive<SoundManager>()) sm->UnmuteAllMusic();
    engine::Time::Main().timeScale = 1;
    engine::Application::RequestMemoryCollection();
    engine::Time::Main().targetFrameRate = 60;
}

PlatformLogic* GameManager::CreateRectangle() {
    engine::Transform* tmpl = obstacleRectanglePrefab.get();
    if (!tmpl) return nullptr;
    engine::GameObject& copy = scene().Instantiate(tmpl->gameObject(), &gameObject(), false);
    copy.SetActive(false);
    auto* p = copy.GetComponent<PlatformLogic>();
    if (p) obstacleRectanglePrefabList.push_back(p);
    return p;
}

void GameManager::CreateListRectangle(int i) {
    for (int k = 0; k < i; ++k) CreateRectangle();
}

// Reuses the first inactive platform and grows the pool only when all are active. The result is
// still inactive: until the caller activates it, the next call returns the same one.
PlatformLogic* GameManager::GetRectangle() {
    for (PlatformLogic* p : obstacleRectanglePrefabList)
        if (!p->gameObject().activeInHierarchy()) return p;
    return CreateRectangle();
}

// DoSpawn loops until this reaches 50, so the controller must itself be active for its child
// platforms to count.
int GameManager::GetCount() const {
    int n = 0;
    for (PlatformLogic* p : obstacleRectanglePrefabList)
        if (p->gameObject().activeInHierarchy()) ++n;
    return n;
}

void GameManager::DoSpawn() {
    do {
        // Advances for gaps too, which keeps the spacing even: from (0, 0) the first three slots
        // lie at (3, 2), (6, 4) and (9, 6).
        lastPos += engine::Vec2{smallSpace, 2.0f};
        const int c = countSpawn;
        const int last = SCORE.GetLast();
        const int best = SCORE.GetBest();
        // Short-circuit order matters: the draws happen only when their test is reached.
        const bool platform = c == best || c == last || c < engine::Random::Range(5, 15) || lastIsBig ||
                              engine::Random::Range(0, 2) == 0;
        SlotLaid slot{c, platform, false, false, false, lastPos};
        if (!platform) {
            // Forces the next slot to be a platform, so two gaps never come in a row.
            lastIsBig = true;
        } else {
            lastIsBig = false;
            PlatformLogic* p = GetRectangle();
            if (!p) {
                ++countSpawn;
                break;  // no template: nothing to lay
            }
            p->SetPosition(lastPos);
            p->gameObject().SetActive(true);
            if (diamondSpawnCount < c % 30 && engine::Random::Range(0, 5) == 0) {
                p->ActivateDiamond();
                slot.diamond = true;
            }
            if (c == best && positionDisplayedBest == -1) {
                p->ShowBest(true);
                positionDisplayedBest = c;
                slot.best = true;
            } else {
                p->ShowBest(false);
            }
            // Best takes precedence: if both scores are 12, slot 12 shows only the best marker.
            // The else branches clear markers a recycled platform may still carry.
            if (last != best && c == last && positionDisplayedLast == -1) {
                p->ShowLast(true);
                positionDisplayedLast = c;
                slot.last = true;
            } else {
                p->ShowLast(false);
            }
        }
        ++countSpawn;
        if (slotObserver) slotObserver(slot);
    } while (GetCount() < 50);
}

void GameManager::DoSpawnStart() {
    // One DoSpawn call normally leaves 50 platforms active and so uses at least 50 slots. Without
    // a template each call advances a single slot, and the loop still ends at 50.
    while (countSpawn < 50) {
        int before = countSpawn;
        DoSpawn();
        if (countSpawn == before) break;
    }
}

}  // namespace hop
