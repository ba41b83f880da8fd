/*
 * Moves the character in hops and settles how each one ends. A hop runs tweens for y, x and
 * rotation side by side, each reporting to OnMovementEnded; once none is running, a ray down
 * decides between points and game over. The game over is a coroutine that shakes the camera, waits
 * and drops the character, and Continue brings the character back on a standing platform. The mask
 * is stored as an index into listMask, so Awake fills that list before reading the index.
 */
#include "game/player/PlayerManager.h"

#include <string>

#include "engine/anim/TweenShortcuts.h"
#include "engine/base/Log.h"
#include "engine/physics/Physics2D.h"
#include "engine/scene/CloneMap.h"
#include "engine/scene/Scene.h"
#include "engine/store/KeyValueStore.h"
#include "game/audio/SoundManager.h"
#include "game/player/InputTouch.h"
#include "game/run/GameManager.h"
#include "game/run/PlatformLogic.h"
#include "game/ui/CanvasManager.h"
#include "game/ui/MaskIcon.h"
#include "game/world/CameraShake.h"
#include "game/world/ContinuousMove.h"
#include "game/world/MainCameraManager.h"

namespace hop {

PlayerManager::PlayerJumpStart PlayerManager::OnPlayerJumpStarted{"PlayerManager.OnPlayerJumpStarted"};
PlayerManager::PlayerJumpEnd PlayerManager::OnPlayerJumpEnded{"PlayerManager.OnPlayerJumpEnded"};
PlayerManager::PlayerJump PlayerManager::OnPlayerJump{"PlayerManager.OnPlayerJump"};

namespace {
// Straight down, one unit, every layer but the one rays ignore (the character's own collider).
engine::RaycastHit2D RayDown(engine::Vec3 from) { return engine::Physics2D::Raycast(from.xy(), {0, -1}, 1.0f); }
}  // namespace

void PlayerManager::RemapRefs(const engine::CloneMap& map) {
    map.Remap(mask);
    map.Remap(HeroRenderer);
    map.Remap(spriteTransform);
    map.Remap(shadowTransform);
}

void PlayerManager::Awake() {
    listMask.clear();
    if (CanvasManager* cm = canvasManager()) {
        std::vector<MaskIcon*> icons;
        cm->gameObject().GetComponentsInChildren(icons, true);
        // An icon without a picture still takes a slot, as null: the stored "MASK" number counts
        // icons in this order, and skipping one would shift the later ones.
        for (MaskIcon* icon : icons) listMask.push_back(icon->spriteMask ? icon->spriteMask->sprite : nullptr);
    }
    ChangePlayerMask();
}

void PlayerManager::OnEnable() {
    InputTouch::OnTouchLeft.Subscribe<&PlayerManager::OnTouchLeft>(this);
    InputTouch::OnTouchRight.Subscribe<&PlayerManager::OnTouchRight>(this);
    CanvasManager::OnAnimationTransitionOutStart.Subscribe<&PlayerManager::OnAnimationTransitionOutStart>(this);
    SetState(PlayerState::Normal);
}

void PlayerManager::OnDisable() {
    InputTouch::OnTouchLeft.Unsubscribe<&PlayerManager::OnTouchLeft>(this);
    InputTouch::OnTouchRight.Unsubscribe<&PlayerManager::OnTouchRight>(this);
    CanvasManager::OnAnimationTransitionOutStart.Unsubscribe<&PlayerManager::OnAnimationTransitionOutStart>(this);
}

void PlayerManager::Start() {
    canJump = true;
    isGameOver = false;
}

// A short hop goes one step right, a long one two: with the fallback of 3, from x = 6 they end at
// 9 and 12. The position is read live, so the result holds only until the character starts to
// move.
float PlayerManager::GetFinalPosX(bool isSmall) {
    float step = gameManager() ? gameManager()->smallSpace : 3.0f;
    return transform().position().x + (isSmall ? step : 2 * step);
}

float PlayerManager::GetFinalPosY(bool isSmall) { return transform().position().y + (isSmall ? 2.0f : 4.0f); }

// Starts a hop unless one is under way or the run is over. Whatever depends on the starting point
// (the ray, the camera target, the raised distances) comes before the tweens.
void PlayerManager::DoMove(bool isSmall) {
    if (!canJump || isGameOver || isMoving()) return;
    if (SoundManager* sm = soundManager()) sm->playFX(sm->jumpFX, 0.5f);
    const engine::Vec3 pos = transform().position();
    // The platform being left is the one told to move, so the ray is cast while the character
    // still stands on it.
    if (engine::RaycastHit2D hit = RayDown(pos)) {
        if (auto* platform = hit.collider->gameObject().GetComponent<PlatformLogic>())
            platform->DoMove();
        else
            engine::Log::Warning("error!!");
    }
    if (MainCameraManager* mcm = mainCameraManager()) mcm->UpdatePos(pos, GetFinalVector(isSmall));
    OnPlayerJumpStarted.Raise();
    // Subscribers get distances, not targets: a short hop with a step of 3 raises 3 across and 2
    // up.
    if (OnPlayerJump.HasSubscribers())
        OnPlayerJump.Raise(animTime, GetFinalPosX(isSmall) - pos.x, GetFinalPosY(isSmall) - pos.y, jumpHeight);
    DoMoveY(isSmall, &PlayerManager::OnMovementEnded);
    DoMoveX(isSmall, &PlayerManager::OnMovementEnded);
    // Last on purpose: without a body DoRotate calls back at once, and the flags set by the two
    // moves before it must already be up so that the hop does not count as ended.
    DoRotate(false, &PlayerManager::OnMovementEnded);
}

// Each of the three movements reports here. Those that finish while another runs find isMoving()
// true and do nothing; the last one triggers the landing check.
void PlayerManager::OnMovementEnded(bool isSmall) {
    if (!isMoving()) CheckIfOnPlatform(isSmall);
}

// Rises to jumpHeight above the landing height in the first half of animTime and comes down in the
// second. A long hop from y = 0 with a jumpHeight of 1 peaks at 5 and lands at 4. The target is
// fixed before the rise, because GetFinalPosY would give another answer in mid-air.
void PlayerManager::DoMoveY(bool isSmall, MoveCallback callback) {
    const float finalY = GetFinalPosY(isSmall);
    const float half = animTime * 0.5f;
    isDoingMoveY = true;
    engine::DOMoveY(transform(), finalY + jumpHeight, half)
        .OnUpdate([this] { isDoingMoveY = true; })
        .OnComplete([this, finalY, half, callback, isSmall] {
            // The descent is created only when the rise completes, so the two never pull on y
            // together; isDoingMoveY stays true across the change.
            engine::DOMoveY(transform(), finalY, half)
                .SetEase(engine::Ease::Linear)
                .OnUpdate([this] { isDoingMoveY = true; })
                .OnComplete([this, finalY, callback, isSmall] {
                    engine::Vec3 p = transform().position();
                    // Landing exactly on the target keeps tween rounding from adding up, as the
                    // next hop is measured from here.
                    transform().SetPosition({p.x, finalY, p.z});
                    // Cleared before the callback, because OnMovementEnded asks isMoving().
                    isDoingMoveY = false;
                    if (callback) (this->*callback)(isSmall);
                });
        });
}

// Lasts the full animTime, as long as the two halves of DoMoveY together. At the end only x is
// set; y belongs to the other tween.
void PlayerManager::DoMoveX(bool isSmall, MoveCallback callback) {
    const float finalX = GetFinalPosX(isSmall);
    isDoingMoveX = true;
    engine::DOMoveX(transform(), finalX, animTime)
        .OnUpdate([this] { isDoingMoveX = true; })
        .OnComplete([this, finalX, callback, isSmall] {
            engine::Vec3 p = transform().position();
            transform().SetPosition({finalX, p.y, p.z});
            isDoingMoveX = false;
            if (callback) (this->*callback)(isSmall);
        });
}

// Turns the body by -90 degrees from its present angle, so one at 90 ends at 0. While it turns,
// the shadow is held at the character's own angles and does not roll along.
void PlayerManager::DoRotate(bool isSmall, MoveCallback callback) {
    engine::Transform* body = spriteTransform.get();
    engine::Transform* shadow = shadowTransform.get();
    if (!body) {
        if (callback) (this->*callback)(isSmall);
        return;
    }
    const float finalRot = body->eulerAngles().z - 90;
    isDoingRotate = true;
    if (shadow) shadow->SetEulerAngles(body->eulerAngles());
    engine::DORotate(*body, {0, 0, finalRot}, animTime, engine::RotateMode::FastBeyond360)
        .OnUpdate([this] {
            isDoingRotate = true;
            if (shadowTransform) shadowTransform->SetEulerAngles(transform().eulerAngles());
        })
        .OnComplete([this, finalRot, callback, isSmall] {
            engine::Vec3 own = transform().eulerAngles();
            if (spriteTransform) spriteTransform->SetEulerAngles({own.x, own.y, finalRot});
            if (shadowTransform) shadowTransform->SetEulerAngles(own);
            isDoingRotate = false;
            if (callback) (this->*callback)(isSmall);
        });
}

// The end event goes out before the verdict, so its subscribers run before the score changes or
// the game over starts.
void PlayerManager::CheckIfOnPlatform(bool isSmall) {
    OnPlayerJumpEnded.Raise();
    if (RayDown(transform().position())) {
        if (GameManager* gm = gameManager()) gm->AddPoint(isSmall ? 1 : 2);
    } else {
        LaunchGameOver();
    }
}

void PlayerManager::SetState(PlayerState s) {
    state_ = s;
    const engine::Texture& face = s == PlayerState::Falling ? FallingSprite : s == PlayerState::Sad ? SadSprite : HeroSprite;
    if (HeroRenderer) HeroRenderer->material().mainTexture = face;
}

// The flag makes a repeated call do nothing. The place of death is noted now, for Continue to
// choose a platform from.
void PlayerManager::LaunchGameOver() {
    if (isGameOver) return;
    isGameOver = true;
    deathX_ = transform().position().x;
    SetState(PlayerState::Sad);
    // This pauses the effects source too, so it has to come before the coroutine plays the game
    // over clip there.
    if (SoundManager* sm = soundManager()) sm->MuteAllMusic();
    // Must precede StartRoutine, or it would stop the new coroutine as well.
    StopAllRoutines();
    StartRoutine(CoroutLaunchGameOver());
}

// GameOverStart and the clip come first, the shake a frame later, and GameOverEnd with the fall
// one second after that. Managers are looked up again after a wait rather than held across it.
engine::Routine PlayerManager::CoroutLaunchGameOver() {
    if (GameManager* gm = gameManager()) gm->GameOverStart();
    if (SoundManager* sm = soundManager()) sm->playFX(sm->musicGameOver, 1);
    co_await engine::WaitForFrame{};
    if (engine::Transform* ct = camTransform()) StartRoutine(CameraShake::Shake(*ct, 0.1f));
    co_await engine::WaitForSeconds{1.0f};
    if (GameManager* gm = gameManager()) gm->GameOverEnd();
    const float o = cam() ? cam()->orthographicSize : 5.0f;
    const float y = transform().position().y;
    SetState(PlayerState::Falling);
    if (SoundManager* sm = soundManager()) sm->playFX(sm->noFX, 1);
    // orthographicSize is half the view's height, so the fall covers a whole view: 10 units in one
    // second at size 5.
    engine::DOMoveY(transform(), y - 2 * o, 1.0f).SetEase(engine::Ease::Linear);
}

void PlayerManager::Continue() {
    // Without a game over the place of death is where the character stands.
    const float from = isGameOver ? deathX_ : transform().position().x;
    // `from` depends on isGameOver, so it is read before the flag is cleared here.
    canJump = true;
    isGameOver = false;
    // The first platform still standing at or ahead of the place of death: one left behind is
    // sinking (or gone), one skipped by a long hop lies behind the wall, and either loses the
    // next hop. Ties go to the first in hierarchy order.
    constexpr float kSlotTolerance = 0.5f;  // slots are 3 units apart
    PlatformLogic* chosen = nullptr;
    if (GameManager* gm = gameManager()) {
        platforms_.clear();  // reused: a continue allocates nothing once it has grown
        gm->gameObject().GetComponentsInChildren(platforms_, false);
        for (PlatformLogic* p : platforms_) {
            const float x = p->transform().position().x;
            // After a death at x = 9, a platform at 8.6 still counts and one at 6 does not.
            if (p->IsSinking() || x < from - kSlotTolerance) continue;
            if (!chosen || x < chosen->transform().position().x) chosen = p;
        }
    }
    // A fall still under way would carry the character off the platform it is put on.
    engine::TweenManager::Main().KillTarget(&transform());
    // Read after the tweens are killed and before the character is placed, so the camera gets both
    // ends of the shift; with no platform chosen they are equal.
    const engine::Vec3 start = transform().position();
    engine::Vec3 placed = start;
    if (chosen) {
        // One unit above the platform's position, which is as far down as RayDown looks.
        placed = chosen->transform().position() + engine::Vec3{0, 1, 0};
        transform().SetPosition(placed);
    } else {
        engine::Log::Warning("Continue: no standing platform at or ahead of the place of death; the character stays where it is");
    }
    MainCameraManager* mcm = mainCameraManager();
    if (mcm) mcm->UpdatePos(start, placed);
    // The wall goes to the left edge of the view the camera is gliding to, not of the one it
    // leaves: it stays behind the character and in sight.
    if (ContinuousMove* spikes = continuousMove()) {
        if (mcm)
            spikes->RepositionBehind(placed.x, mcm->maxZoomIn);
        else
            spikes->Reposition();
    }
    SetState(PlayerState::Normal);
    // Starts the clip afresh instead of resuming what LaunchGameOver paused; with music switched
    // off it stays silent.
    if (SoundManager* sm = soundManager()) sm->PlayMusic(sm->musicGame);
}

// Puts the stored mask on, or none if the index is out of range: with 5 entries, 0 to 4 are valid.
// Index 0 with an empty list gives no warning, since that is what a scene without a CanvasManager
// has.
void PlayerManager::ChangePlayerMask() {
    int index = 0;
    if (auto* store = engine::KeyValueStore::Main()) index = store->GetInt("MASK", 0);
    if (index < 0 || index >= static_cast<int>(listMask.size())) {
        if (index != 0 || !listMask.empty())
            engine::Log::Warning("Stored mask " + std::to_string(index) + " is not among the " +
                                 std::to_string(listMask.size()) + " masks; no mask is worn");
        index = -1;
    }
    engine::SpriteRef sprite = index >= 0 ? listMask[static_cast<size_t>(index)] : nullptr;
    if (engine::SpriteRenderer* m = mask.get()) {
        m->sprite = sprite;
        // OnAnimationTransitionOutStart relies on this: it animates the mask only if its object is
        // active.
        m->gameObject().SetActive(sprite != nullptr);
    }
}

// Applies the range rule of ChangePlayerMask to the stored index, but logs nothing and leaves the
// renderer alone.
engine::SpriteRef PlayerManager::ChosenMask() const {
    const auto* store = engine::KeyValueStore::Main();
    const int index = store ? store->GetInt("MASK", 0) : 0;
    if (index < 0 || index >= static_cast<int>(listMask.size())) return nullptr;
    return listMask[static_cast<size_t>(index)];
}

// Only stores the choice; the picture follows when ChangePlayerMask runs. A sprite whose name is
// not found leaves the store as it was.
void PlayerManager::SetMask(const engine::SpriteRef& s) {
    auto* store = engine::KeyValueStore::Main();
    if (!s) {
        engine::Log::Info("mask 0");
        if (store) {
            store->SetInt("MASK", 0);
            store->Flush();
        }
        return;
    }
    // Slot 0 is skipped because 0 is what a null sprite stores. The first entry with a matching
    // name wins.
    for (size_t i = 1; i < listMask.size(); ++i) {
        if (listMask[i] && listMask[i]->name == s->name) {
            engine::Log::Info("mask " + std::to_string(i));
            if (store) {
                store->SetInt("MASK", static_cast<int>(i));
                store->Flush();
            }
            return;
        }
    }
}

// Shrinks the mask from scale 30 to 1.2 with a full turn, in one second. It then unsubscribes,
// even if the mask was hidden, so later transitions pass it by until OnEnable subscribes again.
void PlayerManager::OnAnimationTransitionOutStart() {
    engine::SpriteRenderer* m = mask.get();
    if (m && m->gameObject().activeInHierarchy()) {
        engine::Transform& t = m->transform();
        t.SetLocalScale({30, 30, 0});
        engine::DOScale(t, {1.2f, 1.2f, 0}, 1.0f);
        engine::DOLocalRotate(t, {0, 0, -360}, 1.0f, engine::RotateMode::FastBeyond360);
    }
    CanvasManager::OnAnimationTransitionOutStart.Unsubscribe<&PlayerManager::OnAnimationTransitionOutStart>(this);
}

}  // namespace hop
