#pragma once
// A bot that plays the real scene well, for the allocation tests and the frame benchmark
// (testing/: the pieces that tests and benchmarks share). It sees the path and picks its side as
// the simulator's bot does (app/tools/Bot.h: PlatformInSlot, ChooseLongHop, the short style);
// what it adds are a test's powers: a fixed tap period, falls on demand, diamonds when none has
// come for a while, continues taken straight on the character.
#include <cmath>
#include <vector>

#include "app/tools/Bot.h"
#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/player/PlayerManager.h"
#include "game/run/GameManager.h"
#include "game/run/PlatformLogic.h"
#include "game/ui/CanvasManager.h"
#include "game/ui/RateUsManager.h"

namespace hop::test {

using engine::Scene;
using engine::Screen;
using engine::Touch;
using engine::TouchPhase;
using engine::TouchSource;
using engine::Vec2;
using engine::Vec3;

// Plays like a careful player: one tap every 0.15 s, a short hop when the next slot has a platform
// and a long one over the gap otherwise. A game over is answered with a continue once the
// game-over routine is over: by default straight on the character, a life paid when there is one
// (the screen stays up: fine for counting the game's work); with `payForContinues` through the
// screen's buttons as a player answers it. When no diamond has come along for a while it lights
// one on the platform it is about to land on.
class PlayingBot : public TouchSource {
public:
    explicit PlayingBot(Scene& scene) : scene_(scene) {}

    void Poll(double now, std::vector<Touch>& out) override {
        if (down_) {
            out.push_back({finger_, position_, TouchPhase::Ended});
            down_ = false;
        }
        if (now + 1e-9 < next_) return;
        next_ += kPeriod;
        if (!Bind()) return;
        if (pm_->isGameOver) {
            if (!continueAfterGameOver) return;
            // Continue only once the character has been told it lost (routine done).
            if (scene_.routines().RunningCount(pm_) != 0 || now + 1e-9 < pressedUntil_) return;
            engine::Button* press = nullptr;
            if (TakeContinue(press)) ++continues;
            if (press) {
                // A tap on the button, as a player presses it.
                ++finger_;
                position_ = press->gameObject().GetComponent<engine::RectTransform>()->ScreenCenter();
                out.push_back({finger_, position_, TouchPhase::Began});
                down_ = true;
                pressedUntil_ = now + kPressWait;  // the screen is given time to answer
            }
            return;
        }
        if (pm_->isMoving()) return;
        const Vec3 p = pm_->transform().position();
        if (missNextHop) {
            // Both landing places go: whichever hop it takes, the character falls.
            missNextHop = false;
            for (hop::PlatformLogic* gone : {PlatformAt(p.x + 3, p.y + 1), PlatformAt(p.x + 6, p.y + 3)})
                if (gone) gone->gameObject().SetActive(false);
        }
        hop::PlatformLogic* near = PlatformAt(p.x + 3, p.y + 1);
        hop::app::PathAhead path;  // the short style looks one slot ahead
        path.next = near != nullptr;
        const bool shortHop = !hop::app::ChooseLongHop(hop::app::BotSettings::Style::Short, path);
        const int diamonds = gm_->diamond();
        if (diamonds != lastDiamonds_) {
            lastDiamonds_ = diamonds;
            tapsWithoutDiamond_ = 0;
        } else if (++tapsWithoutDiamond_ >= kTapsBeforeForcedDiamond) {
            if (hop::PlatformLogic* target = shortHop ? near : PlatformAt(p.x + 6, p.y + 3)) {
                target->ActivateDiamond();
                ++forcedDiamonds;
            }
            tapsWithoutDiamond_ = 0;
        }
        ++finger_;
        position_ = {static_cast<float>(Screen::width()) * (shortHop ? 0.25f : 0.75f),
                     static_cast<float>(Screen::height()) * 0.5f};
        out.push_back({finger_, position_, TouchPhase::Began});
        down_ = true;
        ++taps;
    }

    bool continueAfterGameOver = true;
    bool missNextHop = false;  // set: the next tap ends in a fall
    // Set: the game-over screen is answered with taps on its buttons, as a player answers it (see
    // TakeContinue); the screen then fades out, and a run without lives or diamonds restarts.
    bool payForContinues = false;
    int restarts = 0;
    int taps = 0;
    int continues = 0;
    int forcedDiamonds = 0;

private:
    static constexpr double kPeriod = 0.15;
    static constexpr double kPressWait = 0.6;
    static constexpr int kTapsBeforeForcedDiamond = 12;

    bool Bind() {
        if (scene_.loadCount() != load_) {
            // A restart built the scene again.
            load_ = scene_.loadCount();
            gm_ = nullptr, pm_ = nullptr, cm_ = nullptr, rate_ = nullptr;
            lastDiamonds_ = -1;
        }
        if (!gm_) gm_ = scene_.FindFirstActive<hop::GameManager>();
        if (!pm_) pm_ = scene_.FindFirstActive<hop::PlayerManager>();
        if (!cm_) cm_ = scene_.FindFirstActive<hop::CanvasManager>();
        if (!rate_) rate_ = scene_.FindFirstActive<hop::RateUsManager>();
        if (gm_ && lastDiamonds_ < 0) lastDiamonds_ = gm_->diamond();
        return gm_ && pm_;
    }

    // A continue. Without `payForContinues` it is taken at once, straight on the character (a life
    // paid when there is one): the game-over screen stays up, and so does a rate prompt.
    // With it the bot taps what a player would once the screen is fully in, and `press` is the
    // button: a rate prompt's "later" first, then the continue with a life, else with diamonds,
    // else the restart. True when a continue was taken or tapped.
    bool TakeContinue(engine::Button*& press) {
        engine::CanvasGroup* screen = cm_ ? cm_->canvasGroupGameOver.get() : nullptr;
        if (!payForContinues || !screen) {
            if (gm_->HaveLife()) gm_->AddLife(-1);
            pm_->Continue();
            return true;
        }
        auto usable = [](engine::Button* b) { return b && b->gameObject().activeInHierarchy() && b->IsInteractable(); };
        engine::CanvasGroup* prompt = rate_ ? rate_->popupCanvasGroup.get() : nullptr;
        if (prompt && prompt->gameObject().activeInHierarchy()) {
            // Answered once it is fully in, then given time to leave.
            if (prompt->alpha >= 1 && usable(rate_->btnLater.get())) press = rate_->btnLater.get();
            return false;
        }
        if (!screen->gameObject().activeInHierarchy() || screen->alpha < 1) return false;
        for (engine::Button* b : {cm_->buttonContinueWithLife.get(), cm_->buttonContinueWithDiamond.get()}) {
            if (usable(b)) {
                press = b;
                return true;
            }
        }
        if (usable(cm_->buttonRestart.get())) {
            press = cm_->buttonRestart.get();
            ++restarts;
        }
        return false;
    }

    // The active platform whose pivot is at (x, y), if any.
    hop::PlatformLogic* PlatformAt(float x, float y) const { return hop::app::PlatformInSlot(*gm_, x, y); }

    Scene& scene_;
    hop::GameManager* gm_ = nullptr;
    hop::PlayerManager* pm_ = nullptr;
    hop::CanvasManager* cm_ = nullptr;
    hop::RateUsManager* rate_ = nullptr;
    int load_ = -1;
    double pressedUntil_ = 0;
    double next_ = kPeriod;
    bool down_ = false;
    int finger_ = 0;
    Vec2 position_{};
    int lastDiamonds_ = -1;
    int tapsWithoutDiamond_ = 0;
};

}  // namespace hop::test
