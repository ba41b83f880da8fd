/*
 * Pulls audio from a mixer on request and appends it to one growing buffer of interleaved float
 * samples. Open binds the mixer and format and must succeed before a pull adds anything. PullFor
 * turns elapsed time into whole frames and hands them to Pull, which does the mixing. The level
 * measurements scan the whole recording on each call.
 */
#include "backends/headless/RecordingAudioDevice.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/audio/AudioMixer.h"
#include "engine/base/Log.h"

namespace engine::headless {
namespace {
// A single pull longer than this is surely a mistake (a wild time step); it is cut, logged.
constexpr double kMaxPullSeconds = 600.0;
}  // namespace

RecordingAudioDevice::RecordingAudioDevice(double reserveSeconds)
    : reserveSeconds_(std::isfinite(reserveSeconds) ? std::clamp(reserveSeconds, 0.0, kMaxPullSeconds) : 0.0) {}

bool RecordingAudioDevice::Open(AudioMixer& mixer, int sampleRate, int channels) {
    // Closing before the checks means a refused Open leaves the device closed, with the previous
    // recording and format still readable.
    Close();
    if (sampleRate <= 0 || (channels != 1 && channels != 2)) {
        Log::Error("RecordingAudioDevice: cannot open at " + std::to_string(sampleRate) + " Hz with " +
                   std::to_string(channels) + " channels (needs a positive rate and 1 or 2 channels)");
        return false;
    }
    mixer_ = &mixer;
    sampleRate_ = sampleRate;
    channels_ = channels;
    Clear();
    // The default 30 s at 44100 Hz in stereo reserves 1,323,000 frames, or 2,646,000 floats.
    samples_.reserve(static_cast<std::size_t>(reserveSeconds_ * sampleRate_) * static_cast<std::size_t>(channels_));
    return true;
}

// Rate and channel count stay as they were, so frameCount still fits the recording that is kept.
void RecordingAudioDevice::Close() { mixer_ = nullptr; }

int RecordingAudioDevice::Pull(int frames) {
    if (frames == 0) {
        return 0;
    }
    if (frames < 0) {
        Log::Warning("RecordingAudioDevice::Pull: negative frame count " + std::to_string(frames) + "; nothing pulled");
        return 0;
    }
    if (mixer_ == nullptr) {
        Log::Warning("RecordingAudioDevice::Pull: device is not open; nothing pulled");
        return 0;
    }
    // At 44100 Hz the limit is 26,460,000 frames. The comparison is made in double, so a high rate
    // can't overflow it.
    if (const double most = kMaxPullSeconds * sampleRate_; frames > most) {
        Log::Warning("RecordingAudioDevice::Pull: " + std::to_string(frames) + " frames in one pull; cut to ten minutes");
        frames = static_cast<int>(most);
    }
    const std::size_t start = samples_.size();
    // Growing may move the buffer, so a span obtained earlier from samples() can dangle after a
    // pull. The write position is therefore kept as an index and turned into a pointer only after
    // the resize.
    samples_.resize(start + static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels_));
    mixer_->Mix(samples_.data() + start, frames, channels_, sampleRate_);
    return frames;
}

int RecordingAudioDevice::PullFor(double seconds) {
    if (mixer_ == nullptr) {
        Log::Warning("RecordingAudioDevice::PullFor: device is not open; nothing pulled");
        return 0;
    }
    // Written as a negated comparison so that NaN, for which every comparison is false, is
    // rejected too.
    if (!(seconds >= 0.0)) {
        Log::Warning("RecordingAudioDevice::PullFor: time is negative or NaN; nothing pulled");
        return 0;
    }
    if (seconds > kMaxPullSeconds) {
        Log::Warning("RecordingAudioDevice::PullFor: " + std::to_string(seconds) + " s in one pull; cut to " +
                     std::to_string(kMaxPullSeconds) + " s");
        seconds = kMaxPullSeconds;
    }
    // At 22050 Hz, 0.01 s is 220.5 frames: the first call pulls 220 and carries 0.5, the second
    // owes 221 and pulls them all.
    const double owed = carry_ + seconds * sampleRate_;
    // A hair of tolerance so that 60 pulls of 1/60 s make exactly one second.
    const double whole = std::floor(owed + 1e-6);
    // The tolerance can round up past what is owed, as with 734.9999999 giving 735; the tiny
    // negative remainder is then held at 0.
    carry_ = std::max(0.0, owed - whole);
    // Limited to the int range before the cast, because converting a larger double to int is
    // undefined. At very high rates 600 s would exceed it.
    return Pull(static_cast<int>(std::min(whole, static_cast<double>(std::numeric_limits<int>::max()))));
}

float RecordingAudioDevice::peak() const {
    float peak = 0.0f;
    for (float s : samples_) {
        peak = std::max(peak, std::fabs(s));
    }
    return peak;
}

float RecordingAudioDevice::rms() const {
    if (samples_.empty()) {
        return 0.0f;
    }
    double sum = 0.0;
    // Summed in double so that small squares aren't lost against a large running total. Samples
    // 0.6 and -0.8 sum to 1.0, and the root of 1.0 / 2 is about 0.707.
    for (float s : samples_) {
        sum += static_cast<double>(s) * s;
    }
    return static_cast<float>(std::sqrt(sum / static_cast<double>(samples_.size())));
}

void RecordingAudioDevice::Clear() {
    samples_.clear();
    // Without this, a new recording would start with a fraction of a frame owed by the old one,
    // perhaps at another rate.
    carry_ = 0.0;
}

}  // namespace engine::headless
