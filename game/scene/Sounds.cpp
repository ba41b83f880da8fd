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

// A tone with a quick attack and an exponential tail; `slide` bends the pitch over the note.
struct Note {
    double start, length;
    float freq, gain, slide = 0, decay = 6;
};

enum Which { kHop, kDiamond, kFailure, kJingle, kMusic, kClipCount };
constexpr const char* kNames[kClipCount] = {"hop", "diamond", "failure", "gameover", "music"};
constexpr float kPeaks[kClipCount] = {kHopPeak, kEffectPeak, kEffectPeak, kEffectPeak, kMusicPeak};

// A clip's notes and its length in samples: the end of its last note, or the loop's fixed length.
struct Score {
    std::vector<Note> notes;
    size_t length = 0;
};

size_t FirstSample(const Note& n) { return static_cast<size_t>(n.start * kRate); }
size_t SampleCount(const Note& n) { return static_cast<size_t>(n.length * kRate); }

Score Compose(Which which) {
    Score c;
    auto& s = c.notes;
    switch (which) {
        case kHop: s.push_back({0, 0.09, 520, 0.45f, 0.6f, 5}); break;
        case kDiamond:
            s.push_back({0, 0.12, 1318.5f, 0.3f, 0, 4});
            s.push_back({0.07, 0.25, 1760, 0.3f, 0, 5});
            break;
        case kFailure: s.push_back({0, 0.5, 330, 0.4f, -0.55f, 3}); break;
        case kJingle: {
            const float notes[] = {659.3f, 523.3f, 440.0f, 329.6f};
            for (int i = 0; i < 4; ++i) s.push_back({i * 0.16, i == 3 ? 0.6 : 0.22, notes[i], 0.3f, 0, i == 3 ? 3.0f : 5.0f});
            break;
        }
        case kMusic: {
            // Eight bars at 120 beats per minute: a soft bass and a plucked arpeggio that loop cleanly.
            const float roots[4] = {130.8f, 110.0f, 87.3f, 98.0f};  // C, A, F, G
            const float arp[4][4] = {{261.6f, 329.6f, 392.0f, 523.3f},
                                     {220.0f, 261.6f, 329.6f, 440.0f},
                                     {174.6f, 220.0f, 261.6f, 349.2f},
                                     {196.0f, 246.9f, 293.7f, 392.0f}};
            for (int bar = 0; bar < 8; ++bar) {
                int chord = bar % 4;
                double t0 = bar * 2.0;
                s.push_back({t0, 1.9, roots[chord], 0.16f, 0, 2});
                for (int k = 0; k < 8; ++k) s.push_back({t0 + k * 0.25, 0.24, arp[chord][k % 4], 0.07f, 0, 5});
            }
            c.length = static_cast<size_t>(16.0 * kRate);
            return c;
        }
        case kClipCount: break;
    }
    for (const Note& n : s) c.length = std::max(c.length, FirstSample(n) + SampleCount(n));
    return c;
}

// One clip being made, a slice at a time: its notes one after the other (each note's phase kept
// between slices, so a clip made in slices has the same samples as one made at once), then the
// scaling to its peak.
class Synthesis {
public:
    explicit Synthesis(Which which) : which_(which), score_(Compose(which)), s_(score_.length, 0.0f) {}

    Which which() const { return which_; }
    bool done() const { return stage_ == Stage::Done; }

    // Works for about `budget` note samples (the scaling passes, far cheaper, count an eighth).
    void Work(size_t budget) {
        while (budget > 0 && stage_ != Stage::Done) {
            if (stage_ == Stage::Notes) {
                if (note_ == score_.notes.size()) {
                    stage_ = Stage::Peak;
                    at_ = 0;
                    continue;
                }
                const Note& n = score_.notes[note_];
                const size_t count = std::min(SampleCount(n), s_.size() - std::min(s_.size(), FirstSample(n)));
                const size_t to = std::min(SampleCount(n), at_ + budget);
                Render(n, at_, std::min(to, count));
                budget -= to - at_;
                at_ = to;
                if (at_ == SampleCount(n)) ++note_, at_ = 0, phase_ = 0;
            } else {
                const size_t to = std::min(s_.size(), at_ + budget * 8);
                budget -= std::min(budget, (to - at_) / 8 + 1);
                if (stage_ == Stage::Peak) {
                    for (size_t i = at_; i < to; ++i) top_ = std::max(top_, std::fabs(s_[i]));
                } else if (top_ > 0) {
                    const float k = kPeaks[which_] / top_;
                    for (size_t i = at_; i < to; ++i) s_[i] *= k;
                }
                at_ = to;
                if (at_ == s_.size()) {
                    stage_ = stage_ == Stage::Peak ? Stage::Scale : Stage::Done;
                    at_ = 0;
                }
            }
        }
    }

    engine::AudioClip Take() { return engine::AudioClip(kNames[which_], std::move(s_), 1, kRate); }

private:
    // Samples [from, to) of a note, added to what is there.
    void Render(const Note& n, size_t from, size_t to) {
        const size_t first = FirstSample(n), count = SampleCount(n);
        for (size_t i = from; i < to; ++i) {
            float t = static_cast<float>(i) / kRate;
            float u = static_cast<float>(i) / static_cast<float>(count);
            float f = n.freq * (1 + n.slide * u);
            phase_ += kTau * f / kRate;
            const float left = static_cast<float>(count - i) / kRate;
            float env = std::min({1.0f, t * 400.0f, left / kReleaseSeconds}) * engine::Exp(-n.decay * u);
            // A little second harmonic keeps it round without buzz.
            s_[first + i] += n.gain * env * (engine::Sin(phase_) + 0.25f * engine::Sin(2 * phase_));
        }
    }

    enum class Stage { Notes, Peak, Scale, Done };
    Which which_;
    Score score_;
    std::vector<float> s_;
    Stage stage_ = Stage::Notes;
    size_t note_ = 0, at_ = 0;
    float phase_ = 0, top_ = 0;
};

// Deferred clips (DeferSynthesis) are first made silent at their full length, then filled in
// place, in the order they were first asked for.
bool g_defer = false;
std::optional<engine::AudioClip> g_clips[kClipCount];
std::vector<Which> g_waiting;
std::optional<Synthesis> g_working;

const engine::AudioClip& Get(Which which) {
    std::optional<engine::AudioClip>& clip = g_clips[which];
    if (clip) return *clip;
    if (g_defer) {
        clip.emplace(kNames[which], std::vector<float>(Compose(which).length, 0.0f), 1, kRate);
        g_waiting.push_back(which);
    } else {
        Synthesis whole(which);
        whole.Work(SIZE_MAX);
        clip.emplace(whole.Take());
    }
    return *clip;
}

}  // namespace

const engine::AudioClip& Hop() { return Get(kHop); }
const engine::AudioClip& Diamond() { return Get(kDiamond); }
const engine::AudioClip& Failure() { return Get(kFailure); }
const engine::AudioClip& GameOverJingle() { return Get(kJingle); }
const engine::AudioClip& Music() { return Get(kMusic); }

void DeferSynthesis(bool defer) { g_defer = defer; }

bool SynthesiseSome(size_t samples) {
    while (samples > 0) {
        if (!g_working) {
            if (g_waiting.empty()) return false;
            g_working.emplace(g_waiting.front());
            g_waiting.erase(g_waiting.begin());
        }
        const size_t step = std::min<size_t>(samples, 1024);
        g_working->Work(step);
        samples -= step;
        if (g_working->done()) {
            // In place: sources keep pointing at the same clip, which now sounds.
            *g_clips[g_working->which()] = g_working->Take();
            g_working.reset();
        }
    }
    return g_working || !g_waiting.empty();
}

engine::AudioClip MakeInSlices(std::string_view name, size_t slice) {
    for (int i = 0; i < kClipCount; ++i) {
        if (name != kNames[i]) continue;
        Synthesis made(static_cast<Which>(i));
        while (!made.done()) made.Work(std::max<size_t>(slice, 1));
        return made.Take();
    }
    return engine::AudioClip(std::string(name), {}, 1, kRate);
}

}  // namespace hop::sounds
