/*
 * Plays small made-up clips through AudioSource and AudioMixer and compares the mixed samples with
 * values worked out by hand. The usual path is to give a clip to a source, register the source
 * with the fixture's mixer, start it and pull frames with Mix. Playback time moves by frames
 * mixed, not by a real clock, so the order and length of the Mix calls decide which clip frame a
 * later check expects. Warnings land in a list in the fixture, so a repaired setting can be told
 * from one accepted as given. The last tests pull the same mixer through a recording device and
 * check its frame counts and levels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "backends/headless/RecordingAudioDevice.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Log.h"

namespace engine {
namespace {

constexpr int kRate = 44100;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Frame i holds i / 1000: every frame is distinct and stays below the limiter's knee.
AudioClip Ramp(int frames, int rate = kRate) {
    std::vector<float> samples(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        // The level claim holds for short clips: 100 frames end at 0.099. A clip of more than 1001
        // frames would pass 1.0, where AudioClip clamps the samples and warns.
        samples[static_cast<std::size_t>(i)] = static_cast<float>(i) / 1000.0f;
    }
    return AudioClip("ramp", std::move(samples), 1, rate);
}

// With a flat level the output does not depend on the position in the clip, so an expected sample
// is just the sum of levels times volumes, whatever the pitch or rate.
AudioClip Constant(float value, int frames, int rate = kRate) {
    return AudioClip("constant", std::vector<float>(static_cast<std::size_t>(frames), value), 1, rate);
}

// Captures warnings and errors; mixes into fresh buffers.
class AudioFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink is shared by the whole process and captures this fixture, so the former one is
        // kept for TearDown to put back.
        previousSink_ = Log::SetSink([this](LogLevel level, std::string_view text) {
            if (level != LogLevel::Info) {
                warnings.emplace_back(text);
            }
        });
    }
    void TearDown() override {
        // Must happen before the fixture is destroyed, or the next log message would write into a
        // dead warnings list.
        Log::SetSink(std::move(previousSink_));
        // The observer is shared by all sources. Clearing it keeps a recorder that lived on a
        // test's stack from being called later.
        AudioSource::SetObserver(nullptr);
    }

    std::vector<float> Mix(int frames, int channels = 1, int rate = kRate) {
        // Filled with 99, far outside the valid range, so a sample that Mix fails to write shows
        // up instead of passing for silence.
        std::vector<float> out(static_cast<std::size_t>(frames * channels), 99.0f);
        mixer.Mix(out.data(), frames, channels, rate);
        return out;
    }

    // Frames mixed, one at a time, until the source stops sounding (capped).
    int FramesUntilSilent(AudioSource& source, int rate = kRate) {
        int frames = 0;
        // The cap turns a source that never ends into a wrong count rather than a hang. A source
        // that is already silent gives 0, and isPlaying also covers one-shots, so this measures
        // both kinds of playback.
        while (source.isPlaying() && frames < 1'000'000) {
            Mix(1, 1, rate);
            ++frames;
        }
        return frames;
    }

    // Sources are locals of the test bodies and so are destroyed before this mixer; they take
    // themselves off it as they go.
    AudioMixer mixer;
    std::vector<std::string> warnings;

private:
    LogSink previousSink_;
};

using AudioClipTest = AudioFixture;
using AudioSourceTest = AudioFixture;
using AudioMixerTest = AudioFixture;
using AudioRecordingTest = AudioFixture;

TEST_F(AudioClipTest, MeasuresFramesAndDuration) {
    const AudioClip mono("hop", std::vector<float>(11025, 0.1f), 1, 22050);
    EXPECT_EQ(mono.name(), "hop");
    EXPECT_EQ(mono.frameCount(), 11025u);
    EXPECT_DOUBLE_EQ(mono.duration(), 0.5);

    // Six interleaved samples over two channels make three frames, so duration counts frames, not
    // samples. The rate is left out to exercise the default.
    const AudioClip stereo("pair", {0.1f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f}, 2);
    EXPECT_EQ(stereo.sampleRate(), AudioClip::kDefaultSampleRate);
    EXPECT_EQ(stereo.frameCount(), 3u);
    EXPECT_DOUBLE_EQ(stereo.duration(), 3.0 / AudioClip::kDefaultSampleRate);
    EXPECT_FLOAT_EQ(stereo.sample(2, 1), -0.3f);
    EXPECT_TRUE(warnings.empty());
}

// A clip with bad input is still built and usable. Unsupported channel counts fall back to mono,
// bad rates to the default rate, an incomplete last frame is dropped, and loud samples are
// clamped. Infinities become 0 like NaN, not full scale.
TEST_F(AudioClipTest, RepairsBadInputAndSaysSo) {
    struct Case {
        const char* what;
        std::vector<float> samples;
        int channels;
        int rate;
        int wantChannels;
        int wantRate;
        std::vector<float> wantSamples;
    };
    const std::vector<Case> cases = {
        {"five channels", {0.1f, 0.2f}, 5, kRate, 1, kRate, {0.1f, 0.2f}},
        {"zero rate", {0.1f}, 1, 0, 1, AudioClip::kDefaultSampleRate, {0.1f}},
        {"negative rate", {0.1f}, 1, -8000, 1, AudioClip::kDefaultSampleRate, {0.1f}},
        {"partial stereo frame", {0.1f, 0.2f, 0.3f}, 2, kRate, 2, kRate, {0.1f, 0.2f}},
        {"non-finite samples", {kNaN, 0.5f, -kInf}, 1, kRate, 1, kRate, {0.0f, 0.5f, 0.0f}},
        {"loud samples", {1.5f, -3.0f, 0.25f}, 1, kRate, 1, kRate, {1.0f, -1.0f, 0.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        warnings.clear();
        const AudioClip clip("bad", c.samples, c.channels, c.rate);
        EXPECT_EQ(clip.channels(), c.wantChannels);
        EXPECT_EQ(clip.sampleRate(), c.wantRate);
        EXPECT_EQ(std::vector<float>(clip.samples().begin(), clip.samples().end()), c.wantSamples);
        // One message per clip, even where two samples are bad. ASSERT stops here on a mismatch
        // because the next line reads the first element.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("'bad'"), std::string::npos) << warnings[0];
    }
}

TEST_F(AudioSourceTest, PauseThenPlayResumesWhereItWas) {
    const AudioClip ramp = Ramp(100);
    AudioSource source("music");
    source.SetClip(&ramp);
    mixer.Register(source);

    source.Play();
    const std::vector<float> first = Mix(10);
    EXPECT_FLOAT_EQ(first[9], ramp.sample(9, 0));

    source.Pause();
    EXPECT_TRUE(source.isPaused());
    EXPECT_FALSE(source.isPlaying());
    // These 20 frames must not be consumed: the position stays at 10 frames, so after the next
    // Play the first sample is ramp frame 10, or 0.010.
    for (float s : Mix(20)) {
        EXPECT_EQ(s, 0.0f);
    }
    EXPECT_DOUBLE_EQ(source.time(), 10.0 / kRate);

    source.Play();
    EXPECT_FALSE(source.isPaused());
    EXPECT_TRUE(source.isPlaying());
    const std::vector<float> resumed = Mix(5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(resumed[static_cast<std::size_t>(i)], ramp.sample(static_cast<std::size_t>(10 + i), 0));
    }
}

TEST_F(AudioSourceTest, StopRewindsAndPlayStartsOver) {
    const AudioClip ramp = Ramp(100);
    AudioSource source;
    source.SetClip(&ramp);
    mixer.Register(source);

    source.Play();
    Mix(30);
    source.Stop();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.time(), 0.0);
    EXPECT_EQ(Mix(1)[0], 0.0f);

    source.Play();
    Mix(30);
    source.Play();  // while playing: from the top again
    // Checks the second sample because ramp frame 0 is 0.0 and could not be told from silence;
    // frame 1 is 0.001.
    EXPECT_FLOAT_EQ(Mix(2)[1], ramp.sample(1, 0));

    Mix(30);
    source.Pause();
    source.Stop();  // a stop clears the pause, so the next play is a fresh start
    EXPECT_FALSE(source.isPaused());
    source.Play();
    EXPECT_FLOAT_EQ(Mix(2)[1], ramp.sample(1, 0));
}

TEST_F(AudioSourceTest, OneTimeClipEndsAndLoopingClipWraps) {
    const AudioClip ramp = Ramp(100);
    AudioSource source;
    source.SetClip(&ramp);
    mixer.Register(source);

    source.Play();
    const std::vector<float> once = Mix(150);
    EXPECT_FLOAT_EQ(once[99], ramp.sample(99, 0));
    // The clip ends partway through this one Mix call, so the remaining 50 frames have to be
    // filled with silence.
    for (std::size_t i = 100; i < once.size(); ++i) {
        ASSERT_EQ(once[i], 0.0f) << "frame " << i;
    }
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.time(), 0.0);

    source.SetLoop(true);
    source.Play();
    // 250 frames are two and a half passes over the clip. The modulo below demands that frame 99
    // is followed directly by frame 0, with no gap or repeated frame at the wrap.
    const std::vector<float> looped = Mix(250);
    for (std::size_t i = 0; i < looped.size(); ++i) {
        ASSERT_FLOAT_EQ(looped[i], ramp.sample(i % 100, 0)) << "frame " << i;
    }
    EXPECT_TRUE(source.isPlaying());
}

TEST_F(AudioSourceTest, LengthFollowsPitchAndSampleRate) {
    struct Case {
        float pitch;
        int clipRate;
        int outRate;
        int clipFrames;
        // Equals clipFrames * outRate / (clipRate * pitch). For 900 frames at pitch 1.5 and equal
        // rates that is 600; for a 22050 Hz clip at pitch 2 into 44100 Hz the two factors cancel
        // and 1000 stays 1000.
        int wantFrames;
    };
    const Case cases[] = {
        {1.0f, 44100, 44100, 1000, 1000}, {2.0f, 44100, 44100, 1000, 500}, {0.5f, 44100, 44100, 1000, 2000},
        {1.5f, 44100, 44100, 900, 600},   {1.0f, 22050, 44100, 1000, 2000}, {2.0f, 22050, 44100, 1000, 1000},
        {1.0f, 44100, 22050, 1000, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << ", clip " << c.clipRate << " Hz, out "
                                        << c.outRate << " Hz");
        const AudioClip clip = Constant(0.5f, c.clipFrames, c.clipRate);
        // A new source per case, so no pitch or position carries over; it leaves the mixer at the
        // end of the loop body, before the clip it points to is destroyed.
        AudioSource source;
        source.SetClip(&clip);
        source.SetPitch(c.pitch);
        mixer.Register(source);
        source.Play();
        EXPECT_EQ(FramesUntilSilent(source, c.outRate), c.wantFrames);
        // The same length as a one-shot.
        source.PlayOneShot(clip);
        EXPECT_EQ(FramesUntilSilent(source, c.outRate), c.wantFrames);
    }
    EXPECT_TRUE(warnings.empty());
}

TEST_F(AudioSourceTest, SlowPlaybackInterpolatesBetweenFrames) {
    const AudioClip ramp = Ramp(10);
    AudioSource source;
    source.SetClip(&ramp);
    source.SetPitch(0.5f);
    mixer.Register(source);
    source.Play();
    const std::vector<float> out = Mix(18);
    // At half pitch even outputs fall on clip frames and odd ones midway: out[1] is (0 + 0.001) /
    // 2 = 0.0005. Stopping at k = 8 keeps k + 1 at 9, the last frame, so what follows the clip's
    // end plays no part.
    for (std::size_t k = 0; k < 9; ++k) {
        EXPECT_FLOAT_EQ(out[2 * k], ramp.sample(k, 0));
        EXPECT_FLOAT_EQ(out[2 * k + 1], 0.5f * (ramp.sample(k, 0) + ramp.sample(k + 1, 0)));
    }
}

TEST_F(AudioSourceTest, OneShotsOverlapAtTheirVolumeScale) {
    const AudioClip bed = Constant(0.2f, 100);
    const AudioClip shortShot = Constant(0.4f, 10);
    const AudioClip longShot = Constant(0.4f, 20);
    AudioSource source;
    source.SetClip(&bed);
    source.SetLoop(true);
    source.SetVolume(0.5f);
    mixer.Register(source);

    source.Play();
    source.PlayOneShot(shortShot);
    source.PlayOneShot(longShot, 0.5f);
    // One-shots play beside the main clip and must not replace it.
    EXPECT_EQ(source.clip(), &bed);
    EXPECT_EQ(source.oneShotCount(), 2);

    const std::vector<float> out = Mix(30);
    // The source volume applies to everything it plays, and a one-shot's scale comes on top: 0.5 *
    // (0.2 + 0.4 + 0.2) = 0.4.
    EXPECT_FLOAT_EQ(out[0], 0.5f * (0.2f + 0.4f + 0.5f * 0.4f));   // all three
    EXPECT_FLOAT_EQ(out[9], 0.5f * (0.2f + 0.4f + 0.5f * 0.4f));
    EXPECT_FLOAT_EQ(out[10], 0.5f * (0.2f + 0.5f * 0.4f));         // the short one is over
    EXPECT_FLOAT_EQ(out[20], 0.5f * 0.2f);                          // only the clip
    EXPECT_EQ(source.oneShotCount(), 0);

    // One-shots outlive a main clip that is stopped by a clip change, but not a Stop.
    source.PlayOneShot(longShot);
    source.SetClip(nullptr);
    // Removing the looping clip takes its 0.1 out of the mix and leaves the one-shot's 0.2.
    EXPECT_FLOAT_EQ(Mix(1)[0], 0.5f * 0.4f);
    source.Stop();
    EXPECT_EQ(source.oneShotCount(), 0);
    EXPECT_EQ(Mix(1)[0], 0.0f);
}

TEST_F(AudioSourceTest, FullPoolGivesTheOldestOneShotsPlaceAway) {
    const AudioClip first = Constant(0.2f, 100);
    const AudioClip later = Constant(0.01f, 100);
    AudioSource source;
    mixer.Register(source);

    source.PlayOneShot(first);
    // Together with the first shot this asks for one more than the pool holds. The levels differ
    // so that the sum tells which one was given up.
    for (int i = 0; i < AudioSource::kMaxOneShots; ++i) {
        source.PlayOneShot(later);
    }
    EXPECT_EQ(source.oneShotCount(), AudioSource::kMaxOneShots);
    // Had the newest been dropped instead, `first` would still sound (0.35).
    EXPECT_NEAR(Mix(1)[0], AudioSource::kMaxOneShots * 0.01f, 1e-6f);
}

TEST_F(AudioSourceTest, PausedSourceSilencesOneShotsUntilPlayOrStop) {
    const AudioClip ramp = Ramp(100);
    const AudioClip blip = Constant(0.3f, 50);
    AudioSource fx("fx");
    mixer.Register(fx);

    fx.PlayOneShot(ramp);
    Mix(10);
    fx.Pause();
    fx.PlayOneShot(blip);  // asked for while paused: waits too
    EXPECT_FALSE(fx.isPlaying());
    for (float s : Mix(40)) {
        ASSERT_EQ(s, 0.0f);
    }

    fx.Play();  // no main clip: play only lifts the pause
    EXPECT_EQ(fx.clip(), nullptr);
    // The ramp resumes at frame 10 and the blip begins, so 0.010 + 0.3 = 0.31. A ramp that had run
    // on during the 40 silent frames would give a higher value.
    EXPECT_FLOAT_EQ(Mix(1)[0], ramp.sample(10, 0) + 0.3f);

    fx.Pause();
    // Stopping a paused source discards its waiting one-shots too, so the Play that follows has
    // nothing to bring back.
    fx.Stop();
    EXPECT_EQ(fx.oneShotCount(), 0);
    fx.Play();
    EXPECT_EQ(Mix(1)[0], 0.0f);
}

TEST_F(AudioSourceTest, MutedSourceIsSilentButKeepsGoing) {
    const AudioClip ramp = Ramp(100);
    AudioSource source;
    source.SetClip(&ramp);
    source.SetMute(true);
    mixer.Register(source);

    source.Play();
    // The same ramp runs as main clip and as one-shot, so a single sample later shows whether both
    // kept moving while muted: 2 * 0.010 = 0.020.
    source.PlayOneShot(ramp);
    EXPECT_EQ(Mix(10), std::vector<float>(10, 0.0f));
    EXPECT_TRUE(source.isPlaying());
    EXPECT_DOUBLE_EQ(source.time(), 10.0 / kRate);

    source.SetMute(false);
    EXPECT_FLOAT_EQ(Mix(1)[0], 2.0f * ramp.sample(10, 0));
}

TEST_F(AudioSourceTest, BadSettingsAreClampedAndLogged) {
    struct Case {
        float given;
        float want;
    };
    // Zero and negative pitches go to the minimum, so playback can neither stand still nor run
    // backwards. NaN has no nearest end and becomes the normal pitch, while infinities go to the
    // end on their side.
    const Case pitches[] = {{0.0f, AudioSource::kMinPitch}, {-2.0f, AudioSource::kMinPitch},
                            {kNaN, 1.0f},                   {kInf, AudioSource::kMaxPitch},
                            {-kInf, AudioSource::kMinPitch}, {1e9f, AudioSource::kMaxPitch}};
    // A NaN volume becomes silence, not full volume.
    const Case volumes[] = {{kNaN, 0.0f}, {-0.5f, 0.0f}, {2.0f, 1.0f}, {kInf, 1.0f}};
    const AudioClip ramp = Ramp(100);
    AudioSource source("fx");
    source.SetClip(&ramp);
    // Looping keeps the 100-frame clip sounding through all the cases, also at the highest pitch,
    // where 64 output frames may run past its end.
    source.SetLoop(true);
    mixer.Register(source);

    for (const Case& c : pitches) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.given);
        warnings.clear();
        source.SetPitch(c.given);
        EXPECT_EQ(source.pitch(), c.want);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("'fx'"), std::string::npos);
        source.Play();
        // Play restarts a source that is already playing, so this is the top of the clip in each
        // round.
        const double before = source.time();
        for (float s : Mix(64)) {
            ASSERT_TRUE(std::isfinite(s));
        }
        EXPECT_NE(source.time(), before);  // still moving forward
    }
    source.SetPitch(1.0f);
    for (const Case& c : volumes) {
        SCOPED_TRACE(testing::Message() << "volume " << c.given);
        warnings.clear();
        source.SetVolume(c.given);
        EXPECT_EQ(source.volume(), c.want);
        EXPECT_EQ(warnings.size(), 1u);
        for (float s : Mix(16)) {
            ASSERT_TRUE(std::isfinite(s));
        }
    }

    warnings.clear();
    // Takes the looping clip out of the mix, so that the silence checked below can be put down to
    // the one-shots' scales.
    source.Stop();
    source.SetVolume(1.0f);
    source.PlayOneShot(ramp, kNaN);
    source.PlayOneShot(ramp, -1.0f);
    EXPECT_EQ(warnings.size(), 2u);
    EXPECT_EQ(Mix(4), std::vector<float>(4, 0.0f));  // both at scale 0

    warnings.clear();
    source.SetPitch(AudioSource::kMaxPitch);
    source.SetVolume(0.0f);
    EXPECT_TRUE(warnings.empty());  // the ends of the ranges are fine
}

TEST_F(AudioMixerTest, NeverLeavesFullScaleAndKeepsQuietSumsExact) {
    const AudioClip loud = Constant(1.0f, 64);
    const AudioClip loudDown = Constant(-1.0f, 64);
    // Held by pointer so that the sources keep their addresses while the vector grows; the mixer
    // was handed them by reference.
    std::vector<std::unique_ptr<AudioSource>> sources;
    for (int i = 0; i < 40; ++i) {
        sources.push_back(std::make_unique<AudioSource>());
        mixer.Register(*sources.back());
        sources.back()->PlayOneShot(i < 30 ? loud : loudDown);
        sources.back()->PlayOneShot(i < 30 ? loud : loudDown);
    }
    // 60 - 20 = 40 times full scale, then, after the positive ones are stopped, -20 times.
    const std::vector<float> up = Mix(8, 2);
    for (int i = 0; i < 30; ++i) {
        sources[static_cast<std::size_t>(i)]->Stop();
    }
    const std::vector<float> down = Mix(8, 2);
    for (float s : up) {
        ASSERT_LE(s, 1.0f);
        ASSERT_GT(s, 0.99f);  // squashed to the ceiling, not wrapped or zeroed
    }
    for (float s : down) {
        ASSERT_GE(s, -1.0f);
        ASSERT_LT(s, -0.99f);
    }
    // Destroys the loud sources, which leave the mixer, so the exact sums below start from
    // silence.
    sources.clear();

    // Below the knee the mix is the plain sum; just above it, it bends but stays above the knee.
    const AudioClip quiet = Constant(0.35f, 64);
    AudioSource a;
    AudioSource b;
    mixer.Register(a);
    mixer.Register(b);
    a.PlayOneShot(quiet);
    b.PlayOneShot(quiet);
    EXPECT_FLOAT_EQ(Mix(1)[0], 0.7f);
    // A third 0.35 brings the sum to 1.05, over full scale, so the limiter has to act.
    a.PlayOneShot(quiet);
    const float bent = Mix(1)[0];
    EXPECT_GT(bent, AudioMixer::kLimiterKnee);
    EXPECT_LT(bent, 1.0f);  // 1.05 in
    mixer.SetMasterVolume(0.5f);
    // Shows that the master volume comes before the limiter: 1.05 * 0.5 = 0.525 lies below the
    // knee and passes unchanged. Applied afterwards, it would halve a value under 1.0 and give
    // less than 0.5.
    EXPECT_FLOAT_EQ(Mix(1)[0], 0.525f);
}

TEST_F(AudioMixerTest, MapsClipChannelsOntoTheOutput) {
    const AudioClip mono = Constant(0.3f, 16);
    // Two equal frames: the stereo check uses up the first and the mono check the second, giving
    // (0.2 - 0.4) / 2 = -0.1.
    const AudioClip stereo("wide", {0.2f, -0.4f, 0.2f, -0.4f}, 2);
    AudioSource source;
    mixer.Register(source);

    source.PlayOneShot(mono);
    const std::vector<float> monoToStereo = Mix(1, 2);
    EXPECT_FLOAT_EQ(monoToStereo[0], 0.3f);
    EXPECT_FLOAT_EQ(monoToStereo[1], 0.3f);
    // The mono shot has 15 frames left and would otherwise add to the stereo results.
    source.Stop();

    source.PlayOneShot(stereo);
    const std::vector<float> stereoToStereo = Mix(1, 2);
    EXPECT_FLOAT_EQ(stereoToStereo[0], 0.2f);
    EXPECT_FLOAT_EQ(stereoToStereo[1], -0.4f);
    EXPECT_FLOAT_EQ(Mix(1, 1)[0], -0.1f);  // stereo into mono: the average
}

TEST_F(AudioMixerTest, BadArgumentsGiveSilenceAndAMessage) {
    const AudioClip ramp = Ramp(100);
    AudioSource source;
    source.SetClip(&ramp);
    source.SetLoop(true);
    mixer.Register(source);
    source.Play();
    // Moves the source off zero, so the later time check can tell a position left alone from one
    // that was reset.
    Mix(10);

    mixer.Mix(nullptr, 16, 2, kRate);
    mixer.Mix(nullptr, -1, 2, kRate);
    // 12 samples fit both 4 frames of 3 channels and 6 frames of 2. Where the channel count is
    // positive, even if unsupported, the size is known and the whole buffer is zeroed.
    std::vector<float> buffer(12, 7.0f);
    mixer.Mix(buffer.data(), 4, 0, kRate);
    EXPECT_EQ(buffer, std::vector<float>(12, 7.0f));  // channel count unknown: buffer left alone
    mixer.Mix(buffer.data(), 4, 3, kRate);
    EXPECT_EQ(buffer, std::vector<float>(12, 0.0f));
    buffer.assign(12, 7.0f);
    mixer.Mix(buffer.data(), 6, 2, 0);
    EXPECT_EQ(buffer, std::vector<float>(12, 0.0f));
    // One message for each of the five bad calls, including the one with both a null buffer and a
    // negative count.
    EXPECT_EQ(warnings.size(), 5u);

    // None of that moved the source on.
    EXPECT_DOUBLE_EQ(source.time(), 10.0 / kRate);
    mixer.Mix(buffer.data(), 0, 2, kRate);  // nothing asked, nothing said
    EXPECT_EQ(warnings.size(), 5u);

    warnings.clear();
    mixer.SetMasterVolume(kNaN);
    EXPECT_EQ(mixer.masterVolume(), 0.0f);
    mixer.SetMasterVolume(3.0f);
    EXPECT_EQ(mixer.masterVolume(), 1.0f);
    EXPECT_EQ(warnings.size(), 2u);
}

TEST_F(AudioMixerTest, SourcesComeAndGoSafely) {
    const AudioClip clip = Constant(0.25f, 100);
    {
        AudioSource brief;
        mixer.Register(brief);
        mixer.Register(brief);  // once is enough
        EXPECT_EQ(mixer.sourceCount(), 1u);
        brief.PlayOneShot(clip);
        EXPECT_FLOAT_EQ(Mix(1)[0], 0.25f);
    }
    EXPECT_EQ(mixer.sourceCount(), 0u);  // a destroyed source leaves by itself
    EXPECT_EQ(Mix(1)[0], 0.0f);

    // Declared outside the inner block so that it outlives the second mixer, whose destruction
    // must leave it without a dangling link.
    AudioSource moved;
    mixer.Register(moved);
    {
        AudioMixer other;
        other.Register(moved);  // taken from the first mixer
        EXPECT_FALSE(mixer.IsRegistered(moved));
        EXPECT_TRUE(other.IsRegistered(moved));
    }
    // The mixer went first; the source is free again.
    mixer.Register(moved);
    mixer.Unregister(moved);
    // Removing a source that is no longer registered has no effect.
    mixer.Unregister(moved);
    EXPECT_EQ(mixer.sourceCount(), 0u);
}

TEST_F(AudioMixerTest, ObserverSeesEveryPlaybackCall) {
    struct Call {
        std::string op;
        std::string source;
        const AudioClip* clip;
        float volume;
        // Compares clips by address and volumes exactly, which lets whole call lists be compared
        // with one EXPECT_EQ.
        bool operator==(const Call&) const = default;
    };
    struct Recorder : AudioObserver {
        std::vector<Call> calls;
        void OnAudio(std::string_view op, const AudioSource& source, const AudioClip* clip, float volume) override {
            // Copies the operation and the source's name into strings, since a string_view need
            // not stay valid after the call.
            calls.push_back({std::string(op), source.name(), clip, volume});
        }
    } recorder;
    const AudioClip music = Ramp(100);
    const AudioClip jump = Constant(0.1f, 10);
    AudioSource musicSource("music");
    AudioSource fx("fx");
    musicSource.SetClip(&music);
    fx.SetVolume(0.8f);

    // Neither source is registered with a mixer: reports come from the playback calls themselves,
    // not from mixing. SetObserver returns the previous observer, here none.
    EXPECT_EQ(AudioSource::SetObserver(&recorder), nullptr);
    musicSource.Play();
    musicSource.Pause();
    fx.PlayOneShot(jump, 0.5f);
    fx.Stop();
    musicSource.Play();
    // The volume reported for a one-shot is the product of both factors, 0.8 * 0.5 = 0.4. A stop
    // of fx carries a null clip, because one-shots never became its main clip, and the plain
    // source volume.
    const std::vector<Call> want = {
        {"play", "music", &music, 1.0f}, {"pause", "music", &music, 1.0f}, {"play_oneshot", "fx", &jump, 0.4f},
        {"stop", "fx", nullptr, 0.8f},   {"play", "music", &music, 1.0f},
    };
    EXPECT_EQ(recorder.calls, want);

    EXPECT_EQ(AudioSource::SetObserver(nullptr), &recorder);
    musicSource.Stop();
    EXPECT_EQ(recorder.calls.size(), want.size());
}

// Only net growth of the heap is visible this way: a buffer that Mix keeps and grows shows up,
// an allocation freed within the same call does not.
TEST_F(AudioMixerTest, MixDoesNotGrowTheHeap) {
#if defined(__GLIBC__)
    const auto inUse = [] { return mallinfo2().uordblks; };
    {
        // Tries the counter with a known allocation first. Under an allocator that does not update
        // it, the comparison at the end would pass without proving anything.
        const std::size_t before = inUse();
        const auto probe = std::make_unique<std::vector<char>>(4096);
        if (inUse() == before) {
            GTEST_SKIP() << "this allocator does not report usage through mallinfo2";
        }
    }
    const AudioClip music = Ramp(500);
    const AudioClip shot = Constant(0.2f, 300, 22050);
    AudioSource a("a");
    AudioSource b("b");
    a.SetClip(&music);
    a.SetLoop(true);
    a.SetPitch(1.3f);
    mixer.Register(a);
    mixer.Register(b);
    a.Play();
    // Large enough for the longest request: round 49 asks for 16 + 49 * 80 = 3936 frames in two
    // channels, 7872 of the 8192 samples. Raising the rounds or the step needs a larger buffer.
    std::vector<float> out(2 * 4096);
    // Lets one-time allocations happen before the baseline is taken. It is short on purpose: a
    // work buffer sized by the request would have to grow in the longer calls below and be
    // noticed.
    mixer.Mix(out.data(), 16, 2, kRate);

    const std::size_t before = inUse();
    for (int round = 0; round < 50; ++round) {
        b.PlayOneShot(shot, 0.5f);  // keeps the voice pool full and turning over
        // Changes length, channel count and rate from round to round, so memory that depends on
        // any of them would show.
        mixer.Mix(out.data(), 16 + round * 80, round % 2 + 1, round % 3 == 0 ? 22050 : kRate);
    }
    EXPECT_EQ(inUse(), before);
#else
    GTEST_SKIP() << "needs glibc's mallinfo2";
#endif
}

TEST_F(AudioRecordingTest, RecordsWhatTheMixerMakes) {
    headless::RecordingAudioDevice device(1.0);
    EXPECT_EQ(device.Pull(100), 0);  // not open yet
    EXPECT_FALSE(device.Open(mixer, 0, 2));
    EXPECT_FALSE(device.Open(mixer, kRate, 3));
    EXPECT_FALSE(device.isOpen());
    // The early Pull and the two refused Opens each leave a message; a refused Open leaves the
    // device closed.
    EXPECT_EQ(warnings.size(), 3u);

    ASSERT_TRUE(device.Open(mixer, kRate, 2));
    const AudioClip clip = Constant(0.5f, 441);
    AudioSource source;
    mixer.Register(source);
    source.PlayOneShot(clip);
    EXPECT_EQ(device.Pull(1000), 1000);
    EXPECT_EQ(device.frameCount(), 1000u);
    // Samples count both channels, frames do not.
    EXPECT_EQ(device.samples().size(), 2000u);
    EXPECT_FLOAT_EQ(device.peak(), 0.5f);
    // The clip fills 441 of the 1000 frames and the rest is silence, so the mean square is 0.25 *
    // 0.441 and the root about 0.332. The silent tail counts towards the level.
    EXPECT_NEAR(device.rms(), 0.5f * std::sqrt(441.0f / 1000.0f), 1e-6f);

    device.Close();
    EXPECT_EQ(device.Pull(10), 0);
    EXPECT_EQ(device.frameCount(), 1000u);  // kept for inspection
}

TEST_F(AudioRecordingTest, TimedPullsAddUpToTheExactFrameCount) {
    headless::RecordingAudioDevice device;
    ASSERT_TRUE(device.Open(mixer, kRate, 1));
    int pulled = 0;
    for (int frame = 0; frame < 60; ++frame) {
        // A sixtieth of a second is 735 frames, but 1/60 has no exact binary form, so cutting off
        // fractions could lose frames. The 60 pulls must add up to exactly one second.
        pulled += device.PullFor(1.0 / 60.0);
    }
    EXPECT_EQ(pulled, kRate);
    EXPECT_EQ(device.frameCount(), static_cast<std::size_t>(kRate));

    // Drops what was recorded but leaves the device open, so the count starts again from zero.
    device.Clear();
    for (int frame = 0; frame < 7; ++frame) {
        device.PullFor(1.0 / 30.0);  // 1470 frames each: no fraction at all
    }
    EXPECT_EQ(device.frameCount(), 7u * 1470u);
    // A negative or NaN time pulls nothing and is reported, one message each.
    EXPECT_EQ(device.PullFor(-1.0), 0);
    EXPECT_EQ(device.PullFor(std::nan("")), 0);
    EXPECT_EQ(warnings.size(), 2u);
}

}  // namespace
}  // namespace engine
