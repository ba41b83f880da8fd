/*
 * Mirrors the daily climb's status onto its button: each update decides whether the content shows,
 * how faded it is and what the tries line says. Nothing is remembered but the last values written,
 * so the look follows the status by itself. A press reads the status afresh instead of relying on
 * what was last drawn.
 */
#include "game/ui/DailyClimbButton.h"

#include "engine/scene/CloneMap.h"
#include "engine/services/DailyClimb.h"
#include "game/run/GameManager.h"

namespace hop {

void DailyClimbButton::RemapRefs(const engine::CloneMap& map) {
    map.Remap(content);
    map.Remap(button);
    map.Remap(buttonGroup);
    map.Remap(tries);
}

// The order matters: a start under way hides any count, and a negative attemptsLeft names only the
// daily allowance. With 3 attempts, -1 left gives "3 TRIES A DAY", 3 left "3 TRIES TODAY" and 1
// left "1 TRY LEFT TODAY".
std::string DailyClimbButton::TriesText(int attempts, int attemptsLeft, bool starting) {
    if (starting) return "STARTING...";
    if (attemptsLeft == 0) return "NO TRIES LEFT TODAY";
    if (attemptsLeft < 0) return std::to_string(attempts) + (attempts == 1 ? " TRY A DAY" : " TRIES A DAY");
    if (attemptsLeft == attempts) return std::to_string(attempts) + (attempts == 1 ? " TRY TODAY" : " TRIES TODAY");
    return std::to_string(attemptsLeft) + (attemptsLeft == 1 ? " TRY LEFT TODAY" : " TRIES LEFT TODAY");
}

void DailyClimbButton::Update() {
    engine::GameObject* shown = content.get();
    if (!shown) return;
    const engine::DailyClimb* climb = engine::DailyClimb::Main();
    const engine::DailyClimbStatus s = climb ? climb->Status() : engine::DailyClimbStatus{};
    bool visible = s.offered;
    if (onStartScreen) {
        GameManager* gm = gameManager();
        visible = visible && !s.playing && !(gm && gm->started());
    }
    if (shown->activeSelf() != visible) shown->SetActive(visible);
    if (!visible) return;
    // Faded when it cannot start a run now; it still takes its touches, so a press on it never
    // starts the run under it.
    const bool pressable = !s.starting && s.attemptsLeft != 0;
    if (engine::CanvasGroup* g = buttonGroup.get()) g->alpha = pressable ? 1.0f : 0.5f;
    // The string is rebuilt only when one of its three inputs changes.
    if (s.attemptsLeft != shownLeft_ || s.attempts != shownAttempts_ || s.starting != shownStarting_) {
        shownLeft_ = s.attemptsLeft;
        shownAttempts_ = s.attempts;
        shownStarting_ = s.starting;
        if (engine::UIText* t = tries.get()) t->text = TriesText(s.attempts, s.attemptsLeft, s.starting);
    }
}

void DailyClimbButton::Press() {
    engine::DailyClimb* climb = engine::DailyClimb::Main();
    if (!climb) return;
    const engine::DailyClimbStatus s = climb->Status();
    // The faded button still receives presses, so the same condition is tested here. A negative
    // attemptsLeft passes, as only zero blocks a start.
    if (s.offered && !s.starting && s.attemptsLeft != 0) climb->Start();
}

}  // namespace hop
