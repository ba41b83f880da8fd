#include "game/scene/Sounds.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/base/Math.h"

namespace hop::sounds {

namespace {
constexpr int kRate = 44100;
constexpr float kTau = 6.2831853f;
// Each note fades to silence over its last few milliseconds, so none ends on a click.
constexpr float kReleaseSeconds = 0.006f;

// Peaks of the finished clips. The music source plays at 0.6 and the effects source at 0.9, and
// the effects source holds one effect at a time (each effect stops the one before), so the
// loudest moment is the music with one effect over it: 0.6 x 0.35 + 0.9 x 0.6 = 0.75, under the
// mixer's limiter knee (0.8), which then never has to bend anything. The hop, heard several times
// a second, sits lower than the other effects.
constexpr float kEffectPeak = 0.6f;
constexpr float kHopPeak = 0.45f;
constexpr float kMusicPeak = 0.35f;

// Deferred clips (DeferSynthesis) are first made silent at their full length: the composition
// runs "dry", with AddNote only making room.
bool g_defer = false, g_dry = false;

// A tone with a quick attack and an exponential tail; `slide` bends the pitch over the note.
void AddNote(std::vector<float>& out, double start, double length, float freq, float gain, float slide = 0,
             float decay = 6) {
    auto first = static_cast<size_t>(start * kRate);
    auto count = static_cast<size_t>(length * kRate);
    if (out.size() < first + count) out.resize(first + count, 0.0f);
    if (g_dry) return;
    float phase = 0;
    for (size_t i = 0; i < count; ++i) {
        float t = static_cast<float>(i) / kRate;
        float u = static_cast<float>(i) / static_cast<float>(count);
        float f = freq * (1 + slide * u);
        phase += kTau * f / kRate;
        const float left = static_cast<float>(count - i) / kRate;
        float env = std::min({1.0f, t * 400.0f, left / kReleaseSeconds}) * engine::Exp(-decay * u);
        // A little second harmonic keeps it round without buzz.
        out[first + i] += gain * env * (engine::Sin(phase) + 0.25f * engine::Sin(2 * phase));
    }
}

// Scales the clip so its loudest sample is exactly `peak`.
void Normalize(std::vector<float>& s, float peak) {
    float top = 0;
    for (float v : s) top = std::max(top, std::fabs(v));
    if (top <= 0) return;
    const float k = peak / top;
    for (float& v : s) v *= k;
}

enum Which { kHop, kDiamond, kFailure, kJingle, kMusic, kClipCount };
constexpr const char* kNames[kClipCount] = {"hop", "diamond", "failure", "gameover", "music"};
constexpr float kPeaks[kClipCount] = {kHopPeak, kEffectPeak, kEffectPeak, kEffectPeak, kMusicPeak};

void Compose(Which which, std::vector<float>& s) {
    switch (which) {
        case kHop: AddNote(s, 0, 0.09, 520, 0.45f, 0.6f, 5); break;
        case kDiamond:
            AddNote(s, 0, 0.12, 1318.5f, 0.3f, 0, 4);
            AddNote(s, 0.07, 0.25, 1760, 0.3f, 0, 5);
            break;
        case kFailure: AddNote(s, 0, 0.5, 330, 0.4f, -0.55f, 3); break;
        case kJingle: {
            const float notes[] = {659.3f, 523.3f, 440.0f, 329.6f};
            for (int i = 0; i < 4; ++i) AddNote(s, i * 0.16, i == 3 ? 0.6 : 0.22, notes[i], 0.3f, 0, i == 3 ? 3.0f : 5.0f);
            break;
        }
        case kMusic: {
            // Eight bars at 120 beats per minute: a soft bass and a plucked arpeggio that loop cleanly.
            s.assign(static_cast<size_t>(16.0 * kRate), 0.0f);
            const float roots[4] = {130.8f, 110.0f, 87.3f, 98.0f};  // C, A, F, G
            const float arp[4][4] = {{261.6f, 329.6f, 392.0f, 523.3f},
                                     {220.0f, 261.6f, 329.6f, 440.0f},
                                     {174.6f, 220.0f, 261.6f, 349.2f},
                                     {196.0f, 246.9f, 293.7f, 392.0f}};
            for (int bar = 0; bar < 8; ++bar) {
                int chord = bar % 4;
                double t0 = bar * 2.0;
                AddNote(s, t0, 1.9, roots[chord], 0.16f, 0, 2);
                for (int k = 0; k < 8; ++k) AddNote(s, t0 + k * 0.25, 0.24, arp[chord][k % 4], 0.07f, 0, 5);
            }
            s.resize(static_cast<size_t>(16.0 * kRate));
            break;
        }
        case kClipCount: break;
    }
}

struct Made {
    std::optional<engine::AudioClip> clip;
    bool synthesised = false;
};
Made g_clips[kClipCount];

engine::AudioClip Synthesise(Which which) {
    std::vector<float> s;
    Compose(which, s);
    Normalize(s, kPeaks[which]);
    return engine::AudioClip(kNames[which], std::move(s), 1, kRate);
}

const engine::AudioClip& Get(Which which) {
    Made& m = g_clips[which];
    if (m.clip) return *m.clip;
    if (g_defer) {
        std::vector<float> silent;
        g_dry = true;
        Compose(which, silent);
        g_dry = false;
        m.clip.emplace(kNames[which], std::move(silent), 1, kRate);
    } else {
        m.clip.emplace(Synthesise(which));
        m.synthesised = true;
    }
    return *m.clip;
}

}  // namespace

const engine::AudioClip& Hop() { return Get(kHop); }
const engine::AudioClip& Diamond() { return Get(kDiamond); }
const engine::AudioClip& Failure() { return Get(kFailure); }
const engine::AudioClip& GameOverJingle() { return Get(kJingle); }
const engine::AudioClip& Music() { return Get(kMusic); }

void DeferSynthesis(bool defer) { g_defer = defer; }

bool SynthesiseNext() {
    for (int i = 0; i < kClipCount; ++i) {
        Made& m = g_clips[i];
        if (!m.clip || m.synthesised) continue;
        // In place: sources keep pointing at the same clip, which now sounds.
        *m.clip = Synthesise(static_cast<Which>(i));
        m.synthesised = true;
        return true;
    }
    return false;
}

}  // namespace hop::sounds
