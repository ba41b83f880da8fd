#pragma once
// The game's pictures, by name. Each sprite carries its size in world units (or canvas units for
// UI pictures); backends paint the pixels procedurally from the name.
#include <string>

#include "platform/Sprite.h"

namespace hop::art {

engine::SpriteRef Platform();
engine::SpriteRef Diamond();
engine::SpriteRef MarkerBest();
engine::SpriteRef MarkerLast();
engine::SpriteRef Body();
engine::SpriteRef Shadow();
engine::SpriteRef Spike();
engine::Texture FaceNormal();
engine::Texture FaceSad();
engine::Texture FaceFalling();
// The shop's masks; index 0 is "no mask" and has no picture.
constexpr int kMaskCount = 8;
engine::SpriteRef Mask(int index);
const char* MaskName(int index);

}  // namespace hop::art
