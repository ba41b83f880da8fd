#include "backends/sdl/SdlAudioDevice.h"

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "engine/audio/AudioMixer.h"
#include "engine/base/Log.h"

namespace engine::sdl {

namespace {

// The sound libraries below SDL print their own complaints on standard error when a machine has
// no sound card; the one line the game logs says it all, so they are muted while the device opens.
class QuietStderr {
public:
    QuietStderr() {
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

}  // namespace

bool SdlAudioDevice::Open(AudioMixer& mixer, int sampleRate, int channels) {
    Close();
    if (sampleRate <= 0 || (channels != 1 && channels != 2)) {
        Log::Warning("Audio: unusable format requested; the game runs silently");
        return false;
    }
    std::optional<QuietStderr> quiet(std::in_place);
    if (!subsystem_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            quiet.reset();
            Log::Info(std::string("No audio device (") + SDL_GetError() + "): the game runs silently");
            return false;
        }
        subsystem_ = true;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = 1024;  // about 23 ms at 44.1 kHz: short enough for a hop to sound on the tap
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = this;
    mixer_ = &mixer;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    quiet.reset();
    if (device_ == 0) {
        mixer_ = nullptr;
        Log::Info(std::string("No audio device (") + SDL_GetError() + "): the game runs silently");
        return false;
    }
    rate_ = have.freq;
    channels_ = have.channels;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudioDevice::Close() {
    if (device_) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    mixer_ = nullptr;
    if (subsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
    }
}

void SdlAudioDevice::Callback(void* user, Uint8* stream, int bytes) {
    auto* self = static_cast<SdlAudioDevice*>(user);
    const int frames = bytes / static_cast<int>(sizeof(float)) / self->channels_;
    self->mixer_->Mix(reinterpret_cast<float*>(stream), frames, self->channels_, self->rate_);
}

}  // namespace engine::sdl
