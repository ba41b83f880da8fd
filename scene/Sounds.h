#pragma once
// The game's clips, synthesised once on first use.
#include "platform/AudioClip.h"

namespace hop::sounds {

const engine::AudioClip& Hop();
const engine::AudioClip& Diamond();
const engine::AudioClip& Failure();
const engine::AudioClip& GameOverJingle();
const engine::AudioClip& Music();

}  // namespace hop::sounds
