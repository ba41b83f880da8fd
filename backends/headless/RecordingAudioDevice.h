#pragma once
// The headless audio output: mixes on demand into a buffer that tests and tools inspect.
#include <cstddef>
#include <span>
#include <vector>

#include "engine/audio/AudioDevice.h"

namespace engine::headless {

class RecordingAudioDevice final : public AudioDevice {
public:
    // `reserveSeconds` of recording are reserved at Open so the usual run never reallocates;
    // longer recordings still work, growing the buffer.
    explicit RecordingAudioDevice(double reserveSeconds = 30.0);

    // Starts a fresh recording. Fails, logged, on a non-positive rate or a channel count other
    // than 1 or 2.
    bool Open(AudioMixer& mixer, int sampleRate, int channels) override;
    // Stops pulling; the recording stays for inspection until the next Open or Clear.
    void Close() override;
    bool isOpen() const { return mixer_ != nullptr; }

    // Mixes `frames` more frames onto the end of the recording and returns how many were added:
    // 0 when closed or `frames` is not positive (logged unless it is 0).
    int Pull(int frames);
    // Pulls the frames that `seconds` of time amount to, carrying the fraction of a frame over to
    // the next call, so per-frame pulls add up to the exact total. Returns the frames added.
    int PullFor(double seconds);

    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    // Every recorded sample, interleaved.
    std::span<const float> samples() const { return samples_; }
    std::size_t frameCount() const { return samples_.size() / static_cast<std::size_t>(channels_); }
    // Largest absolute sample so far; 0 when nothing is recorded.
    float peak() const;
    // Root mean square over every recorded sample; 0 when nothing is recorded.
    float rms() const;
    // Forgets the recording (and the carried fraction); stays open if it was.
    void Clear();

private:
    double reserveSeconds_;
    AudioMixer* mixer_ = nullptr;
    int sampleRate_ = 44100;
    int channels_ = 2;
    double carry_ = 0.0;  // frames owed to the next PullFor
    std::vector<float> samples_;
};

}  // namespace engine::headless
