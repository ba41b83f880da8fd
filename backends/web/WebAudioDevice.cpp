#include "backends/web/WebAudioDevice.h"

#include <emscripten.h>

#include <algorithm>

#include "engine/audio/AudioMixer.h"
#include "engine/base/Log.h"

namespace engine::web {

namespace {

// The sample rate to mix at (the context's once it is made, at the first touch), or 0 when the
// page has no Web Audio with worklets.
EM_JS(int, hs_audio_open, (int rate), { return Module.hsAudio.open(rate); });
EM_JS(int, hs_audio_rate, (), { return Module.hsAudio.rate(); });
EM_JS(void, hs_audio_close, (), { Module.hsAudio.close(); });
// Frames the output needs now (0 while the context waits for a touch or is paused).
EM_JS(int, hs_audio_wanted, (int most), { return Module.hsAudio.wanted(most); });
EM_JS(void, hs_audio_send, (const float* samples, int frames), { Module.hsAudio.send(samples, frames); });
EM_JS(void, hs_audio_pause, (int paused), { Module.hsAudio.pause(!!paused); });

constexpr int kChannels = 2;
constexpr double kMostSeconds = 0.25;  // one frame never mixes more than this

}  // namespace

bool WebAudioDevice::Open(AudioMixer& mixer, int sampleRate, int channels) {
    Close();
    (void)channels;  // the worklet plays stereo; the mixer makes it from mono clips
    const int rate = hs_audio_open(sampleRate);
    if (rate <= 0) {
        Log::Info("Audio: this browser has no Web Audio worklets; the game runs silently");
        return false;
    }
    mixer_ = &mixer;
    rate_ = rate;
    block_.assign(static_cast<size_t>(rate * kMostSeconds) * kChannels, 0.0f);
    return true;
}

void WebAudioDevice::Close() {
    if (!mixer_) return;
    hs_audio_close();
    mixer_ = nullptr;
}

void WebAudioDevice::Pump() {
    if (!mixer_) return;
    const int most = static_cast<int>(block_.size() / kChannels);
    const int frames = std::min(most, hs_audio_wanted(most));
    if (frames <= 0) return;
    rate_ = hs_audio_rate();
    if (rate_ <= 0) return;
    mixer_->Mix(block_.data(), frames, kChannels, rate_);
    hs_audio_send(block_.data(), frames);
}

void WebAudioDevice::Pause(bool paused) {
    if (mixer_) hs_audio_pause(paused ? 1 : 0);
}

}  // namespace engine::web
