#pragma once
// Touches from SDL's events: fingers on a touch screen, the mouse (press, move and release make
// one touch) and the keyboard (Left or A, Right or D: as FingerTracker::Key says). Events arrive between frames; each frame reports at most one
// change of phase per finger, so a press and release inside one frame still make a tap that
// begins in one frame and ends in the next.
#include <SDL.h>

#include <vector>

#include "engine/input/FingerTracker.h"
#include "engine/input/Input.h"

namespace engine::sdl {

class SdlTouchSource final : public TouchSource {
public:
    SdlTouchSource();

    // The window's size in points and its drawable size in pixels (they differ on high-DPI
    // screens); mouse positions come in points.
    void SetWindowSize(int pointsW, int pointsH, int pixelsW, int pixelsH);
    // The game's area inside the window: `x` pixels from the left, `width` wide, the full height.
    // Positions are then counted from its left edge (a touch beside it lands left of 0 or right
    // of its width, so it still counts for the nearer half); keys tap the middle of its halves.
    void SetPlayArea(int x, int width);
    // Returns true when the event was a touch, mouse button, mouse motion or a game key.
    bool HandleEvent(const SDL_Event& event);
    // Every finger lifts (the window lost focus or the game was sent to the background).
    void CancelAll();

    void Poll(double now, std::vector<Touch>& out) override;

    static constexpr int kMouseFinger = 0;

private:
    Vec2 FromPoints(float x, float y) const;

    FingerTracker fingers_;
    int pointsW_ = 1, pointsH_ = 1, pixelsW_ = 1, pixelsH_ = 1;
    int areaX_ = 0, areaW_ = 0;  // areaW_ 0: the whole window
};

}  // namespace engine::sdl
