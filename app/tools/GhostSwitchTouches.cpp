/*
 * Stands between a touch source and the game and takes out the touches that begin on the ghost's
 * switch. Poll() asks the inner source first, then claims a finger that lands on the switch, flips
 * the ghost once, and withholds that finger's touches until it ends or is canceled.
 */
#include "app/tools/GhostSwitchTouches.h"

#include <algorithm>

#include "engine/ui/RectTransform.h"
#include "game/scene/GhostScene.h"

namespace hop::app {

GhostSwitchTouches::GhostSwitchTouches(engine::TouchSource& inner, engine::Scene& scene) : inner_(inner), scene_(scene) {
    // Also sets how many fingers can be claimed at once: Poll() compares against this capacity, so
    // the list never grows.
    claimed_.reserve(8);
}

bool GhostSwitchTouches::OnSwitch(engine::Vec2 pixel) {
    // Found again after a reload made the scene anew.
    if (!switch_) switch_ = scene_.FindObject(kGhostSwitchName);
    if (!ghost_) ghost_ = scene_.FindFirstActive<GhostCharacter>();
    engine::GameObject* button = switch_.get();
    // Poll() calls ghost_ right after a true result, so a missing ghost must give false here.
    if (!button || !ghost_ || !button->activeInHierarchy()) return false;
    if (!engine::RectTransform::ScreenRectOf(*button).Contains(pixel)) return false;
    // A screen over the HUD (the pause screen, the shop, the rate prompt) has the touch.
    for (const char* screen : kCoveringScreens)
        if (scene_.FindObject(screen)) return false;
    return true;
}

bool GhostSwitchTouches::Claimed(int finger) const {
    return std::find(claimed_.begin(), claimed_.end(), finger) != claimed_.end();
}

void GhostSwitchTouches::Release(int finger) {
    const auto it = std::find(claimed_.begin(), claimed_.end(), finger);
    if (it != claimed_.end()) claimed_.erase(it);
}

void GhostSwitchTouches::Poll(double now, std::vector<engine::Touch>& out) {
    // Touches already in `out` before this call are left alone.
    const size_t first = out.size();
    inner_.Poll(now, out);
    size_t kept = first;
    for (size_t i = first; i < out.size(); ++i) {
        const engine::Touch t = out[i];
        bool mine = Claimed(t.fingerId);
        if (!mine && t.phase == engine::TouchPhase::Began && claimed_.size() < claimed_.capacity() && OnSwitch(t.position)) {
            claimed_.push_back(t.fingerId);
            ghost_->Switch();
            ++presses_;
            mine = true;
        }
        if (!mine) {
            // Closes the gaps in place: if the first of three new touches is claimed, the other
            // two move to slots 0 and 1 and the resize drops the third.
            out[kept++] = t;
            continue;
        }
        // Released only after the ending touch is withheld; the finger's id can then begin a new
        // touch.
        if (t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Canceled) Release(t.fingerId);
    }
    out.resize(kept);
}

}  // namespace hop::app
