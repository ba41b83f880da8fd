#pragma once
// A named buffer of PCM samples. The game synthesises its clips in code at start-up; nothing is
// loaded from files.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    static constexpr int kDefaultSampleRate = 44100;

    // Builds a clip from interleaved samples (L R L R ... when stereo). Bad input is repaired and
    // logged as a warning: a channel count other than 1 or 2 reads the samples as mono, a
    // non-positive rate becomes the default, a trailing partial frame is dropped, non-finite
    // samples become 0 and the rest are clamped to [-1, 1].
    AudioClip(std::string name, std::vector<float> samples, int channels = 1,
              int sampleRate = kDefaultSampleRate);

    // The name given at construction; the trace reports clips by it.
    const std::string& name() const { return name_; }
    // 1 (mono) or 2 (stereo).
    int channels() const { return channels_; }
    // Frames per second the samples were made for.
    int sampleRate() const { return sampleRate_; }
    // Number of frames (one sample per channel each).
    std::size_t frameCount() const { return samples_.size() / static_cast<std::size_t>(channels_); }
    // Length in seconds at the clip's own rate.
    double duration() const;
    // True when the clip has no frames; playing it sounds nothing.
    bool empty() const { return samples_.empty(); }
    // The interleaved samples, all finite and within [-1, 1].
    std::span<const float> samples() const { return samples_; }
    // One sample; frame and channel must be in range.
    float sample(std::size_t frame, int channel) const {
        return samples_[frame * static_cast<std::size_t>(channels_) + static_cast<std::size_t>(channel)];
    }

private:
    std::string name_;
    std::vector<float> samples_;
    int channels_ = 1;
    int sampleRate_ = kDefaultSampleRate;
};

}  // namespace engine
