#pragma once
// The game's clips, synthesised once on first use.
#include <cstddef>
#include <string_view>

#include "engine/audio/AudioClip.h"

namespace hop::sounds {

const engine::AudioClip& Hop();
const engine::AudioClip& Diamond();
const engine::AudioClip& Failure();
const engine::AudioClip& GameOverJingle();
const engine::AudioClip& Music();

// With synthesis deferred, a clip's first use makes it silent at its full length, and
// SynthesiseSome() later fills the silent clips in place, a slice at a time (a host that must keep
// its frames short: the web page, a few milliseconds of it in each frame after the first). Both
// on the game's thread.
void DeferSynthesis(bool defer);
// Synthesises about `samples` samples (a note's sample each; about 0.5 k instructions natively)
// of the silent clips, oldest first, and fills each in place when it is whole. False when none is
// left to make.
bool SynthesiseSome(std::size_t samples);

// The named clip ("hop", "diamond", "failure", "gameover", "music") made afresh, in slices of
// `slice` samples, outside the clips above; an unknown name gives an empty clip.
engine::AudioClip MakeInSlices(std::string_view name, std::size_t slice);

}  // namespace hop::sounds
