#pragma once
// Run controller: the run's counters and their events, the first touch that starts the run, the
// two steps of the game over, and the platform path generator with its pool (object pool: the
// platforms are copies of one template, recycled by deactivation).
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Event.h"
#include "engine/base/Math.h"
#include "game/run/Item.h"
#include "game/run/MonoBehaviorHelper.h"
#include "game/run/Score.h"

namespace hop {

class PlatformLogic;
class ParallaxSprite;

// What the generator laid in one slot (for tools and the simulator's trace).
struct SlotLaid {
    int index;
    bool platform, diamond, best, last;
    engine::Vec2 position;
};

class GameManager : public MonoBehaviorHelper {
    HS_COMPONENT(GameManager)
public:
    using _GameStart = engine::Event<>;
    using _GameOverStart = engine::Event<>;
    using _GameOverEnd = engine::Event<>;
    using _SetPoint = engine::Event<int>;
    using _SetDiamond = engine::Event<int>;
    using _SetLife = engine::Event<int>;
    static _GameStart OnGameStart;
    static _GameOverStart OnGameOverStarted;
    static _GameOverEnd OnGameOverEnded;
    static _SetPoint OnSetPoint;
    static _SetDiamond OnSetDiamond;
    static _SetLife OnSetLife;

    // Scene settings and state.
    engine::Ref<engine::Transform> obstacleRectanglePrefab;
    std::vector<PlatformLogic*> obstacleRectanglePrefabList;
    engine::Ref<engine::Transform> paralaxSpritePrefab;
    std::vector<ParallaxSprite*> paralaxSpriteList;
    Score SCORE;
    Item LIFE{ItemType::LIFE, 3};
    bool authenticated = false;
    // The leaderboard scores go to and the leaderboard screen opens on (a deployment setting).
    std::string leaderboardId;
    const float smallSpace = 3.0f;
    engine::Vec2 lastPos;
    int countSpawn = 0;
    int diamondSpawnCount = 0;
    bool lastIsBig = false;
    int positionDisplayedBest = -1;
    int positionDisplayedLast = -1;

    // Counters.
    int AddPoint(int p);
    int GetPoint() const { return SCORE.GetPoint(); }
    int GestBestScore() const { return SCORE.GetBest(); }
    int GestLastScore() const { return SCORE.GetLast(); }
    bool HaveLife() const { return LIFE.GetCount() > 0; }
    int GetLife() const { return LIFE.GetCount(); }
    int AddLife(int n);
    // The diamond balance lives only in the store ("DIAMOND"); a negative stored value is repaired.
    int diamond();
    void SetDiamond(int value);
    // Adds `n` (negative: spends) to the balance, stopping at the limits of int; one flush.
    int AddDiamond(int n);

    // Run steps.
    void OnTouchScreen();
    void OnStart();
    // The first touch has started the run (it stays started through game overs and continues).
    bool started() const { return started_; }
    void GameOverStart();
    void GameOverEnd();
    void Pause();
    void Resume();

    // Generator.
    PlatformLogic* CreateRectangle();
    void CreateListRectangle(int i);
    PlatformLogic* GetRectangle();
    int GetCount() const;
    void DoSpawn();
    void DoSpawnStart();

    // Parallax pool (game/run/GameManagerParallax.cpp).
    ParallaxSprite* CreateParallax();
    void CreateListParallax(int i);
    ParallaxSprite* GetParallaxSprite();
    void DoSpawnParallax();
    void AddNewParallax();

    // Games service and store links (game/run/GameManagerServices.cpp).
    void LogIn();
    void LogOut();
    void PostToLeaderboard(int score);
    void ShowLeaderboardUI();
    void Like();
    void GoToApp(std::string_view appId);

    // Sees every slot laid; nullptr for none.
    static void (*slotObserver)(const SlotLaid&);

    GameManager() = default;
    GameManager(const GameManager& o);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnApplicationQuit() override;

private:
    engine::Routine FirstStart();
    bool started_ = false;
};

}  // namespace hop
