#pragma once
// The character: the two hops with their landing check, the three faces, the game over, the
// continue and the worn mask.
#include <vector>

#include "engine/base/Event.h"
#include "engine/render/Renderers.h"
#include "engine/render/Sprite.h"
#include "game/player/PlayerState.h"
#include "game/run/MonoBehaviorHelper.h"

namespace hop {

class PlatformLogic;

class PlayerManager : public MonoBehaviorHelper {
    HS_COMPONENT(PlayerManager)
public:
    using PlayerJumpStart = engine::Event<>;
    using PlayerJumpEnd = engine::Event<>;
    using PlayerJump = engine::Event<float, float, float, float>;

    bool canJump = false;
    bool isGameOver = false;
    engine::Ref<engine::SpriteRenderer> mask;
    engine::Texture HeroSprite;
    engine::Texture SadSprite;
    engine::Texture FallingSprite;
    std::vector<engine::SpriteRef> listMask;
    engine::Ref<engine::MeshRenderer> HeroRenderer;
    static PlayerJumpStart OnPlayerJumpStarted;
    static PlayerJumpEnd OnPlayerJumpEnded;
    // (animTime, distX, distY, jumpHeight)
    static PlayerJump OnPlayerJump;
    static constexpr float animTime = 0.12f;
    bool isDoingMoveX = false;
    bool isDoingMoveY = false;
    bool isDoingRotate = false;
    engine::Ref<engine::Transform> spriteTransform;
    engine::Ref<engine::Transform> shadowTransform;
    static constexpr float jumpHeight = 0.2f;

    bool isMoving() const { return isDoingMoveX || isDoingMoveY || isDoingRotate; }

    void LaunchGameOver();
    void Continue();
    void SetMask(const engine::SpriteRef& s);
    // The mask the store has chosen for the next run (empty for none or a stored index outside
    // the list): what the shop marks as worn, although the character shows it from the next load.
    engine::SpriteRef ChosenMask() const;
    PlayerState state() const { return state_; }

    float GetFinalPosX(bool isSmall);
    float GetFinalPosY(bool isSmall);
    engine::Vec3 GetFinalVector(bool isSmall) { return {GetFinalPosX(isSmall), GetFinalPosY(isSmall), 0}; }

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void RemapRefs(const engine::CloneMap& map) override;

private:
    // What a movement calls when it ends (every hop passes the same one).
    using MoveCallback = void (PlayerManager::*)(bool isSmall);

    void OnTouchLeft() { DoMove(true); }
    void OnTouchRight() { DoMove(false); }
    void DoMove(bool isSmall);
    void DoMoveX(bool isSmall, MoveCallback callback);
    void DoMoveY(bool isSmall, MoveCallback callback);
    void DoRotate(bool isSmall, MoveCallback callback);
    void OnMovementEnded(bool isSmall);
    void CheckIfOnPlatform(bool isSmall);
    void SetState(PlayerState state);
    engine::Routine CoroutLaunchGameOver();
    void ChangePlayerMask();
    void OnAnimationTransitionOutStart();

    PlayerState state_ = PlayerState::Normal;
    // Where the character was when the last game over began (a hop still in the air carries it
    // on; a continue puts it at or ahead of here).
    float deathX_ = 0;
    std::vector<PlatformLogic*> platforms_;
};

}  // namespace hop
