/*
 * Gives out the game's sprites and face textures by function instead of by name string. Each
 * picture is made at its first request and kept in a function-local static, so later calls return
 * the same one. The name passed to Make is the link to the painting code, while the size is what
 * the scene or interface lays out with. Masks are the exception: they are chosen by index from
 * parallel tables and cached in an array.
 */
#include "game/scene/Art.h"

namespace hop::art {

namespace {
// The pivot is a fraction of the size and defaults to the centre; only the two hill pictures pass
// another.
engine::SpriteRef Make(const char* name, engine::Vec2 size, engine::Vec2 pivot = {0.5f, 0.5f}) {
    return engine::MakeSprite(name, size, pivot);
}
}  // namespace

// A platform is 2 units wide and 1 tall, centred on its pivot: its top, half a unit above the
// pivot, is where a character standing 1 unit above the pivot has its feet.
engine::SpriteRef Platform() {
    // The static is initialised once, on the first call, and the language makes that
    // initialisation thread-safe. The functions below use the same pattern.
    static auto s = Make("platform", {2.0f, 1.0f});
    return s;
}
engine::SpriteRef Diamond() {
    static auto s = Make("diamond", {0.55f, 0.55f});
    return s;
}
engine::SpriteRef MarkerBest() {
    static auto s = Make("marker_best", {1.6f, 0.7f});
    return s;
}
engine::SpriteRef MarkerLast() {
    static auto s = Make("marker_last", {1.6f, 0.7f});
    return s;
}
engine::SpriteRef Body() {
    static auto s = Make("body", {1.0f, 1.0f});
    return s;
}
engine::SpriteRef Shadow() {
    static auto s = Make("shadow", {1.0f, 1.0f});
    return s;
}
engine::SpriteRef Spike() {
    static auto s = Make("spike", {1.0f, 1.0f});
    return s;
}
engine::SpriteRef SpikeStrip() {
    // The height comes from the constant that PaintSpikeStrip is given too, so the number of
    // spikes and the sprite's length change together: 8 spikes, 8 units.
    static auto s = Make("spike_strip", {1.0f, static_cast<float>(kSpikeStripLength)});
    return s;
}
engine::Texture FaceNormal() {
    // Faces go through the same Make as the sprites and are converted to a texture on return.
    static auto s = Make("face_normal", {1, 1});
    return s;
}
engine::Texture FaceSad() {
    static auto s = Make("face_sad", {1, 1});
    return s;
}
engine::Texture FaceFalling() {
    static auto s = Make("face_falling", {1, 1});
    return s;
}

engine::SpriteRef SkyBackdrop() {
    static auto s = Make("sky_backdrop", {4.0f, 4.0f});
    return s;
}
engine::SpriteRef HillFar() {
    // A pivot at 0.2 of a height of 9 lies 1.8 units from the edge; for the 6-unit near hill it is
    // 1.2.
    static auto s = Make("hill_far", {48.0f, 9.0f}, {0.5f, 0.2f});
    return s;
}
engine::SpriteRef HillNear() {
    static auto s = Make("hill_near", {40.0f, 6.0f}, {0.5f, 0.2f});
    return s;
}
engine::SpriteRef ParallaxBlob() {
    static auto s = Make("parallax_blob", {1.0f, 1.0f});
    return s;
}

// An index outside 0 to kMaskCount - 1 gets the "no mask" name instead of reading past the table.
const char* MaskName(int index) {
    static const char* names[kMaskCount] = {"mask_none", "mask_cap",   "mask_crown", "mask_ninja",
                                            "mask_pirate", "mask_viking", "mask_wizard", "mask_robot"};
    return index >= 0 && index < kMaskCount ? names[index] : "mask_none";
}

engine::SpriteRef Mask(int index) {
    static engine::SpriteRef masks[kMaskCount] = {};
    // Index 0 is refused together with the out-of-range ones, so callers must accept a null sprite
    // for a bare character.
    if (index <= 0 || index >= kMaskCount) return nullptr;
    // Slots fill on first request, so a mask nobody asks for is never made.
    if (!masks[index]) masks[index] = Make(MaskName(index), {1.2f, 1.2f});
    return masks[index];
}

const char* MaskTitle(int index) {
    // The order must match the names in MaskName, since one index selects from both tables.
    static const char* titles[kMaskCount] = {"NONE", "CAP", "CROWN", "NINJA", "PIRATE", "VIKING", "WIZARD", "ROBOT"};
    return index >= 0 && index < kMaskCount ? titles[index] : "NONE";
}

// Interface pictures: each name is painted by the backends; sizes are canvas units.
engine::SpriteRef PillButton() {
    static auto s = Make("ui_pill", {400, 170});
    return s;
}
engine::SpriteRef PillButtonWide() {
    // Shares the pill painting with PillButton under its own name, since each name carries one
    // size.
    static auto s = Make("ui_pill_wide", {640, 190});
    return s;
}
engine::SpriteRef RoundButton() {
    static auto s = Make("ui_round", {150, 150});
    return s;
}
engine::SpriteRef Panel() {
    static auto s = Make("ui_panel", {900, 1100});
    return s;
}
engine::SpriteRef Card() {
    static auto s = Make("ui_card", {340, 520});
    return s;
}
engine::SpriteRef UiDim() {
    static auto s = Make("ui_dim", {1080, 1920});
    return s;
}
engine::SpriteRef WipePanel() {
    // Half of the 1080 reference width, so two panels side by side cover the screen.
    static auto s = Make("ui_wipe_panel", {540, 1920});
    return s;
}
engine::SpriteRef Lock() {
    static auto s = Make("ui_lock", {110, 130});
    return s;
}
engine::SpriteRef IconDiamond() {
    static auto s = Make("ui_icon_diamond", {64, 64});
    return s;
}
engine::SpriteRef IconLife() {
    static auto s = Make("ui_icon_life", {64, 64});
    return s;
}
engine::SpriteRef IconVideo() {
    static auto s = Make("ui_icon_video", {64, 64});
    return s;
}
engine::SpriteRef IconRestart() {
    static auto s = Make("ui_icon_restart", {96, 96});
    return s;
}
engine::SpriteRef IconMask() {
    static auto s = Make("ui_icon_mask", {96, 96});
    return s;
}
engine::SpriteRef IconLeaderboard() {
    static auto s = Make("ui_icon_leaderboard", {96, 96});
    return s;
}
engine::SpriteRef IconDaily() {
    static auto s = Make("ui_icon_daily", {96, 96});
    return s;
}
engine::SpriteRef IconLike() {
    static auto s = Make("ui_icon_like", {96, 96});
    return s;
}
engine::SpriteRef IconMusic() {
    static auto s = Make("ui_icon_music", {96, 96});
    return s;
}
engine::SpriteRef IconSound() {
    static auto s = Make("ui_icon_sound", {96, 96});
    return s;
}
engine::SpriteRef IconOff() {
    // Larger than the 96-unit music and sound icons, so the strike reaches past their edges.
    static auto s = Make("ui_icon_off", {110, 110});
    return s;
}
engine::SpriteRef IconPause() {
    static auto s = Make("ui_icon_pause", {80, 80});
    return s;
}
engine::SpriteRef IconPlay() {
    static auto s = Make("ui_icon_play", {96, 96});
    return s;
}
engine::SpriteRef IconClose() {
    static auto s = Make("ui_icon_close", {80, 80});
    return s;
}
engine::SpriteRef ArrowLeft() {
    static auto s = Make("ui_arrow_left", {120, 120});
    return s;
}
engine::SpriteRef ArrowRight() {
    static auto s = Make("ui_arrow_right", {120, 120});
    return s;
}
engine::SpriteRef HandTap() {
    static auto s = Make("ui_hand_tap", {120, 120});
    return s;
}
engine::SpriteRef HopShort() {
    static auto s = Make("ui_hop_short", {200, 120});
    return s;
}
engine::SpriteRef HopLong() {
    static auto s = Make("ui_hop_long", {200, 120});
    return s;
}
engine::SpriteRef Character() {
    static auto s = Make("ui_character", {200, 200});
    return s;
}

engine::SpriteRef Puff() {
    // The picture names here are "circle" and, for Sparkle, "star", not the function names; the
    // painting code looks up exactly those strings.
    static auto s = Make("circle", {1.0f, 1.0f});
    return s;
}
engine::SpriteRef Sparkle() {
    static auto s = Make("star", {1.0f, 1.0f});
    return s;
}

}  // namespace hop::art
