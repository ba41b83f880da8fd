// Routines and timed calls, in frames at 60 steps per second.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

// A frame lasts a sixtieth of a second, so the expected frame numbers below are seconds times 60.
constexpr double kStep = 1.0 / 60.0;

class Runner : public Component {
    HS_COMPONENT(Runner)
public:
    std::vector<std::string> log;
    // Stamped into the log lines; Frame() raises it before the routine phase, so a wait that ends
    // in the first frame logs 1.
    int frame = 0;
    // The seconds are ignored for a frame wait, and whatever is neither Frame nor GameSeconds
    // waits in real time.
    Routine Steps(float seconds, WaitKind kind) {
        log.push_back("begin@" + std::to_string(frame));
        if (kind == WaitKind::Frame) co_await WaitForFrame{};
        else if (kind == WaitKind::GameSeconds) co_await WaitForSeconds{seconds};
        else co_await WaitForSecondsRealtime{seconds};
        log.push_back("after@" + std::to_string(frame));
    }
    Routine StopsItself() {
        log.push_back("a");
        // Stops the routine that is running this very line: the body carries on to the co_await
        // below and is not resumed after it.
        StopAllRoutines();
        co_await WaitForFrame{};
        log.push_back("never");
    }
    // Invoke finds its target by name through here; false means the name is unknown, which ends in
    // the warning tested last.
    bool CallByName(std::string_view m) override {
        if (m == "Ping") {
            log.push_back("ping@" + std::to_string(frame));
            return true;
        }
        return false;
    }
};

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is shared by the tests, and the table test below leaves timeScale at 0, so
        // each test begins with a reset.
        Time::Main().Reset();
        scene.Load([this](Scene& s) { runner = &s.CreateObject("r").AddComponent<Runner>(); });
    }
    // One frame of the loop: advance time, then the routine phase.
    void Frame() {
        Time::Main().Advance(kStep);
        ++runner->frame;
        scene.RunPendingStarts();
        scene.RunUpdates();
        scene.RunRoutines();
        scene.EndFrame();
    }
    Scene scene;
    Runner* runner = nullptr;
};

}  // namespace

TEST_F(RoutineTest, StartRunsToFirstWaitAndWaitsResumeOnTime) {
    struct Case {
        WaitKind kind;
        float seconds;
        float timeScale;
        // Seconds divided by timeScale, times 60 for game time: 0.5 s at half speed takes 1 s,
        // which is frame 60.
        int resumeFrame;
    };
    const Case cases[] = {
        {WaitKind::Frame, 0, 1, 1},
        {WaitKind::GameSeconds, 1.0f, 1, 60},
        {WaitKind::GameSeconds, 0.5f, 0.5f, 60},  // game time runs at half speed
        {WaitKind::GameSeconds, 0.0f, 1, 1},      // never in the frame it began
        {WaitKind::RealSeconds, 0.2f, 0, 12},     // real time ignores a stopped clock
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        runner->log.clear();
        runner->frame = 0;
        Time::Main().timeScale = c.timeScale;
        runner->StartRoutine(runner->Steps(c.seconds, c.kind));
        EXPECT_EQ(runner->log, (std::vector<std::string>{"begin@0"})) << "runs at once to its first wait";
        // The bound lies well above the longest expected wait of 60 frames, so a routine that
        // never resumes fails the test instead of hanging it.
        for (int i = 0; i < 200 && runner->log.size() < 2; ++i) Frame();
        ASSERT_EQ(runner->log.size(), 2u);
        EXPECT_EQ(runner->log[1], "after@" + std::to_string(c.resumeFrame));
    }
}

TEST_F(RoutineTest, StopAllAndDeactivationEndRoutines) {
    runner->StartRoutine(runner->Steps(1, WaitKind::GameSeconds));
    runner->StartRoutine(runner->Steps(1, WaitKind::Frame));
    EXPECT_EQ(scene.routines().RunningCount(runner), 2);
    runner->StopAllRoutines();
    EXPECT_EQ(scene.routines().RunningCount(runner), 0);
    runner->StartRoutine(runner->Steps(1, WaitKind::Frame));
    runner->gameObject().SetActive(false);
    for (int i = 0; i < 3; ++i) Frame();
    // Three starts and no "after" line: two routines ended by StopAllRoutines, the third by the
    // deactivation, although its one-frame wait would have ended within the three frames.
    EXPECT_EQ(runner->log, (std::vector<std::string>{"begin@0", "begin@0", "begin@0"}));
}

TEST_F(RoutineTest, ARoutineStoppingItsOwnOwnerEndsAtItsNextWait) {
    runner->StartRoutine(runner->StopsItself());
    Frame();
    Frame();
    EXPECT_EQ(runner->log, (std::vector<std::string>{"a"}));
    EXPECT_EQ(scene.routines().RunningCount(), 0);
}

TEST_F(RoutineTest, RoutinesDieWithTheirComponent) {
    runner->StartRoutine(runner->Steps(1, WaitKind::Frame));
    scene.Destroy(runner->gameObject());
    // Destroy only takes effect here; the runner pointer must not be used afterwards, so the count
    // below covers the whole scene.
    scene.EndFrame();
    EXPECT_EQ(scene.routines().RunningCount(), 0);
}

TEST_F(RoutineTest, InvokeCallsByNameAfterGameSecondsAndCanBeCancelled) {
    runner->Invoke("Ping", 0.5f);
    EXPECT_TRUE(runner->IsInvoking("Ping"));
    // 0.5 s falls due in frame 30; the ten further frames show that the call comes once.
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_EQ(runner->log, (std::vector<std::string>{"ping@30"}));
    runner->Invoke("Ping", 0.1f);
    runner->CancelInvoke();
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(runner->log.size(), 1u);
}

TEST_F(RoutineTest, InvokeOfAnUnknownNameWarns) {
    std::vector<std::string> lines;
    auto prev = Log::SetSink([&](LogLevel l, std::string_view t) {
        if (l == LogLevel::Warning) lines.emplace_back(t);
    });
    runner->Invoke("Nope", 0);
    Frame();
    // The sink holds a reference to the local lines, so it is put back before the ASSERT, which
    // can leave the test early.
    Log::SetSink(prev);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Nope"), std::string::npos);
}
