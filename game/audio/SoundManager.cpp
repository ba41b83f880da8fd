/*
 * Plays music on one source and effects on the other, obeying two switches kept in the key-value
 * store. PlayMusic and playFX look their switch up at each call, so a change counts from the next
 * sound on. Main points to the manager that woke last, and diamond changes are heard only while
 * enabled.
 */
#include "game/audio/SoundManager.h"

#include "engine/scene/CloneMap.h"
#include "engine/store/KeyValueStore.h"
#include "game/run/GameManager.h"

namespace hop {

SoundManager* SoundManager::Main = nullptr;

namespace {
// Without a store or a stored value the switch reads as not off, so sound plays.
bool ReadSwitch(const char* key) {
    auto* store = engine::KeyValueStore::Main();
    return store && store->GetInt(key, 0) != 0;
}
void WriteSwitch(const char* key, bool off) {
    if (auto* store = engine::KeyValueStore::Main()) store->SetInt(key, off ? 1 : 0);
}
}  // namespace

void SoundManager::RemapRefs(const engine::CloneMap& map) {
    map.Remap(music);
    map.Remap(fx);
}

bool SoundManager::SoundOff() const { return ReadSwitch("SoundOff"); }
void SoundManager::SetSoundOff(bool off) { WriteSwitch("SoundOff", off); }
bool SoundManager::MusicOff() const { return ReadSwitch("MusicOff"); }
void SoundManager::SetMusicOff(bool off) {
    WriteSwitch("MusicOff", off);
    if (off) MuteAllMusic();
}

void SoundManager::OnEnable() { GameManager::OnSetDiamond.Subscribe<&SoundManager::PlayCoinFX>(this); }
void SoundManager::OnDisable() { GameManager::OnSetDiamond.Unsubscribe<&SoundManager::PlayCoinFX>(this); }
void SoundManager::OnDestroy() {
    // A newer manager may already have put itself in Main; only the current one clears it.
    if (Main == this) Main = nullptr;
}

void SoundManager::PlayMusic(const engine::AudioClip* a) {
    engine::AudioSourceComponent* m = music.get();
    if (!m) return;
    if (m->source.clip()) m->source.Stop();
    // The clip is set even while music is off; only playing depends on the switch.
    m->source.SetClip(a);
    if (!MusicOff() && a) m->source.Play();
}

void SoundManager::playFX(const engine::AudioClip* a, float volumeScale) {
    engine::AudioSourceComponent* f = fx.get();
    if (!f) return;
    if (f->source.clip()) f->source.Stop();
    f->source.SetPitch(1);
    if (!SoundOff() && a) f->source.PlayOneShot(*a, volumeScale);
}

void SoundManager::PlayCoinFX(int) { playFX(coinFX, 1); }

// Pauses rather than stops, so that UnmuteAllMusic can go on from the same place.
void SoundManager::MuteAllMusic() {
    if (music) music->source.Pause();
    if (fx) fx->source.Pause();
}

void SoundManager::UnmuteAllMusic() {
    // Only what the pause froze goes on, and only where its switch allows: Play would start the
    // main clip (the effects source's is the hop) from its beginning.
    if (music && !MusicOff()) music->source.UnPause();
    if (fx && !SoundOff()) fx->source.UnPause();
}

}  // namespace hop
