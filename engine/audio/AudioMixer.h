#pragma once
// The software mixer: turns every registered source into interleaved float samples for a device.
#include <cstddef>
#include <vector>

#include "engine/audio/AudioSource.h"

namespace engine {

class AudioMixer {
public:
    // Sums below this level pass unchanged; above it they are bent smoothly towards, and never
    // past, full scale.
    static constexpr float kLimiterKnee = 0.8f;

    AudioMixer();
    // Sources still registered are let go; they can be destroyed or registered elsewhere later.
    ~AudioMixer();
    // Sources know their mixer by address.
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Adds a source to the mix. It is not owned; it leaves by itself when destroyed. A source
    // belongs to one mixer at a time: registering it here takes it from any other. Registering
    // twice does nothing.
    void Register(AudioSource& source);
    // Takes a source out of the mix. Unknown sources are ignored.
    void Unregister(AudioSource& source);
    bool IsRegistered(const AudioSource& source) const;
    std::size_t sourceCount() const { return sources_.size(); }

    // Scales the whole mix, from 0 to 1. Out-of-range values are clamped, NaN becomes 0; both logged.
    float masterVolume() const { return master_; }
    void SetMasterVolume(float volume);

    // Fills `out` with `frames` interleaved frames of `channels` (1 or 2) samples at `sampleRate`:
    // the sum of every source's main clip and one-shots, times the master volume, through the
    // limiter, so every sample is within [-1, 1]. Moves every source on by that much time. Clips at
    // another rate are resampled. Never allocates. Bad arguments are logged and give silence (when
    // there is a buffer to silence) without touching the sources.
    void Mix(float* out, int frames, int channels, int sampleRate);

private:
    std::vector<AudioSource*> sources_;
    float master_ = 1.0f;
};

}  // namespace engine
