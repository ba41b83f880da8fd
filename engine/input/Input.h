#pragma once
// Touches as the game reads them: the current touches with their phase and pixel position
// (origin at the bottom-left of the screen, x to the right, y up), and the screen size.
#include <cstdint>
#include <vector>

#include "engine/base/Math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position;
    TouchPhase phase = TouchPhase::Began;
};

// What a backend provides: the touches of this frame, first-down first.
class TouchSource {
public:
    virtual ~TouchSource() = default;
    // Fills `out` (cleared by the caller) with the touches of the frame at real time `now`.
    virtual void Poll(double now, std::vector<Touch>& out) = 0;
};

class Screen {
public:
    static int width();
    static int height();
    static void SetSize(int width, int height);
};

class Input {
public:
    static int touchCount();
    // Touch i of this frame (i < touchCount()).
    static const Touch& GetTouch(int i);
    static const std::vector<Touch>& touches();
    // Called by the game loop once per frame.
    static void Read(TouchSource* source, double now);
    static void Clear();
};

}  // namespace engine
