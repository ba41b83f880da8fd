#pragma once
// The engine's clock. One per process (Time::Main()); the game loop advances it once per frame.
#include <cstdint>
#include <functional>

namespace engine {

struct LocalDateTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

class Time {
public:
    static Time& Main();

    // Game delta: unscaled delta × timeScale, after the unscaled delta is clamped to maximumDeltaTime.
    float deltaTime() const { return deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    // Game seconds since start (sum of game deltas).
    double time() const { return time_; }
    // Real seconds since the application started (sum of unscaled deltas, unclamped).
    double realtimeSinceStartup() const { return realtime_; }
    uint64_t frameCount() const { return frameCount_; }

    float timeScale = 1.0f;
    float maximumDeltaTime = 1.0f / 3.0f;
    // Frames per second the backend aims at; -1 means the platform's default.
    int targetFrameRate = -1;

    // Local wall-clock date and time, from a replaceable source (tests fix it).
    LocalDateTime Now() const;
    void SetWallClock(std::function<LocalDateTime()> clock) { wallClock_ = std::move(clock); }
    const std::function<LocalDateTime()>& wallClock() const { return wallClock_; }

    // Called by the game loop at the start of a frame.
    void Advance(double unscaledDelta);
    void Reset();

private:
    float deltaTime_ = 0, unscaledDeltaTime_ = 0;
    double time_ = 0, realtime_ = 0;
    uint64_t frameCount_ = 0;
    std::function<LocalDateTime()> wallClock_;
};

}  // namespace engine
