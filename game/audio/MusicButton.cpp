/*
 * Flips the stored music switch through SoundManager and shows Lock while music is off; without a
 * manager nothing flips and Lock is hidden.
 */
#include "game/audio/MusicButton.h"

#include "engine/scene/CloneMap.h"
#include "game/audio/SoundManager.h"

namespace hop {

void MusicButton::RemapRefs(const engine::CloneMap& map) { map.Remap(Lock); }

void MusicButton::UpdateState() {
    SoundManager* sm = SoundManager::Main;
    if (engine::GameObject* lock = Lock.get()) lock->SetActive(sm && sm->MusicOff());
}

void MusicButton::Switch() {
    if (SoundManager* sm = SoundManager::Main) sm->SetMusicOff(!sm->MusicOff());
    UpdateState();
}

}  // namespace hop
