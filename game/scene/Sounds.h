#pragma once
// The game's clips, synthesised once on first use.
#include "engine/audio/AudioClip.h"

namespace hop::sounds {

const engine::AudioClip& Hop();
const engine::AudioClip& Diamond();
const engine::AudioClip& Failure();
const engine::AudioClip& GameOverJingle();
const engine::AudioClip& Music();

// With synthesis deferred, a clip's first use makes it silent at its full length, and
// SynthesiseNext() later fills one such clip in place (a host that must show its first frame
// before the sounds are made: the web page, one clip per frame after the first). Both on the
// game's thread.
void DeferSynthesis(bool defer);
// Fills the next silent clip; false when none is left.
bool SynthesiseNext();

}  // namespace hop::sounds
