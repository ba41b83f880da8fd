#pragma once
// The game's pictures, by name. Each sprite carries its size in world units (or canvas units for
// UI pictures); backends paint the pixels procedurally from the name.
#include <string>

#include "engine/render/Sprite.h"

namespace hop::art {

engine::SpriteRef Platform();
engine::SpriteRef Diamond();
engine::SpriteRef MarkerBest();
engine::SpriteRef MarkerLast();
engine::SpriteRef Body();
engine::SpriteRef Shadow();
engine::SpriteRef Spike();
// kSpikeStripLength spikes one above the other, one unit apart: the wall's picture past its row.
constexpr int kSpikeStripLength = 8;
engine::SpriteRef SpikeStrip();
engine::Texture FaceNormal();
engine::Texture FaceSad();
engine::Texture FaceFalling();
// Background. The sky backdrop is white at its rim and a little darker toward the bottom, so that
// tinted with the background colour it melts into the camera's clear colour; stretched to the view.
engine::SpriteRef SkyBackdrop();
// Faint rolling hill silhouettes, white and translucent, that join end to end. The pivot sits
// near the bottom: the looping layers stand them on the bottom edge of the view.
engine::SpriteRef HillFar();
engine::SpriteRef HillNear();
// A soft translucent round light, white, for the parallax sprites (scaled 0.3 to 5).
engine::SpriteRef ParallaxBlob();
// Particles, white, tinted by each particle: a soft puff of dust and a star-shaped sparkle.
engine::SpriteRef Puff();
engine::SpriteRef Sparkle();
// The shop's masks; index 0 is "no mask" and has no picture.
constexpr int kMaskCount = 8;
engine::SpriteRef Mask(int index);
const char* MaskName(int index);
// What the shop calls each mask ("NONE" for entry 0).
const char* MaskTitle(int index);

// Interface pictures, sized in canvas units of the 1080 x 1920 reference screen.
engine::SpriteRef PillButton();     // 400 x 170 rounded button
engine::SpriteRef PillButtonWide(); // 640 x 190 main action button
engine::SpriteRef RoundButton();    // 150 x 150 round button
engine::SpriteRef Panel();          // 900 x 1100 rounded panel
engine::SpriteRef Card();           // 340 x 520 shop card
engine::SpriteRef UiDim();          // 1080 x 1920 flat dimming layer behind a screen
engine::SpriteRef WipePanel();      // 540 x 1920 half-screen wipe panel
engine::SpriteRef Lock();           // 110 x 130 padlock
engine::SpriteRef IconDiamond();    // 64 x 64
engine::SpriteRef IconLife();       // 64 x 64 heart
engine::SpriteRef IconVideo();      // 64 x 64 play-a-video badge
engine::SpriteRef IconRestart();    // 96 x 96 circular arrow
engine::SpriteRef IconMask();       // 96 x 96
engine::SpriteRef IconLeaderboard();// 96 x 96 podium
engine::SpriteRef IconDaily();      // 96 x 96 a calendar page with a staircase
engine::SpriteRef IconLike();       // 96 x 96 star
engine::SpriteRef IconMusic();      // 96 x 96 note
engine::SpriteRef IconSound();      // 96 x 96 speaker
engine::SpriteRef IconOff();        // 110 x 110 strike-through over a switched-off icon
engine::SpriteRef IconPause();      // 80 x 80
engine::SpriteRef IconPlay();       // 96 x 96
engine::SpriteRef IconClose();      // 80 x 80 cross
engine::SpriteRef ArrowLeft();      // 120 x 120
engine::SpriteRef ArrowRight();     // 120 x 120
engine::SpriteRef HandTap();        // 120 x 120 tutorial finger
engine::SpriteRef HopShort();       // 200 x 120 tutorial arc over one step
engine::SpriteRef HopLong();        // 200 x 120 tutorial arc over two steps
engine::SpriteRef Character();      // 200 x 200 the plain character, shop preview

}  // namespace hop::art
