#pragma once
// What a backend provides to pace the game loop: the real duration of each frame.
namespace engine {

class FrameClock {
public:
    virtual ~FrameClock() = default;
    // Real seconds since the previous frame.
    virtual double NextDelta() = 0;
};

}  // namespace engine
