// Music and effects: who plays what, the two stored switches and their buttons, paused sources,
// and the levels of the synthesised clips through the mixer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSourceComponent.h"
#include "game/scene/Sounds.h"
#include "tests/game/UiHarness.h"

using hop::uitest::UiHarness;

namespace {

// Checks the scene's sound at two levels: what the game asks of its music and effects sources,
// read from the harness's log and the sources' state, and what is heard, read from mixed samples.
// The tests click buttons and step frames through UiHarness, often calling Forget first so that a
// search finds only what follows. Frames do not move the music's position; mixing does, so MixPeak
// is both a measurement and the way to let the music play on. The level test builds its own mixer
// and takes only the volumes from the scene.
constexpr int kRate = 44100;

// Mixes `seconds` of the process's mixer (the scene's two sources) and returns the peak.
float MixPeak(double seconds) {
    // Two channels are interleaved: 0.5 s is 22050 frames and so 44100 floats. The mixer is given
    // the frame count, hence the division by 2 below.
    std::vector<float> buffer(static_cast<size_t>(seconds * kRate) * 2);
    engine::MainMixer().Mix(buffer.data(), static_cast<int>(buffer.size() / 2), 2, kRate);
    float peak = 0;
    for (float v : buffer) peak = std::max(peak, std::fabs(v));
    return peak;
}

// Find returns -1 when nothing in the log matches, and a position from 0 up otherwise.
bool Played(UiHarness& h, const std::string& clip) { return h.Find("audio", "play_oneshot fx " + clip) >= 0; }

}  // namespace

TEST(SoundTest, AFirstLaunchPlaysTheMusicAndTheHopAtHalfTheEffectsVolume) {
    UiHarness h;
    h.Frame();
    EXPECT_FALSE(h.sm().MusicOff());
    EXPECT_FALSE(h.sm().SoundOff());
    auto& music = h.sm().music->source;
    ASSERT_NE(music.clip(), nullptr);
    EXPECT_EQ(music.clip()->name(), "music");
    EXPECT_TRUE(music.isPlaying());
    h.Forget();
    h.TapLeft();
    h.Frame();
    ASSERT_TRUE(Played(h, "hop"));
    // The recorded volume is the source's volume times the one-shot's scale, here 0.5 for the hop;
    // the diamond below plays at a scale of 1.
    EXPECT_FLOAT_EQ(h.lastVolume, h.sm().fx->source.volume() * 0.5f);
    h.gm().SetDiamond(h.gm().diamond() + 1);
    ASSERT_TRUE(Played(h, "diamond"));
    EXPECT_FLOAT_EQ(h.lastVolume, h.sm().fx->source.volume());
}

TEST(SoundTest, TheMusicSwitchIsStoredShowsItsOverlayAndHoldsAcrossARestart) {
    UiHarness h;
    h.Frame();
    h.GameOver();
    EXPECT_FALSE(h.active("MusicLock"));
    h.sm().PlayMusicGame();  // as a continue would
    ASSERT_TRUE(h.sm().music->source.isPlaying());
    h.Forget();
    h.ClickNow("ButtonMusic");
    EXPECT_EQ(h.store.GetInt("MusicOff"), 1);
    EXPECT_EQ(h.Find("store", "flush"), -1) << "the switch alone does not flush";
    EXPECT_TRUE(h.active("MusicLock"));
    EXPECT_TRUE(h.sm().music->source.isPaused());
    // The music switch pauses the effects source as well as the music.
    EXPECT_TRUE(h.sm().fx->source.isPaused());
    // Back on: nothing restarts until the next PlayMusic.
    h.ClickNow("ButtonMusic");
    EXPECT_EQ(h.store.GetInt("MusicOff"), 0);
    EXPECT_FALSE(h.active("MusicLock"));
    EXPECT_TRUE(h.sm().music->source.isPaused());
    // The third click takes the stored switch from 0 back to 1, so the restart begins with the
    // music off.
    h.ClickNow("ButtonMusic");

    h.ClickNow("ButtonRestartGameOver");
    h.Seconds(1.2);
    ASSERT_EQ(h.Count("scene", "load"), 1);
    // A second store on the same persistence sees only what was flushed, not values still held in
    // h.store.
    engine::KeyValueStore saved(h.persistence);
    EXPECT_EQ(saved.GetInt("MusicOff"), 1) << "flushed by the restart";
    auto& music = h.sm().music->source;
    ASSERT_NE(music.clip(), nullptr);
    EXPECT_EQ(music.clip()->name(), "music") << "assigned";
    EXPECT_FALSE(music.isPlaying()) << "but not played";
    h.GameOver();
    EXPECT_TRUE(h.active("MusicLock")) << "the overlay matches the stored switch when the button starts";
}

TEST(SoundTest, WithEffectsOffNoEffectPlaysButEachRequestStillStopsTheSource) {
    UiHarness h({.prefs = {{"LIFE", 1}}});
    h.Frame();
    h.GameOver();
    EXPECT_FALSE(h.active("SoundLock"));
    h.ClickNow("ButtonSound");
    EXPECT_EQ(h.store.GetInt("SoundOff"), 1);
    EXPECT_TRUE(h.active("SoundLock"));
    // An odd pitch is set on purpose: its return to 1 below shows that an effect request reaches
    // the source even with the effects off.
    h.sm().fx->source.SetPitch(1.5f);
    h.Forget();
    h.ClickNow("ButtonContinueWithLife");
    h.Seconds(1.5);
    h.TapLeft();
    h.Frame(20);
    EXPECT_FALSE(Played(h, "hop"));
    // The hop's request still stops the source and resets its pitch; the switch only holds back
    // the clip itself.
    EXPECT_GE(h.Find("audio", "stop fx hop"), 0);
    EXPECT_FLOAT_EQ(h.sm().fx->source.pitch(), 1);
    EXPECT_GE(h.Find("audio", "play music music"), 0) << "the continue restarted the music";
}

TEST(SoundTest, AStoredEffectsSwitchShowsOnItsButtonFromTheStart) {
    UiHarness h({.prefs = {{"SoundOff", 1}}});
    h.Frame();
    h.GameOver();
    EXPECT_TRUE(h.active("SoundLock"));
    // The two switches are stored apart, so one being off must not show on the other's button.
    EXPECT_FALSE(h.active("MusicLock"));
    h.ClickNow("ButtonSound");
    EXPECT_EQ(h.store.GetInt("SoundOff"), 0);
    EXPECT_FALSE(h.active("SoundLock"));
}

TEST(SoundTest, PausedSourcesStaySilentUntilTheGameResumes) {
    UiHarness h;
    h.Seconds(1);
    EXPECT_GT(MixPeak(0.5), 0.01f) << "the music is heard";
    h.ClickNow("ButtonPause");
    ASSERT_TRUE(h.sm().music->source.isPaused());
    ASSERT_TRUE(h.sm().fx->source.isPaused());
    // A one-shot started on the paused effects source waits with it.
    h.sm().fx->source.PlayOneShot(hop::sounds::Diamond());
    // Compared with exactly 0: a paused source adds no samples at all, so no tolerance is needed.
    EXPECT_EQ(MixPeak(0.5), 0.0f);
    h.ClickNow("ButtonResume");
    EXPECT_GT(MixPeak(0.3), 0.01f);
}

TEST(SoundTest, NoClipAndNoOverlapOfMusicAndAnEffectClipsOrWakesTheLimiter) {
    UiHarness h;  // for the scene's source volumes
    const float musicVolume = h.sm().music->source.volume();
    const float fxVolume = h.sm().fx->source.volume();

    // A mixer of its own keeps the harness's sources out of the measurements. It is declared
    // before the two sources registered with it, so it is destroyed after them.
    engine::AudioMixer mixer;
    engine::AudioSource music("music"), fx("fx");
    mixer.Register(music);
    mixer.Register(fx);
    music.SetVolume(musicVolume);
    fx.SetVolume(fxVolume);

    // Renders the sources into a buffer; returns the samples.
    auto render = [&](double seconds) {
        // One channel, so an index is a frame and buffers can be compared sample by sample. Each
        // call goes on from where the last one ended.
        std::vector<float> out(static_cast<size_t>(seconds * kRate));
        mixer.Mix(out.data(), static_cast<int>(out.size()), 1, kRate);
        return out;
    };
    auto peak = [](const std::vector<float>& v) {
        float p = 0;
        for (float x : v) p = std::max(p, std::fabs(x));
        return p;
    };

    struct Effect {
        const engine::AudioClip* clip;
        float scale;
    };
    const Effect effects[] = {{&hop::sounds::Hop(), 0.5f},
                              {&hop::sounds::Diamond(), 1},
                              {&hop::sounds::Failure(), 1},
                              {&hop::sounds::GameOverJingle(), 1}};
    float loudestEffect = 0;
    for (const Effect& e : effects) {
        SCOPED_TRACE(e.clip->name());
        float clipPeak = 0;
        for (float x : e.clip->samples()) clipPeak = std::max(clipPeak, std::fabs(x));
        EXPECT_LT(clipPeak, 0.99f) << "nothing was clamped when the clip was made";
        fx.PlayOneShot(*e.clip, e.scale);
        // The extra 0.05 s lets the one-shot run out before the next effect starts.
        const float p = peak(render(e.clip->duration() + 0.05));
        EXPECT_GT(p, 0.05f);
        EXPECT_LT(p, engine::AudioMixer::kLimiterKnee);
        loudestEffect = std::max(loudestEffect, p);
    }

    const engine::AudioClip& loop = hop::sounds::Music();
    float loopPeak = 0;
    size_t loudestAt = 0;
    // Keeps the first frame with the highest level, which the line-up below needs as well as the
    // level itself.
    for (size_t i = 0; i < loop.frameCount(); ++i)
        if (std::fabs(loop.sample(i, 0)) > loopPeak) loopPeak = std::fabs(loop.sample(i, 0)), loudestAt = i;
    EXPECT_LT(loopPeak, 0.99f);
    // Two signals add up to at most the sum of their peaks, wherever they meet. The loop's peak is
    // raw and needs the music volume; the effect's was measured through the mixer and already has
    // its volume and scale. For instance, a loop peak of 0.5 at volume 0.4 with an effect of 0.3
    // gives at most 0.5.
    EXPECT_LT(loopPeak * musicVolume + loudestEffect, engine::AudioMixer::kLimiterKnee)
        << "whatever lines up with what, the sum stays under the knee";
    // The loop joins without a jump.
    EXPECT_LT(std::fabs(loop.sample(loop.frameCount() - 1, 0) - loop.sample(0, 0)), 0.01f);

    // The worst line-up played for real: every effect started on the loudest moment of the music,
    // against the same music alone. The limiter has nothing to do: the mix is the plain sum.
    for (const Effect& e : effects) {
        SCOPED_TRACE(e.clip->name());
        // Turns the frame index into seconds: frame 88200 would be 2 s into the loop.
        const double lead = static_cast<double>(loudestAt) / kRate;
        music.SetClip(&loop);
        music.Play();
        // The result is thrown away; the call only moves the music on to its loudest moment.
        render(lead);
        fx.PlayOneShot(*e.clip, e.scale);
        const std::vector<float> both = render(e.clip->duration());
        // Both sources are stopped so that the second pass starts the loop from its beginning and
        // covers the same stretch as the first.
        music.Stop();
        fx.Stop();
        music.Play();
        render(lead);
        const std::vector<float> alone = render(e.clip->duration());
        music.Stop();
        fx.PlayOneShot(*e.clip, e.scale);
        const std::vector<float> effectAlone = render(e.clip->duration());
        float worstDifference = 0;
        // The three buffers have the same length, as each was rendered for the clip's duration. A
        // limiter at work would bend the mix away from the plain sum; the small tolerance is for
        // float rounding.
        for (size_t i = 0; i < both.size(); ++i)
            worstDifference = std::max(worstDifference, std::fabs(both[i] - (alone[i] + effectAlone[i])));
        EXPECT_LT(peak(both), 1.0f);
        EXPECT_LT(worstDifference, 1e-5f);
    }
}

TEST(SoundTest, ResumingRestoresOnlyWhatTheSwitchesAllowAndStartsNoEffect) {
    for (auto [musicOff, soundOff] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
        SCOPED_TRACE(testing::Message() << "music off " << musicOff << ", sounds off " << soundOff);
        UiHarness h({.prefs = {{"MusicOff", musicOff}, {"SoundOff", soundOff}}});
        h.Seconds(1);
        h.ClickNow("ButtonPause");
        h.ClickNow("ButtonResume");
        EXPECT_EQ(h.sm().music->source.isPlaying(), musicOff == 0);
        EXPECT_FALSE(h.sm().fx->source.isPlaying()) << "the hop clip is not started by a resume";
        // The effects source is silent here, so whether anything is heard depends on the music
        // switch alone.
        EXPECT_EQ(MixPeak(0.3) > 0.01f, musicOff == 0);
    }
}

TEST(SoundTest, TheMusicResumesWhereItWasPaused) {
    UiHarness h;
    h.Seconds(1);
    // Mixing 2 s is what carries the position past the 1.5 s asked for below.
    MixPeak(2.0);
    const double at = h.sm().music->source.time();
    ASSERT_GT(at, 1.5);
    h.TapLeft();
    h.Seconds(0.3);
    h.ClickNow("ButtonPause");
    h.Seconds(1);
    h.ClickNow("ButtonResume");
    h.Frame();
    // More than a second of frames has passed since the position was read, but nothing was mixed,
    // so it must still be the same. A restarted piece would be near 0.
    EXPECT_NEAR(h.sm().music->source.time(), at, 0.05) << "the music started again";
    MixPeak(0.5);
    // Half a second mixed moves the position by half a second: from 2.0 to 2.5, give or take 0.05.
    EXPECT_NEAR(h.sm().music->source.time(), at + 0.5, 0.05);
}

TEST(SoundTest, AClipMadeInSlicesHasTheSamplesOfOneMadeAtOnce) {
    const std::pair<const char*, const engine::AudioClip*> clips[] = {{"hop", &hop::sounds::Hop()},
                                                                       {"diamond", &hop::sounds::Diamond()},
                                                                       {"failure", &hop::sounds::Failure()},
                                                                       {"gameover", &hop::sounds::GameOverJingle()},
                                                                       {"music", &hop::sounds::Music()}};
    for (auto [name, whole] : clips) {
        // The sizes cut the clip at each step, at uneven places (777 does not divide 44100), and
        // into large pieces, so anything lost between slices would change the samples.
        for (size_t slice : {1, 777, 44100}) {
            SCOPED_TRACE(testing::Message() << name << " in slices of " << slice);
            const engine::AudioClip sliced = hop::sounds::MakeInSlices(name, slice);
            EXPECT_EQ(sliced.name(), whole->name());
            // Must hold before the comparison below, which reads as many samples from the whole
            // clip as the sliced one has.
            ASSERT_EQ(sliced.frameCount(), whole->frameCount());
            EXPECT_TRUE(std::equal(sliced.samples().begin(), sliced.samples().end(), whole->samples().begin()));
        }
    }
    // An unknown name gives an empty clip.
    EXPECT_TRUE(hop::sounds::MakeInSlices("nothing", 10).empty());
}
