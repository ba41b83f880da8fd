#pragma once
// A player of clips: one main clip with volume, pitch and loop, plus overlapping one-shots.
// Sources make no sound by themselves; the mixer they are registered with turns them into samples.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "engine/audio/AudioClip.h"

namespace engine {

class AudioMixer;
class AudioSource;

// Sees every playback call made on any source, for the trace. `op` is "play", "pause", "stop" or
// "play_oneshot"; during a "play", `isPaused()` still tells a resume (true) from a start. `clip` is
// the source's clip (may be null) or, for a one-shot, the one-shot's clip.
// `volume` is the source's volume, times the volume scale for a one-shot.
struct AudioObserver {
    virtual ~AudioObserver() = default;
    virtual void OnAudio(std::string_view op, const AudioSource& source, const AudioClip* clip,
                         float volume) = 0;
};

class AudioSource {
public:
    // One-shots sounding at once; a further one replaces the oldest.
    static constexpr int kMaxOneShots = 16;
    // Pitch is kept within this range so that playback always moves forward at a sane rate.
    static constexpr float kMinPitch = 0.01f;
    static constexpr float kMaxPitch = 16.0f;

    explicit AudioSource(std::string name = {});
    // Leaves the mixer it is registered with, if any.
    ~AudioSource();
    // Mixers and observers know a source by its address.
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    // A label for the trace and for log messages.
    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // The main clip. It is not owned and must outlive its use here. Assigning a different clip
    // stops and rewinds the main clip; one-shots and the paused state are left as they are.
    const AudioClip* clip() const { return clip_; }
    void SetClip(const AudioClip* clip);

    // Loudness from 0 to 1, applied to the main clip and to every one-shot as it sounds. Values
    // outside the range are clamped; NaN becomes 0. Both are logged.
    float volume() const { return volume_; }
    void SetVolume(float volume);

    // Playback rate: 2 plays twice as fast and an octave up. Clamped to [kMinPitch, kMaxPitch];
    // NaN becomes 1. Both are logged. Applies to one-shots too.
    float pitch() const { return pitch_; }
    void SetPitch(float pitch);

    // When set, the main clip starts again from its beginning when it reaches its end.
    bool loop() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }

    // A muted source sounds like one at volume 0: it goes on playing, silently.
    bool mute() const { return mute_; }
    void SetMute(bool mute) { mute_ = mute; }

    // Resumes a paused source where it was (main clip and one-shots). Otherwise starts the main
    // clip from its beginning, restarting it if it was playing; one-shots carry on.
    void Play();
    // Freezes the main clip and every one-shot where they are, until Play, UnPause or Stop.
    void Pause();
    // Lets a paused source go on where it was: the main clip only if it was playing, and the
    // one-shots. Does nothing to a source that is not paused.
    void UnPause();
    // Ends the main clip, rewinding it, and ends every one-shot. Clears the paused state.
    void Stop();
    // Plays `clip` once over whatever else is sounding, at volume times `volumeScale` (clamped to
    // [0, 1]). It does not touch the main clip. On a paused source it waits, frozen at its start,
    // until Play (or is dropped by Stop). The clip must outlive the one-shot.
    void PlayOneShot(const AudioClip& clip, float volumeScale = 1.0f);

    // True while something is sounding or would be if unmuted: the main clip or any one-shot,
    // and the source is not paused.
    bool isPlaying() const;
    // True between Pause and the next Play or Stop.
    bool isPaused() const { return paused_; }
    // Where the main clip is, in seconds of the clip; 0 when stopped.
    double time() const;
    // One-shots started and not yet finished (paused ones included).
    int oneShotCount() const;

    // Installs the observer that sees every source's calls and returns the previous one; null
    // removes it. The observer must outlive its installation.
    static AudioObserver* SetObserver(AudioObserver* observer);

private:
    friend class AudioMixer;

    struct Voice {
        const AudioClip* clip = nullptr;  // null when the slot is free
        double position = 0.0;            // in clip frames
        float volumeScale = 1.0f;
        std::uint64_t started = 0;        // start order, to find the oldest
    };

    // Adds this source's output to `out` (interleaved, 1 or 2 channels) and moves playback on by
    // `frames` output frames. Called only by the mixer; never allocates.
    void Render(float* out, int frames, int channels, int sampleRate);
    void Notify(std::string_view op, const AudioClip* clip, float volume) const;

    std::string name_;
    const AudioClip* clip_ = nullptr;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    bool loop_ = false;
    bool mute_ = false;
    bool playing_ = false;  // the main clip is under way (frozen while paused)
    bool paused_ = false;
    double position_ = 0.0;  // main clip, in clip frames
    std::array<Voice, kMaxOneShots> voices_{};
    std::uint64_t nextStart_ = 0;
    AudioMixer* mixer_ = nullptr;  // kept by AudioMixer::Register / Unregister
};

}  // namespace engine
