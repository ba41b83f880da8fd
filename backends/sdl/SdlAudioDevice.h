#pragma once
// Sound through SDL's audio device: SDL's audio thread pulls float frames from the engine's mixer.
// The mixer and its sources have no lock of their own, so the game holds this device's lock
// (Lock/Unlock, SDL's device lock) while a frame of the game runs.
#include <SDL.h>

#include "engine/audio/AudioDevice.h"

namespace engine::sdl {

class SdlAudioDevice final : public AudioDevice {
public:
    ~SdlAudioDevice() override { Close(); }

    // Starts SDL's audio subsystem if needed. False, with one logged line, when there is no device:
    // the game then runs silently.
    bool Open(AudioMixer& mixer, int sampleRate, int channels) override;
    void Close() override;
    bool isOpen() const { return device_ != 0; }
    int sampleRate() const { return rate_; }

    // Silences the output while the game is in the background.
    void Pause(bool paused) {
        if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
    }
    void Lock() override {
        if (device_) SDL_LockAudioDevice(device_);
    }
    void Unlock() override {
        if (device_) SDL_UnlockAudioDevice(device_);
    }

private:
    static void Callback(void* user, Uint8* stream, int bytes);

    SDL_AudioDeviceID device_ = 0;
    AudioMixer* mixer_ = nullptr;
    int rate_ = 0, channels_ = 0;
    bool subsystem_ = false;
};

}  // namespace engine::sdl
