#pragma once
// The scene's audio player: one source for music, one for effects played as overlapping
// one-shots, the game's clips, and the two stored switches (music off, effects off).
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSourceComponent.h"
#include "game/run/MonoBehaviorHelper.h"

namespace hop {

class SoundManager : public MonoBehaviorHelper {
    HS_COMPONENT(SoundManager)
public:
    static SoundManager* Main;

    engine::Ref<engine::AudioSourceComponent> music;
    engine::Ref<engine::AudioSourceComponent> fx;
    const engine::AudioClip* musicGame = nullptr;
    const engine::AudioClip* musicGameOver = nullptr;
    const engine::AudioClip* jumpFX = nullptr;
    const engine::AudioClip* coinFX = nullptr;
    const engine::AudioClip* noFX = nullptr;

    // Stored switches ("SoundOff", "MusicOff"): every read goes to the store.
    bool SoundOff() const;
    void SetSoundOff(bool off);
    bool MusicOff() const;
    void SetMusicOff(bool off);

    void PlayMusic(const engine::AudioClip* a);
    void playFX(const engine::AudioClip* a, float volumeScale);
    void playFX(const engine::AudioClip* a) { playFX(a, 1); }
    void PlayMusicGame() { PlayMusic(musicGame); }
    void PlayMusicGameOver() { playFX(musicGameOver, 1); }
    void PlayJumpFX() { playFX(jumpFX, 0.5f); }
    void PlayCoinFX(int p);
    void PlayNo() { playFX(noFX, 1); }
    void MuteAllMusic();
    void UnmuteAllMusic();

    void Awake() override { Main = this; }
    void OnEnable() override;
    void OnDisable() override;
    void Start() override { PlayMusic(musicGame); }
    void OnDestroy() override;
    void RemapRefs(const engine::CloneMap& map) override;
};

}  // namespace hop
