// Steady frames of the engine allocate nothing: tweens, routines, events, ray casts and trigger
// contacts all run from pools and reserved scratch once a few frames have warmed them up.
#include <gtest/gtest.h>

#include <vector>

#include "engine/anim/Tween.h"
#include "engine/anim/TweenShortcuts.h"
#include "engine/base/Event.h"
#include "engine/base/FixedStepClock.h"
#include "engine/base/Random.h"
#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/loop/GameLoop.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Renderers.h"
#include "engine/scene/Scene.h"
#include "testing/CountingAllocator.h"

using namespace engine;
using engine::test::AllocationScope;

namespace {

// Frames run before counting starts, in which pools and scratch buffers may still grow.
constexpr int kWarmUpFrames = 10;
constexpr int kMeasuredFrames = 300;

class EngineAllocTest : public ::testing::Test {
protected:
    // Skipping here keeps the test body from running, so a build that cannot count never reports a
    // pass.
    void SetUp() override {
        if (!test::AllocationCountingAvailable())
            GTEST_SKIP() << "allocation counting needs the plain build: AddressSanitizer owns operator new";
        // These are shared by the whole process: what an earlier test left in them would change
        // the work measured here.
        Time::Main().Reset();
        TweenManager::Main().Reset();
        Physics2D::Reset();
        Input::Clear();
        Random::InitState(7);
        // A counter that missed allocations would make every check below pass.
        AllocationScope probe;
        test::AllocateOnceForTest();
        ASSERT_GE(probe.count(), 1) << "the counting operator new is not in use";
    }
    // Runs before the fixture's members are destroyed, so tweens are dropped while the transforms
    // they move still exist.
    void TearDown() override {
        TweenManager::Main().Reset();
        Physics2D::Reset();
    }

    // Warms up, then returns the allocations made by kMeasuredFrames further frames.
    long long SteadyAllocations() {
        // Built before the scope opens, so setting up the loop is not counted. The scope sees
        // allocations only; memory freed during the frames does not lower the result.
        GameLoop loop(scene, clock);
        for (int i = 0; i < kWarmUpFrames; ++i) loop.Frame();
        AllocationScope scope;
        for (int i = 0; i < kMeasuredFrames; ++i) loop.Frame();
        return scope.count();
    }

    Scene scene;
    engine::FixedStepClock clock;
};

// Starts a two-frame tween every frame, with callbacks that capture a few values.
class TweenSpawner : public Component {
    HS_COMPONENT(TweenSpawner)
public:
    int updates = 0;
    int completions = 0;
    float lastX = 0;
    void Update() override {
        // Cycles through 0 to 4, so successive tweens get different targets: after 7 completions
        // the target is 2.
        const float target = static_cast<float>(completions % 5);
        DOLocalMoveX(transform(), target, 2.0f / 60.0f)
            .SetEase(Ease::OutQuad)
            .OnUpdate([this, t = &transform(), target] {
                // Two pointers and a float are captured: if the callback's storage had to go to
                // the heap for them, the count would show it.
                ++updates;
                lastX = t->localPosition().x - target;
            })
            .OnComplete([this, target, scale = 2.0f] {
                ++completions;
                lastX = target * scale;
            });
    }
};

// Tweens are started after the load and before the warm-up, so what starting the 12 long ones
// costs is outside the measurement.
TEST_F(EngineAllocTest, TweensRunningCompletingAndLoopingAllocateNothing) {
    TweenSpawner* spawner = nullptr;
    std::vector<Transform*> loopers;
    scene.Load([&](Scene& s) {
        spawner = &s.CreateObject("spawner").AddComponent<TweenSpawner>();
        for (int i = 0; i < 12; ++i) loopers.push_back(&s.CreateObject("looper").transform());
    });
    // Long one-shot moves and scales, and endless yoyo loops.
    for (size_t i = 0; i < loopers.size(); ++i) {
        Transform& t = *loopers[i];
        // Four of each kind; index 2 is a yoyo, which is why the checks below look at it. The 100
        // s tweens must not finish during the run, since the active count includes them.
        switch (i % 3) {
            case 0: DOMove(t, {10, 5, 0}, 100.0f); break;
            case 1: DOScale(t, 3.0f, 100.0f).SetEase(Ease::InOutBack); break;
            case 2: DOLocalMoveX(t, 2.0f, 0.25f).SetLoops(-1, LoopType::Yoyo); break;
        }
    }

    const long long allocations = SteadyAllocations();
    EXPECT_EQ(allocations, 0);
    // The work really ran: one short tween started and finished per frame, yoyos kept going.
    EXPECT_GE(spawner->completions, kMeasuredFrames);
    // A tween lasting two frames is updated twice, hence at least 600 updates for 300 completions.
    // The ten warm-up frames give the slack for tweens still running at the end.
    EXPECT_GE(spawner->updates, 2 * kMeasuredFrames);
    EXPECT_EQ(TweenManager::Main().ActiveCount(), 12 + 1) << "12 long ones and the latest short one";
    // Growth during the warm-up would escape the allocation count, so the capacity is checked as
    // well.
    EXPECT_EQ(TweenManager::Main().Capacity(), TweenManager::kDefaultCapacity) << "the pool had to grow";
    // Strictly between its ends, the yoyo is caught in mid-leg: one that had stopped or never
    // started would sit at 0 or 2.
    EXPECT_GT(loopers[2]->localPosition().x, 0.0f);
    EXPECT_LT(loopers[2]->localPosition().x, 2.0f);
}

// Restarts a short routine every frame, alternating a frame wait and a seconds wait.
class RoutineRestarter : public Component {
    HS_COMPONENT(RoutineRestarter)
public:
    int started = 0;
    int finished = 0;
    void Update() override {
        ++started;
        // Odd starts wait a frame and even ones wait seconds, so routines of different lifetimes
        // overlap and finish out of order. A coroutine's state comes from operator new by default,
        // so one start per frame stays at zero only if that memory is reused.
        StartRoutine(started % 2 ? WaitFrame() : WaitSeconds(0.05f));
    }

private:
    Routine WaitFrame() {
        co_await WaitForFrame{};
        ++finished;
    }
    // `seconds` is taken by value because the coroutine keeps its own copy after the Update that
    // started it has returned.
    Routine WaitSeconds(float seconds) {
        co_await WaitForSeconds{seconds};
        co_await WaitForFrame{};
        ++finished;
    }
};

TEST_F(EngineAllocTest, RoutinesRestartedEveryFrameAllocateNothingOnceThePoolIsWarm) {
    RoutineRestarter* restarter = nullptr;
    scene.Load([&](Scene& s) { restarter = &s.CreateObject("restarter").AddComponent<RoutineRestarter>(); });

    const long long allocations = SteadyAllocations();
    EXPECT_EQ(allocations, 0);
    const int total = kWarmUpFrames + kMeasuredFrames;
    // Update ran once in each of the 310 frames, warm-up included.
    EXPECT_EQ(restarter->started, total);
    // Only the last few are still waiting.
    EXPECT_GE(restarter->finished, total - 6);
    // At 60 frames a second 0.05 s is three frames, plus the extra frame wait; with such a routine
    // started every other frame, only a few overlap and 6 leaves a margin.
    EXPECT_LE(scene.routines().RunningCount(restarter), 6);
}

// Static events outlive the scene of a single test, so a test that subscribes must clear them
// before its listeners are destroyed.
struct Scoreboard {
    static Event<int> OnScored;
    static Event<float, bool> OnMoved;
};
Event<int> Scoreboard::OnScored{"Scoreboard.OnScored"};
Event<float, bool> Scoreboard::OnMoved{"Scoreboard.OnMoved"};

class Listener : public Component {
    HS_COMPONENT(Listener)
public:
    long long total = 0;
    int moves = 0;
    void Add(int points) { total += points; }
    void Moved(float, bool) { ++moves; }
};

class Raiser : public Component {
    HS_COMPONENT(Raiser)
public:
    int frame = 0;
    void Update() override {
        ++frame;
        // Raises 1, 2, 3 and so on, so a skipped or doubled delivery changes the listeners'
        // totals.
        Scoreboard::OnScored.Raise(frame);
        Scoreboard::OnMoved.Raise(0.5f, frame % 2 == 0);
    }
};

TEST_F(EngineAllocTest, RaisingEventsWithSubscribersAllocatesNothing) {
    std::vector<Listener*> listeners;
    scene.Load([&](Scene& s) {
        s.CreateObject("raiser").AddComponent<Raiser>();
        for (int i = 0; i < 4; ++i) listeners.push_back(&s.CreateObject("listener").AddComponent<Listener>());
    });
    // Subscribing may allocate, so it is done before the measurement.
    for (Listener* l : listeners) {
        Scoreboard::OnScored.Subscribe<&Listener::Add>(l);
        Scoreboard::OnMoved.Subscribe<&Listener::Moved>(l);
    }
    // Removes one of this listener's two subscriptions; the other must keep working.
    Scoreboard::OnScored.Unsubscribe<&Listener::Add>(listeners[3]);

    const long long allocations = SteadyAllocations();
    // Cleared ahead of the checks, so no subscription to this scene's listeners is left behind
    // whatever they find.
    Scoreboard::OnScored.Clear();
    Scoreboard::OnMoved.Clear();

    EXPECT_EQ(allocations, 0);
    const long long frames = kWarmUpFrames + kMeasuredFrames;
    // The sum of 1 to 310, which is 48205; warm-up frames raise events too.
    EXPECT_EQ(listeners[0]->total, frames * (frames + 1) / 2);
    EXPECT_EQ(listeners[3]->total, 0);
    EXPECT_EQ(listeners[3]->moves, frames);
}

// Casts a fan of rays through the collider grid every frame.
class RayCaster : public Component {
    HS_COMPONENT(RayCaster)
public:
    int hits = 0;
    int casts = 0;
    void Update() override {
        for (int i = 0; i < 8; ++i) {
            // Used as the y part of the direction, so it is a slope and not an angle in radians:
            // the fan runs from 0 to 1.4.
            const float angle = static_cast<float>(i) * 0.2f;
            if (Physics2D::Raycast({-1, 0}, {1.0f, angle}, 40.0f)) ++hits;
            ++casts;
        }
    }
};

class TriggerCounter : public Component {
    HS_COMPONENT(TriggerCounter)
public:
    int enters = 0;
    void OnTriggerEnter2D(Collider2D&) override { ++enters; }
};

TEST_F(EngineAllocTest, RayCastsAndTriggerContactsAllocateNothing) {
    RayCaster* caster = nullptr;
    TriggerCounter* sweeper = nullptr;
    scene.Load([&](Scene& s) {
        caster = &s.CreateObject("caster").AddComponent<RayCaster>();
        // 50 boxes on a 10 x 5 grid; every fifth is a trigger overlapping its neighbour.
        for (int i = 0; i < 50; ++i) {
            GameObject& o = s.CreateObject("box");
            // Columns and rows are 2 units apart: box 13 is in column 3 of row 1, at (6, 2).
            o.transform().SetPosition({static_cast<float>(i % 10) * 2.0f, static_cast<float>(i / 10) * 2.0f, 0});
            auto& box = o.AddComponent<BoxCollider2D>();
            // Picks columns 0 and 5 of each row; a width of 4 reaches across the 2 units to the
            // next box.
            if (i % 5 == 0) {
                box.isTrigger = true;
                box.size = {4.0f, 1.0f};
            }
        }
        // A trigger sweeping back and forth across a row keeps making new contacts.
        GameObject& sweep = s.CreateObject("sweeper");
        sweep.AddComponent<BoxCollider2D>().isTrigger = true;
        sweeper = &sweep.AddComponent<TriggerCounter>();
    });
    // x = 18 is the last column, so each leg of the sweep crosses the whole row, and the endless
    // yoyo makes it leave and enter the same boxes again.
    DOMoveX(sweeper->transform(), 18.0f, 0.5f).SetLoops(-1, LoopType::Yoyo);

    // Taken before the warm-up, so the difference covers all 310 frames.
    const int entersBefore = sweeper->enters;
    const long long allocations = SteadyAllocations();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(caster->casts, 8 * (kWarmUpFrames + kMeasuredFrames));
    // Of the 2480 casts more than half must hit, so that the zero also covers rays that find a
    // collider and not just misses.
    EXPECT_GT(caster->hits, caster->casts / 2);
    EXPECT_GT(sweeper->enters - entersBefore, 20) << "the sweep made no new contacts";
}

}  // namespace
