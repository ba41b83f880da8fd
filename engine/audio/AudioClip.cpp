/*
 * Takes ownership of a sample buffer and repairs it once, in the constructor, so that later
 * readers can index and divide without checks. The repairs run in a fixed order: channel count,
 * then rate, then buffer length, then the sample values.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/base/Log.h"

namespace engine {

AudioClip::AudioClip(std::string name, std::vector<float> samples, int channels, int sampleRate)
    : name_(std::move(name)), samples_(std::move(samples)), channels_(channels), sampleRate_(sampleRate) {
    const std::string who = "AudioClip '" + name_ + "': ";
    // This has to come before the length check below and before any frameCount(), since both
    // divide by channels_ and a count of 0 must not reach them.
    if (channels_ != 1 && channels_ != 2) {
        Log::Warning(who + "channel count " + std::to_string(channels) + " is not 1 or 2; reading as mono");
        channels_ = 1;
    }
    if (sampleRate_ <= 0) {
        Log::Warning(who + "sample rate " + std::to_string(sampleRate) + " is not positive; using " +
                     std::to_string(kDefaultSampleRate));
        sampleRate_ = kDefaultSampleRate;
    }
    // Seven stereo samples leave a remainder of 1, so six are kept, making 3 frames. Mono never
    // has a remainder.
    if (const std::size_t extra = samples_.size() % static_cast<std::size_t>(channels_); extra != 0) {
        Log::Warning(who + "sample count " + std::to_string(samples_.size()) +
                     " is not a whole number of frames; dropping the last partial frame");
        samples_.resize(samples_.size() - extra);
    }
    // The mixer trusts every sample, so bad ones are fixed once here rather than per mix.
    std::size_t nonFinite = 0;
    std::size_t outOfRange = 0;
    for (float& s : samples_) {
        // Tested before the range, because NaN compares false with both limits and would slip
        // through. Infinity also becomes 0 here instead of a full-scale click.
        if (!std::isfinite(s)) {
            ++nonFinite;
            s = 0.0f;
        } else if (s < -1.0f || s > 1.0f) {
            ++outOfRange;
            s = std::clamp(s, -1.0f, 1.0f);
        }
    }
    if (nonFinite != 0) {
        Log::Warning(who + std::to_string(nonFinite) + " non-finite samples replaced by 0");
    }
    if (outOfRange != 0) {
        Log::Warning(who + std::to_string(outOfRange) + " samples outside [-1, 1] clamped");
    }
}

double AudioClip::duration() const {
    return static_cast<double>(frameCount()) / static_cast<double>(sampleRate_);
}

}  // namespace engine
