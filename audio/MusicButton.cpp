/*
 * Flips the stored music flag through SoundManager, then reads it back to show or hide the
 * overlay, which is hidden when no manager exists.
 */
#include "audio/MusicButton.h"

#include "audio/SoundManager.h"
#include "platform/CloneMap.h"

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
