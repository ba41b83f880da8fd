/*
 * Hands out the game's sprites, each made on first request and then kept, so repeated calls return
 * the same one. The name passed to Make selects the picture and the size is fixed here. Masks are
 * reached by index, which MaskName and Mask must read the same way.
 */
#include "scene/Art.h"

namespace hop::art {

namespace {
engine::SpriteRef Make(const char* name, engine::Vec2 size, engine::Vec2 pivot = {0.5f, 0.5f}) {
    return engine::MakeSprite(name, size, pivot);
}
}  // namespace

// A platform is 2 units wide and 1 tall, centred on its pivot: its top, half a unit above the
// pivot, is where a character standing 1 unit above the pivot has its feet.
engine::SpriteRef Platform() {
    // A local static is initialised once, on the first call.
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
engine::Texture FaceNormal() {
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

const char* MaskName(int index) {
    // Position is the mask's index, so reordering changes which mask an index means. Raising
    // kMaskCount without adding a name would leave a null entry.
    static const char* names[kMaskCount] = {"mask_none", "mask_cap",   "mask_crown", "mask_ninja",
                                            "mask_pirate", "mask_viking", "mask_wizard", "mask_robot"};
    // Indexes such as -1 or 8 fall back to the first name, so the result is not null.
    return index >= 0 && index < kMaskCount ? names[index] : "mask_none";
}

engine::SpriteRef Mask(int index) {
    static engine::SpriteRef masks[kMaskCount] = {};
    // Index 0 and anything out of range give null, so slot 0 is never filled.
    if (index <= 0 || index >= kMaskCount) return nullptr;
    if (!masks[index]) masks[index] = Make(MaskName(index), {1.2f, 1.2f});
    return masks[index];
}

}  // namespace hop::art
