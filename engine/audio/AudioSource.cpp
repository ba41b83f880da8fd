/*
 * Keeps the playback state of one main clip and a fixed set of one-shot voices, and renders both
 * into the mixer's buffer. Public calls only change flags, positions and slots, and report to the
 * shared observer; sound and movement happen in Render, which the mixer calls. Positions are
 * fractional clip frames, so pitch and differing sample rates both reduce to a step size.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/audio/AudioMixer.h"
#include "engine/base/Log.h"

namespace engine {
namespace {

// One pointer shared by all sources, created on first use.
AudioObserver*& Observer() {
    static AudioObserver* observer = nullptr;
    return observer;
}

std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// Adds one clip, resampled by linear interpolation, to `out`. `step` is clip frames per output
// frame. Returns false once a clip that does not loop has run out; `position` is then past its end.
bool RenderClip(const AudioClip& clip, double& position, bool loop, double step, float gain, float* out,
                int frames, int channels) {
    const std::size_t count = clip.frameCount();
    if (count == 0) {
        return false;
    }
    const double end = static_cast<double>(count);
    const bool stereoClip = clip.channels() == 2;
    for (int f = 0; f < frames; ++f) {
        if (position >= end) {
            if (!loop) {
                return false;
            }
            // The remainder keeps the overshoot, so a loop stays in time: position 100.5 in a
            // 100-frame clip goes on at 0.5. It also copes with a step longer than the clip.
            position = std::fmod(position, end);
        }
        const auto i = static_cast<std::size_t>(position);
        // The fraction between frames i and j: at position 2.25, samples of 0.4 and 0.8 blend to
        // 0.5.
        const float t = static_cast<float>(position - static_cast<double>(i));
        // Past the last frame a looping clip leans into its first; a one-time clip holds its last.
        const std::size_t j = i + 1 < count ? i + 1 : (loop ? 0 : i);
        const auto at = [&](int c) {
            const float a = clip.sample(i, c);
            return a + (clip.sample(j, c) - a) * t;
        };
        float* frame = out + static_cast<std::ptrdiff_t>(f) * channels;
        if (!stereoClip) {
            const float s = gain * at(0);
            for (int c = 0; c < channels; ++c) {
                frame[c] += s;
            }
        } else if (channels == 2) {
            frame[0] += gain * at(0);
            frame[1] += gain * at(1);
        } else {
            // Halving the sum keeps a clip that is equally loud on both sides at its own level:
            // 0.6 and 0.6 stay 0.6.
            frame[0] += gain * 0.5f * (at(0) + at(1));
        }
        position += step;
    }
    // Ending exactly at the end of the buffer counts as ended now, not one mix later.
    if (position >= end) {
        if (!loop) {
            return false;
        }
        position = std::fmod(position, end);
    }
    return true;
}

}  // namespace

AudioSource::AudioSource(std::string name) : name_(std::move(name)) {}

AudioSource::~AudioSource() {
    // The mixer holds this source by address, so it has to drop it before the memory goes away.
    if (mixer_ != nullptr) {
        mixer_->Unregister(*this);
    }
}

void AudioSource::SetClip(const AudioClip* clip) {
    // Clips are compared by address, so assigning the current clip again does not interrupt it.
    if (clip == clip_) {
        return;
    }
    clip_ = clip;
    playing_ = false;
    position_ = 0.0;
}

void AudioSource::SetVolume(float volume) {
    if (std::isnan(volume)) {
        Log::Warning("AudioSource '" + name_ + "': volume is NaN; using 0");
        volume_ = 0.0f;
    } else if (volume < 0.0f || volume > 1.0f) {
        volume_ = std::clamp(volume, 0.0f, 1.0f);
        Log::Warning("AudioSource '" + name_ + "': volume " + Number(volume) + " is outside [0, 1]; using " +
                     Number(volume_));
    } else {
        volume_ = volume;
    }
}

void AudioSource::SetPitch(float pitch) {
    if (std::isnan(pitch)) {
        Log::Warning("AudioSource '" + name_ + "': pitch is NaN; using 1");
        pitch_ = 1.0f;
    } else if (pitch < kMinPitch || pitch > kMaxPitch) {
        pitch_ = std::clamp(pitch, kMinPitch, kMaxPitch);
        Log::Warning("AudioSource '" + name_ + "': pitch " + Number(pitch) + " is outside [" + Number(kMinPitch) +
                     ", " + Number(kMaxPitch) + "]; using " + Number(pitch_));
    } else {
        pitch_ = pitch;
    }
}

void AudioSource::Play() {
    // Only a source that is not paused rewinds; a paused one keeps its position and so resumes.
    if (!paused_) {
        position_ = 0.0;
    }
    // Set even when resuming, so Play on a source paused with its main clip idle starts that clip,
    // unlike UnPause. A missing or empty clip leaves it off.
    playing_ = clip_ != nullptr && !clip_->empty();
    // Told while still paused, so an observer can tell a resume from a start.
    Notify("play", clip_, volume_);
    paused_ = false;
}

void AudioSource::UnPause() {
    if (!paused_) return;
    // A null clip tells the observer that the main clip was not under way, so only one-shots, if
    // any, go on. As in Play, the paused flag is still set during the call.
    Notify("play", playing_ ? clip_ : nullptr, volume_);
    paused_ = false;
}

void AudioSource::Pause() {
    // The flag alone freezes everything, because Render returns before moving any position;
    // playing_ keeps its value for UnPause to go by.
    paused_ = true;
    Notify("pause", clip_, volume_);
}

void AudioSource::Stop() {
    paused_ = false;
    playing_ = false;
    position_ = 0.0;
    // Clearing the slots also drops the pointers to one-shot clips, so this source no longer needs
    // those clips to exist.
    voices_.fill(Voice{});
    Notify("stop", clip_, volume_);
}

void AudioSource::PlayOneShot(const AudioClip& clip, float volumeScale) {
    float scale = volumeScale;
    if (std::isnan(scale)) {
        Log::Warning("AudioSource '" + name_ + "': one-shot volume scale is NaN; using 0");
        scale = 0.0f;
    } else if (scale < 0.0f || scale > 1.0f) {
        scale = std::clamp(scale, 0.0f, 1.0f);
        Log::Warning("AudioSource '" + name_ + "': one-shot volume scale " + Number(volumeScale) +
                     " is outside [0, 1]; using " + Number(scale));
    }
    // Reported before the empty check, so a clip without frames is still seen by the observer. The
    // volume is the one at this moment; Render uses whatever the source's volume is later.
    Notify("play_oneshot", &clip, volume_ * scale);
    if (clip.empty()) {
        return;
    }
    // A free slot if there is one, else the oldest voice gives way.
    Voice* slot = &voices_[0];
    // The first free slot ends the search. When all are taken, the lowest start number wins: among
    // 5, 3 and 9, the voice numbered 3 is replaced.
    for (Voice& v : voices_) {
        if (v.clip == nullptr) {
            slot = &v;
            break;
        }
        if (v.started < slot->started) {
            slot = &v;
        }
    }
    *slot = Voice{&clip, 0.0, scale, nextStart_++};
}

bool AudioSource::isPlaying() const { return !paused_ && (playing_ || oneShotCount() > 0); }

double AudioSource::time() const {
    if (clip_ == nullptr) {
        return 0.0;
    }
    // Measured in the clip's own time, so pitch does not enter: frame 22050 of a 44100 Hz clip is
    // 0.5 seconds even at pitch 2.
    return position_ / static_cast<double>(clip_->sampleRate());
}

int AudioSource::oneShotCount() const {
    return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.clip != nullptr; }));
}

AudioObserver* AudioSource::SetObserver(AudioObserver* observer) {
    // Handing back the previous observer lets a caller put it back afterwards.
    AudioObserver* previous = Observer();
    Observer() = observer;
    return previous;
}

void AudioSource::Notify(std::string_view op, const AudioClip* clip, float volume) const {
    if (AudioObserver* observer = Observer()) {
        observer->OnAudio(op, *this, clip, volume);
    }
}

void AudioSource::Render(float* out, int frames, int channels, int sampleRate) {
    if (paused_) {
        return;
    }
    // Muting only zeroes the gain; clips are still rendered, so positions advance and clips end on
    // time.
    const float gain = mute_ ? 0.0f : volume_;
    const auto step = [&](const AudioClip& clip) {
        // Clip frames per output frame: a 22050 Hz clip at pitch 2 on a 44100 Hz device gives 2 *
        // 22050 / 44100 = 1.
        return static_cast<double>(pitch_) * clip.sampleRate() / static_cast<double>(sampleRate);
    };
    if (playing_ && clip_ != nullptr &&
        !RenderClip(*clip_, position_, loop_, step(*clip_), gain, out, frames, channels)) {
        playing_ = false;
        // Rewinding at the natural end makes time() read 0, just as after Stop.
        position_ = 0.0;
    }
    for (Voice& v : voices_) {
        if (v.clip != nullptr &&
            !RenderClip(*v.clip, v.position, false, step(*v.clip), gain * v.volumeScale, out, frames, channels)) {
            v = Voice{};
        }
    }
}

}  // namespace engine
