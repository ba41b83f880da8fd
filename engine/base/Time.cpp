/*
 * Turns each frame's raw delta into clamped, scaled game time beside unclamped real time, and
 * reads the local date from an injected clock or the system's.
 */
#include "engine/base/Time.h"

#include <cmath>
#include <ctime>

namespace engine {

Time& Time::Main() {
    static Time t;
    return t;
}

void Time::Advance(double dt) {
    // Written as !(dt >= 0) so that NaN, like a negative delta, counts as 0.
    if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
    realtime_ += dt;
    double clamped = dt > maximumDeltaTime ? maximumDeltaTime : dt;
    float scale = std::isfinite(timeScale) && timeScale > 0 ? timeScale : 0.0f;
    unscaledDeltaTime_ = static_cast<float>(clamped);
    deltaTime_ = static_cast<float>(clamped * scale);
    time_ += clamped * scale;
    ++frameCount_;
}

// An injected wall clock stays in place.
void Time::Reset() {
    deltaTime_ = unscaledDeltaTime_ = 0;
    time_ = realtime_ = 0;
    frameCount_ = 0;
    timeScale = 1;
    maximumDeltaTime = 1.0f / 3.0f;
    targetFrameRate = -1;
}

LocalDateTime Time::Now() const {
    if (wallClock_) return wallClock_();
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace engine
