#pragma once
// Touches from the page: every finger of a touch screen its own touch, the mouse (press, move and
// release make one touch) and the two keys (Left or A, Right or D: as FingerTracker::Key says).
// The page's pointer events arrive between frames; each
// frame reports at most one change of phase per finger, so a press and release inside one frame
// still make a tap that begins in one frame and ends in the next.
#include <vector>

#include "engine/input/FingerTracker.h"
#include "engine/input/Input.h"

namespace engine::web {

class WebTouchSource final : public TouchSource {
public:
    enum class Phase { Down, Move, Up, Cancel };

    // `pointer` is the page's pointer id; positions are canvas pixels from the top-left.
    void Pointer(int pointer, Phase phase, float x, float y);
    void Key(bool right, bool down, bool repeat);
    // Every finger lifts (the page was hidden).
    void CancelAll();
    void SetScreenSize(int width, int height);

    void Poll(double now, std::vector<Touch>& out) override;

private:
    Vec2 FromPage(float x, float y) const { return {x, static_cast<float>(height_) - y}; }

    FingerTracker fingers_;
    int width_ = 1, height_ = 1;
};

}  // namespace engine::web
