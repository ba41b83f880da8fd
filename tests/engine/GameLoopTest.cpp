// The frame order of the game loop, its clock and touches, and the headless backend's URL opener.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/headless/RecordingUrlOpener.h"
#include "engine/anim/TweenShortcuts.h"
#include "engine/base/Application.h"
#include "engine/base/FixedStepClock.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/input/FingerTracker.h"
#include "engine/loop/GameLoop.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Physics2D.h"

using namespace engine;

namespace {

// Shared by the component, its tween callback and its routine, so one list shows the order of the
// loop's steps. SetUp empties it for each fixture test.
std::vector<std::string> g_log;

// A backend's fingers as the loop's touch source.
struct TrackedTouches final : TouchSource {
    explicit TrackedTouches(FingerTracker& f) : fingers(f) {}
    // Each Report moves the fingers on to their next phase, so a poll stands for one frame: the
    // tap begins at the first poll and ends at the second. The time argument is not used.
    void Poll(double, std::vector<Touch>& out) override { fingers.Report(out); }
    FingerTracker& fingers;
};

class Recorder : public Component {
    HS_COMPONENT(Recorder)
public:
    int updates = 0;
    void Start() override { g_log.push_back("start"); }
    // The touch check comes before the early return and so runs in each update. The tween, the
    // routine and the move are started in the first update only, which keeps the second frame from
    // starting them again.
    void Update() override {
        if (Input::touchCount() > 0) g_log.push_back("touch");
        if (++updates != 1) return;
        g_log.push_back("update");
        // With a duration of zero the tween completes in the tween step of the same frame, so its
        // entry follows "update" and comes before "trigger".
        DOMoveY(transform(), 0.0f, 0.0f).OnComplete([] { g_log.push_back("tween"); });
        StartRoutine(Step());
        // Walk into the trigger so the contact begins this frame.
        transform().SetPosition({5, 0, 0});
    }
    void OnTriggerEnter2D(Collider2D&) override { g_log.push_back("trigger"); }
    // Started in frame 1, it is suspended at the wait and resumes one frame later, which logs
    // "routine@2".
    Routine Step() {
        co_await WaitForFrame{};
        g_log.push_back("routine@" + std::to_string(Time::Main().frameCount()));
    }
};

struct LoopFixture : ::testing::Test {
    // The clock, tweens, physics and input are shared by the whole process. Resetting them makes
    // the frame count start from zero, which the expected "routine@2" depends on.
    void SetUp() override {
        g_log.clear();
        Time::Main().Reset();
        TweenManager::Main().Reset();
        Physics2D::Reset();
        Input::Clear();
    }
};

}  // namespace

TEST_F(LoopFixture, OneFrameRunsStartsUpdatesTweensRoutinesAndTriggersInOrder) {
    Scene scene;
    scene.Load([](Scene& s) {
        GameObject& mover = s.CreateObject("mover");
        mover.AddComponent<BoxCollider2D>();
        mover.AddComponent<Recorder>();
        GameObject& zone = s.CreateObject("zone");
        zone.transform().SetPosition({5, 0, 0});
        zone.AddComponent<BoxCollider2D>().isTrigger = true;
    });
    engine::FixedStepClock clock(1.0 / 60);
    FingerTracker fingers;
    // The tap is queued before the first frame, so that frame already has a touch when Update
    // looks for one.
    fingers.Tap(0, {1, 1});
    TrackedTouches touches(fingers);
    GameLoop loop(scene, clock, &touches);
    loop.Frame();
    // The routine waits one frame; the tween and the contact happen in the frame they begin.
    EXPECT_EQ(g_log, (std::vector<std::string>{"start", "touch", "update", "tween", "trigger"}));
    loop.Frame();
    EXPECT_EQ(g_log.back(), "routine@2");
    EXPECT_FLOAT_EQ(static_cast<float>(Time::Main().realtimeSinceStartup()), 2.0f / 60);
}

TEST(HeadlessBackendTest, LinksOpenOnlyThroughTheOpenerAndWarnWhenNothingOpensThem) {
    headless::RecordingUrlOpener rec;
    std::vector<std::string> warnings;
    auto sink = Log::SetSink([&](LogLevel l, std::string_view t) {
        if (l == LogLevel::Warning) warnings.emplace_back(t);
    });
    // The file link returns false and is missing from rec.opened. The https link returns false
    // too, because succeed is off, but it is recorded. Each of the two failures logs one warning,
    // hence the count of 2.
    auto prev = Application::SetUrlOpener([&](std::string_view u) { return rec.Open(u); });
    EXPECT_TRUE(Application::OpenURL("market://details?id=org.hopscale.game"));
    EXPECT_FALSE(Application::OpenURL("file:///etc/passwd"));
    rec.succeed = false;
    EXPECT_FALSE(Application::OpenURL("https://example.org"));
    // Both lambdas refer to locals of this test, so the earlier opener and sink are put back
    // before those locals go.
    Application::SetUrlOpener(prev);
    Log::SetSink(sink);
    EXPECT_EQ(rec.opened, (std::vector<std::string>{"market://details?id=org.hopscale.game", "https://example.org"}));
    EXPECT_EQ(warnings.size(), 2u);
    EXPECT_EQ(Application::identifier(), "org.hopscale.game");
}
