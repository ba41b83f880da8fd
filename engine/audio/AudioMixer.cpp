/*
 * Sums the registered sources into a device's buffer, then applies master volume and a soft
 * limiter. The mixer holds plain pointers to its sources and each source points back at its mixer;
 * Register, Unregister and both destructors keep the two sides in step.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/base/Log.h"
#include "engine/base/Math.h"

namespace engine {
namespace {

// Identity up to the knee, then a tanh curve that meets it with the same slope and only
// approaches 1, so loud sums squash instead of clipping.
float Limit(float x) {
    if (std::isnan(x)) {
        return 0.0f;
    }
    const float a = std::fabs(x);
    if (a <= AudioMixer::kLimiterKnee) {
        return x;
    }
    constexpr float kRoom = 1.0f - AudioMixer::kLimiterKnee;
    // With the knee at 0.8 the room is 0.2, so an input of 1.0 gives 0.8 + 0.2 * tanh(1), about
    // 0.95. The min guards against rounding past 1.
    const float bent = std::min(1.0f, AudioMixer::kLimiterKnee + kRoom * Tanh((a - AudioMixer::kLimiterKnee) / kRoom));
    return std::copysign(bent, x);
}

}  // namespace

AudioMixer::AudioMixer() {
    // Registering is rare; reserving keeps it from reallocating in the usual case.
    sources_.reserve(32);
}

AudioMixer::~AudioMixer() {
    for (AudioSource* source : sources_) {
        // Without this a source outliving the mixer would call Unregister on a destroyed object
        // from its own destructor.
        source->mixer_ = nullptr;
    }
}

void AudioMixer::Register(AudioSource& source) {
    if (source.mixer_ == this) {
        return;
    }
    if (source.mixer_ != nullptr) {
        // Leaving the old mixer first keeps a source in one list only; in two, each Mix would move
        // its playback on and it would run too fast.
        source.mixer_->Unregister(source);
    }
    sources_.push_back(&source);
    source.mixer_ = this;
}

void AudioMixer::Unregister(AudioSource& source) {
    const auto it = std::find(sources_.begin(), sources_.end(), &source);
    if (it == sources_.end()) {
        return;
    }
    sources_.erase(it);
    source.mixer_ = nullptr;
}

bool AudioMixer::IsRegistered(const AudioSource& source) const {
    return std::find(sources_.begin(), sources_.end(), &source) != sources_.end();
}

void AudioMixer::SetMasterVolume(float volume) {
    // NaN fails both range comparisons, so it has to be caught before them or it would be stored
    // as it is.
    if (std::isnan(volume)) {
        Log::Warning("AudioMixer: master volume is NaN; using 0");
        master_ = 0.0f;
    } else if (volume < 0.0f || volume > 1.0f) {
        master_ = std::clamp(volume, 0.0f, 1.0f);
        char text[96];
        std::snprintf(text, sizeof text, "AudioMixer: master volume %g is outside [0, 1]; using %g",
                      static_cast<double>(volume), static_cast<double>(master_));
        Log::Warning(text);
    } else {
        master_ = volume;
    }
}

void AudioMixer::Mix(float* out, int frames, int channels, int sampleRate) {
    if (frames < 0) {
        Log::Warning("AudioMixer::Mix: negative frame count; nothing mixed");
        return;
    }
    if (frames == 0) {
        return;
    }
    if (out == nullptr) {
        Log::Warning("AudioMixer::Mix: no output buffer; nothing mixed");
        return;
    }
    // Up to here the buffer's size is unknown or zero, so failures leave it untouched. Past this
    // check the size is known, and later failures can hand back silence.
    if (channels < 1) {
        Log::Warning("AudioMixer::Mix: channel count is not positive; nothing mixed");
        return;
    }
    const std::size_t count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
    std::fill(out, out + count, 0.0f);
    if (channels > 2) {
        Log::Warning("AudioMixer::Mix: only 1 or 2 channels are mixed; output silenced");
        return;
    }
    if (sampleRate <= 0) {
        Log::Warning("AudioMixer::Mix: sample rate is not positive; output silenced");
        return;
    }
    for (AudioSource* source : sources_) {
        // Sources add to what is already in the buffer, which is why it was zeroed above. The
        // source list must not change during this loop.
        source->Render(out, frames, channels, sampleRate);
    }
    for (std::size_t i = 0; i < count; ++i) {
        // Limiting waits for the full sum and the master volume: two sources at 0.7 with master
        // 0.5 give 0.7, which is below the knee and passes unchanged.
        out[i] = Limit(out[i] * master_);
    }
}

}  // namespace engine
