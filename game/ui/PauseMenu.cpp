/*
 * Keeps the game manager's pause and the pause screen in step: Open and Resume change both
 * together. The screen's own active flag is the only record of being open, so no second flag can
 * disagree with it.
 */
#include "game/ui/PauseMenu.h"

#include "engine/scene/CloneMap.h"
#include "engine/scene/Scene.h"
#include "game/player/PlayerManager.h"
#include "game/run/GameManager.h"

namespace hop {

void PauseMenu::RemapRefs(const engine::CloneMap& map) {
    map.Remap(screen);
    map.Remap(button);
}

void PauseMenu::Open() {
    if (GameManager* gm = gameManager()) gm->Pause();
    if (engine::GameObject* s = screen.get()) s->SetActive(true);
}

void PauseMenu::Resume() {
    if (GameManager* gm = gameManager()) gm->Resume();
    if (engine::GameObject* s = screen.get()) s->SetActive(false);
}

bool PauseMenu::IsOpen() const {
    const engine::GameObject* s = screen.get();
    return s && s->activeSelf();
}

bool PauseMenu::RunUnderWay() {
    const GameManager* gm = gameManager();
    const PlayerManager* pm = playerManager();
    const engine::GameObject* b = button.get();
    // The button being up stands for a clear view of play. IsOpen is asked as well, because
    // PauseButtonVisibility hides the button only at its next update after Open.
    return gm && gm->started() && pm && !pm->isGameOver && b && b->activeInHierarchy() && !IsOpen();
}

bool PauseMenu::OnLookAway(engine::Scene& scene) {
    PauseMenu* menu = scene.FindFirstActive<PauseMenu>();
    if (!menu || !menu->RunUnderWay()) return false;
    menu->Open();
    return true;
}

}  // namespace hop
