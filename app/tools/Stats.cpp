/*
 * Collects a play's statistics from three sides: the game's events count hops, points and game
 * overs, the scene's load hook closes runs and times loads, and the calls around each frame
 * measure time and allocations. A run is recorded only when a reload or the final result finds it
 * in a game over; EndFrame clears that state when the player continues. Frame times go into a
 * fixed histogram, so percentiles need no list of samples.
 */
#include "app/tools/Stats.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>

#include "engine/base/Time.h"
#include "engine/store/KeyValueStore.h"
#include "game/player/PlayerManager.h"
#include "game/run/GameManager.h"

namespace hop::app {

// The histogram and room for 256 runs and loads are allocated here, so that recording them during
// play does not add to the allocations being counted.
Stats::Stats(AllocationCounter allocations) : allocations_(allocations), histogram_(kBuckets, 0) {
    pointsPerRun_.reserve(256);
    secondsPerRun_.reserve(256);
    loadMs_.reserve(256);
}

Stats::~Stats() { Detach(); }

void Stats::Attach(engine::Scene& scene) {
    // Detaching first keeps a second Attach from subscribing twice or chaining the load hook to
    // itself. The scene must live until Detach, which writes the old hook back into it.
    Detach();
    scene_ = &scene;
    previousOnLoaded_ = scene.onLoaded;
    scene.onLoaded = [this](engine::Scene& s) {
        if (previousOnLoaded_) previousOnLoaded_(s);
        OnLoaded();
    };
    GameManager::OnGameStart.Subscribe<&Stats::OnGameStart>(this);
    GameManager::OnGameOverStarted.Subscribe<&Stats::OnGameOver>(this);
    GameManager::OnSetPoint.Subscribe<&Stats::OnPoint>(this);
    GameManager::OnSetDiamond.Subscribe<&Stats::OnDiamond>(this);
    PlayerManager::OnPlayerJumpStarted.Subscribe<&Stats::OnJump>(this);
}

void Stats::Detach() {
    if (!scene_) return;
    GameManager::OnGameStart.Unsubscribe<&Stats::OnGameStart>(this);
    GameManager::OnGameOverStarted.Unsubscribe<&Stats::OnGameOver>(this);
    GameManager::OnSetPoint.Unsubscribe<&Stats::OnPoint>(this);
    GameManager::OnSetDiamond.Unsubscribe<&Stats::OnDiamond>(this);
    PlayerManager::OnPlayerJumpStarted.Unsubscribe<&Stats::OnJump>(this);
    scene_->onLoaded = previousOnLoaded_;
    previousOnLoaded_ = nullptr;
    scene_ = nullptr;
    player_ = nullptr;
}

engine::Scene::Builder Stats::Timed(engine::Scene::Builder builder) {
    // The builder captures `this`, so the stats must outlive it. The start time it stores is what
    // OnLoaded subtracts from.
    return [this, builder = std::move(builder)](engine::Scene& s) {
        loadStart_ = Clock::now();
        builder(s);
    };
}

void Stats::OnLoaded() {
    loadMs_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - loadStart_).count());
    loadedThisFrame_ = true;
    // The cached player belonged to the scene before this load and must not be used again.
    player_ = nullptr;
    // The first load is no restart: three loads make two. The run is closed before the state below
    // is reset, because CloseRun reads it.
    if (loads_++ > 0) {
        ++restarts_;
        CloseRun();
    }
    running_ = false;
    inGameOver_ = false;
    points_ = 0;
    const engine::KeyValueStore* store = engine::KeyValueStore::Main();
    diamondBalance_ = store ? store->GetInt("DIAMOND", 0) : 0;
}

void Stats::OnGameStart() {
    running_ = true;
    inGameOver_ = false;
    runStart_ = engine::Time::Main().time();
}

void Stats::OnGameOver() {
    ++gameOvers_;
    inGameOver_ = true;
    lastGameOver_ = engine::Time::Main().time();
}

void Stats::OnPoint(int point) { points_ = point; }

void Stats::OnDiamond(int diamond) {
    // A pickup adds one; rewards and continues move the balance by hundreds.
    if (diamond == diamondBalance_ + 1) ++diamonds_;
    diamondBalance_ = diamond;
}

void Stats::OnJump() { ++hops_; }

void Stats::CloseRun() {
    // A run restarted without a game over is dropped, as it has no end time.
    if (running_ && inGameOver_) {
        pointsPerRun_.push_back(points_);
        secondsPerRun_.push_back(lastGameOver_ - runStart_);
    }
    running_ = false;
}

void Stats::BeginFrame() {
    loadedThisFrame_ = false;
    paused_ = {};
    if (allocations_) allocsAtStart_ = allocations_();
    frameStart_ = Clock::now();
}

void Stats::PauseClock() { pausedAt_ = Clock::now(); }
// Pauses add up, so a frame may draw more than once; BeginFrame sets the sum to zero.
void Stats::ResumeClock() { paused_ += Clock::now() - pausedAt_; }

void Stats::EndFrame() {
    // The clock and the allocation counter are read before any bookkeeping, which keeps its cost
    // out of the frame.
    const Clock::time_point end = Clock::now();
    const long long allocs = allocations_ ? allocations_() - allocsAtStart_ : 0;
    const double us = std::chrono::duration<double, std::micro>(end - frameStart_ - paused_).count();
    // A frame of 1234.7 us goes into bucket 1234 and one of 70,000 us into the last, 65535. A
    // negative time is raised to 0 before the cast to an unsigned index.
    histogram_[std::min(static_cast<size_t>(std::max(us, 0.0)), kBuckets - 1)]++;
    maxUs_ = std::max(maxUs_, us);
    ++samples_;
    ++frames_;
    if (frames_ > kWarmUpFrames && !loadedThisFrame_) {
        countedAllocs_ += allocs;
        ++countedFrames_;
    }
    // A continue: the game over ends without a new scene.
    if (scene_ && inGameOver_) {
        // The player is searched for once and kept until the next load, not looked up in every
        // frame of a game over.
        if (!player_) player_ = scene_->FindFirstActive<PlayerManager>();
        if (player_ && !player_->isGameOver) {
            ++continues_;
            inGameOver_ = false;
        }
    }
}

double Stats::Percentile(double p) const {
    if (samples_ == 0) return 0;
    // The rank is rounded up: the median of 5 samples is the third. The last bucket has no upper
    // limit, so the measured maximum stands in for it.
    const auto wanted = static_cast<long long>(std::ceil(p * static_cast<double>(samples_)));
    long long seen = 0;
    for (size_t i = 0; i < kBuckets; ++i) {
        seen += histogram_[i];
        if (seen >= wanted) return i + 1 == kBuckets ? maxUs_ : static_cast<double>(i);
    }
    return maxUs_;
}

nlohmann::json Stats::Result() {
    // Works on copies, so asking for the result neither closes the run nor changes what a later
    // call returns.
    std::vector<int> points = pointsPerRun_;
    std::vector<double> seconds = secondsPerRun_;
    if (running_ && inGameOver_) {
        points.push_back(points_);
        seconds.push_back(lastGameOver_ - runStart_);
    }
    std::vector<double> loads = loadMs_;
    std::sort(loads.begin(), loads.end());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    nlohmann::json j = {
        {"frames", frames_},
        {"game_seconds", engine::Time::Main().time()},
        {"hops", hops_},
        {"points_per_run", points},
        {"seconds_per_run", seconds},
        {"game_overs", gameOvers_},
        {"restarts", restarts_},
        {"continues", continues_},
        {"diamonds", diamonds_},
        {"update_us", {{"p50", Percentile(0.5)}, {"p99", Percentile(0.99)}, {"max", std::round(maxUs_ * 10) / 10}}},
        {"allocs_per_frame", nullptr},
        {"peak_rss_kb", usage.ru_maxrss},
        {"scene_load_ms", {{"p50", loads.empty() ? 0.0 : loads[(loads.size() - 1) / 2]}, {"max", loads.empty() ? 0.0 : loads.back()}}},
    };
    // Stays null without a counter, or when no frame after the warm-up was counted, which also
    // avoids dividing by zero.
    if (allocations_ && countedFrames_ > 0)
        j["allocs_per_frame"] = static_cast<double>(countedAllocs_) / static_cast<double>(countedFrames_);
    return j;
}

}  // namespace hop::app
