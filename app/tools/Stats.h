#pragma once
// The statistics of a play (--stats): what happened in it and what it cost, as one JSON object.
//
//   frames            frames run
//   game_seconds      game time at the end (the sum of game deltas)
//   hops              hops taken (take-offs)
//   points_per_run    points of each run that ended (a game over that was not continued, then a
//                     restart or the end of the play); a run still going at the end is left out
//   seconds_per_run   game seconds of the same runs, from the first tap to their last game over
//   game_overs, restarts (scene reloads), continues, diamonds (picked up on the path)
//   update_us         {p50, p99, max}: microseconds of the frame's game work, drawing left out
//   allocs_per_frame  heap allocations per frame after the first 600 frames, frames in which the
//                     scene reloads left out; null when the program does not count allocations
//   peak_rss_kb       the process's peak resident memory
//   scene_load_ms     {p50, max}: milliseconds from the start of building the scene to the end of
//                     its first Awake pass, the first load and every restart
//
// The collector watches the game's own events and the scene; it changes nothing in the play, and
// a frame's bookkeeping allocates nothing.
#include <array>
#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/render/RenderDevice.h"
#include "engine/scene/Scene.h"

namespace hop {
class PlayerManager;
}

namespace hop::app {

class Stats {
public:
    // Heap allocations made so far by the process; nullptr when the program does not count them.
    using AllocationCounter = long long (*)();

    explicit Stats(AllocationCounter allocations = nullptr);
    ~Stats();
    Stats(const Stats&) = delete;
    Stats& operator=(const Stats&) = delete;

    // Watches `scene` (before its first load) and the game's events, until Detach.
    void Attach(engine::Scene& scene);
    void Detach();
    // The builder to load the scene with, so that each load is timed.
    engine::Scene::Builder Timed(engine::Scene::Builder builder);

    // Around each frame of the game loop.
    void BeginFrame();
    void EndFrame();
    // Around drawing inside a frame (the renderer below does it).
    void PauseClock();
    void ResumeClock();

    // The object, with the run under way closed when it has ended.
    nlohmann::json Result();

private:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t kBuckets = 1 << 16;  // one per microsecond; the last holds the slower ones
    static constexpr long long kWarmUpFrames = 600;

    void OnGameStart();
    void OnGameOver();
    void OnPoint(int point);
    void OnDiamond(int diamond);
    void OnJump();
    void OnLoaded();
    void CloseRun();
    double Percentile(double p) const;

    AllocationCounter allocations_;
    engine::Scene* scene_ = nullptr;
    std::function<void(engine::Scene&)> previousOnLoaded_;
    PlayerManager* player_ = nullptr;

    long long frames_ = 0;
    int hops_ = 0, gameOvers_ = 0, restarts_ = 0, continues_ = 0, diamonds_ = 0;
    int loads_ = 0;
    int diamondBalance_ = 0;
    bool running_ = false, inGameOver_ = false;
    int points_ = 0;
    double runStart_ = 0, lastGameOver_ = 0;
    std::vector<int> pointsPerRun_;
    std::vector<double> secondsPerRun_;

    Clock::time_point frameStart_{}, pausedAt_{};
    Clock::duration paused_{};
    std::vector<uint32_t> histogram_;
    long long samples_ = 0;
    double maxUs_ = 0;
    bool loadedThisFrame_ = false;
    long long allocsAtStart_ = 0, countedAllocs_ = 0, countedFrames_ = 0;

    Clock::time_point loadStart_{};
    std::vector<double> loadMs_;
};

// Draws through `inner` with the stats' clock paused, so update_us leaves drawing out.
class UntimedDrawing final : public engine::RenderDevice {
public:
    UntimedDrawing(engine::RenderDevice& inner, Stats& stats) : inner_(inner), stats_(stats) {}
    bool WantsFrame() const override { return inner_.WantsFrame(); }
    void Draw(const engine::DrawList& frame) override {
        stats_.PauseClock();
        inner_.Draw(frame);
        stats_.ResumeClock();
    }

private:
    engine::RenderDevice& inner_;
    Stats& stats_;
};

}  // namespace hop::app
