/*
 * Flips the stored effects switch through SoundManager and shows Lock while effects are off;
 * without a manager nothing flips and Lock is hidden.
 */
#include "game/audio/SoundButton.h"

#include "engine/scene/CloneMap.h"
#include "game/audio/SoundManager.h"

namespace hop {

void SoundButton::RemapRefs(const engine::CloneMap& map) { map.Remap(Lock); }

void SoundButton::UpdateState() {
    SoundManager* sm = SoundManager::Main;
    if (engine::GameObject* lock = Lock.get()) lock->SetActive(sm && sm->SoundOff());
}

void SoundButton::Switch() {
    if (SoundManager* sm = SoundManager::Main) sm->SetSoundOff(!sm->SoundOff());
    UpdateState();
}

}  // namespace hop
