// Watching a recorded run: it plays in the game as recorded at 1x, 2x and 4x, chosen on screen,
// fitted into a host screen of another size, Back ends it, the player's progress is untouched,
// and a run from outside is refused when it is not a whole, short replay.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/session/RunTrace.h"
#include "app/tools/Replay.h"
#include "app/tools/ReplaySession.h"
#include "app/tools/WatchRun.h"
#include "engine/render/DrawList.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStorePersistence.h"
#include "engine/ui/RectTransform.h"
#include "tests/game/SimRun.h"

namespace {

using hop::app::Replay;
using hop::app::WatchRun;

std::shared_ptr<const Replay> Recorded() {
    static const std::shared_ptr<const Replay> replay = [] {
        const std::string path = hop::test::TempPath("watch_run.jsonl");
        hop::test::RunSim({"--bot", "--bot-miss", "0.15", "--seed", "31", "--seconds", "15", "--record", path});
        auto r = std::make_shared<Replay>();
        std::string error;
        EXPECT_TRUE(hop::app::LoadReplay(path, *r, error)) << error;
        return r;
    }();
    return replay;
}

// The host's screen: keeps each frame it is given.
struct Screen : engine::RenderDevice {
    int frames = 0;
    engine::DrawList last;
    void Draw(const engine::DrawList& frame) override {
        ++frames;
        last.CopyFrom(frame);
    }
};

// The host's fingers: a press (down this frame, up the next) at a host pixel.
struct Fingers : engine::TouchSource {
    std::vector<engine::Touch> next, after;
    void Press(engine::Vec2 at) {
        next = {{5, at, engine::TouchPhase::Began}};
        after = {{5, at, engine::TouchPhase::Ended}};
    }
    void Poll(double, std::vector<engine::Touch>& out) override {
        out.insert(out.end(), next.begin(), next.end());
        next = std::move(after);
        after.clear();
    }
};

// Where a control of the run's screen is on the host's, from the bottom-left.
engine::Vec2 HostPixel(WatchRun& w, const char* name, int hostW, int hostH) {
    const engine::Rect r = engine::RectTransform::ScreenRectOf(*w.session().scene().FindObject(name));
    const float rw = static_cast<float>(w.replay().header.width), rh = static_cast<float>(w.replay().header.height);
    const float s = std::min(hostW / rw, hostH / rh);
    const float left = (hostW - rw * s) / 2, bottom = (hostH - rh * s) / 2;
    return {left + r.center().x * s, bottom + r.center().y * s};
}

nlohmann::json Outcome(engine::Scene& scene) {
    nlohmann::json f = hop::app::FinalSnapshot(scene);
    return {f["points"], f["best"], f["diamonds"], f["player"], f["camera"], f["isGameOver"], f["active_platforms"]};
}

TEST(WatchRunTest, TheRunPlaysAsRecordedAtTheSpeedChosenOnScreenUntilBack) {
    const auto run = Recorded();
    ASSERT_GT(run->frames, 800u);
    // What the run comes to, played plainly.
    nlohmann::json expected;
    {
        engine::FixedStepClock clock(run->header.dt);
        hop::app::ReplayTouchSource touches(*run);
        hop::app::SessionParts parts;
        parts.clock = &clock;
        parts.touches = &touches;
        hop::app::GameSession plain(parts, hop::app::ReplaySetup(*run));
        for (uint64_t f = 0; f < run->frames; ++f) plain.Step();
        expected = Outcome(plain.scene());
    }

    // The player's progress, which watching must leave alone.
    engine::MemoryStorePersistence progress;
    {
        engine::KeyValueStore store(progress);
        store.SetInt("DIAMOND", 7);
        ASSERT_TRUE(store.Flush());
    }
    const auto before = progress.Bytes();

    // A host screen of another shape than the recorded one.
    const int hostW = 600, hostH = 900;
    Screen screen;
    Fingers fingers;
    hop::app::SessionParts host;
    host.renderer = &screen;
    host.store = &progress;
    WatchRun watch(host, hostW, hostH, fingers, run);
    EXPECT_EQ(watch.speed(), 1);

    for (int i = 0; i < 60; ++i) ASSERT_TRUE(watch.Step());
    EXPECT_EQ(watch.session().steps(), 60u);
    EXPECT_EQ(screen.frames, 60) << "one picture a host frame";
    // A press in the middle of the run's picture is no touch of the run's.
    fingers.Press({hostW * 0.25f, hostH * 0.5f});
    for (int i = 0; i < 2; ++i) watch.Step();

    fingers.Press(HostPixel(watch, "WatchSpeed2", hostW, hostH));
    watch.Step();
    EXPECT_EQ(watch.speed(), 2);
    const uint64_t at2 = watch.session().steps();
    const int drawn2 = screen.frames;
    for (int i = 0; i < 50; ++i) watch.Step();
    EXPECT_EQ(watch.session().steps(), at2 + 100);
    EXPECT_EQ(screen.frames, drawn2 + 50) << "only the last frame of each host frame is drawn";

    fingers.Press(HostPixel(watch, "WatchSpeed4", hostW, hostH));
    watch.Step();
    EXPECT_EQ(watch.speed(), 4);
    const uint64_t at4 = watch.session().steps();
    for (int i = 0; i < 50; ++i) watch.Step();
    EXPECT_EQ(watch.session().steps(), at4 + 200);

    // The picture is the recorded screen fitted into the host's: every item inside its column.
    ASSERT_EQ(screen.last.width, hostW);
    const float s = std::min(hostW / 1080.0f, hostH / 1920.0f);
    const float left = (hostW - 1080 * s) / 2;
    for (const engine::DrawItem& item : screen.last.items()) {
        ASSERT_TRUE(item.clipped);
        EXPECT_GE(item.clip.x, left - 0.01f);
        EXPECT_LE(item.clip.x + item.clip.width, left + 1080 * s + 0.01f);
    }

    while (!watch.over()) ASSERT_TRUE(watch.Step());
    EXPECT_EQ(watch.session().steps(), run->frames) << "not a frame past the recording";
    EXPECT_EQ(Outcome(watch.session().scene()), expected) << "watching changed the run";
    const engine::GameObject* label = watch.session().scene().FindObject("WatchLabel", true);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->activeInHierarchy()) << "the end is said";
    // Over: the last frame stays up until Back.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(watch.Step());
    EXPECT_EQ(watch.session().steps(), run->frames);
    fingers.Press(HostPixel(watch, "WatchBack", hostW, hostH));
    EXPECT_FALSE(watch.Step());
    EXPECT_EQ(progress.Bytes(), before) << "the player's progress was written";
}

TEST(WatchRunTest, ARunThatEndsWithItsRestartEndsOnItsOwnPointsNotTheNewScenes) {
    // A play with a restart, cut at the frame whose end reloads the scene, as a posted run ends.
    const std::string path = hop::test::TempPath("watch_restart.jsonl");
    hop::test::RunSim({"--bot", "--bot-miss", "0.3", "--seed", "7", "--seconds", "40", "--bot-restarts", "1", "--record", path});
    auto cut = std::make_shared<Replay>();
    std::string error;
    ASSERT_TRUE(hop::app::LoadReplay(path, *cut, error)) << error;
    int pointsBefore = -1;
    {
        engine::FixedStepClock clock(cut->header.dt);
        hop::app::ReplayTouchSource touches(*cut);
        hop::app::SessionParts parts;
        parts.clock = &clock;
        parts.touches = &touches;
        hop::app::GameSession plain(parts, hop::app::ReplaySetup(*cut));
        const int loads = plain.scene().loadCount();
        while (plain.steps() < cut->frames && plain.scene().loadCount() == loads) {
            pointsBefore = hop::app::FinalSnapshot(plain.scene())["points"];
            plain.Step();
        }
        ASSERT_NE(plain.scene().loadCount(), loads) << "the bot never restarted";
        cut->frames = plain.steps();
    }
    ASSERT_GT(pointsBefore, 0);
    Screen screen;
    Fingers fingers;
    hop::app::SessionParts host;
    host.renderer = &screen;
    WatchRun watch(host, 1080, 1920, fingers, cut);
    watch.SetSpeed(4);
    while (!watch.over()) ASSERT_TRUE(watch.Step());
    EXPECT_EQ(hop::app::FinalSnapshot(watch.session().scene())["points"], 0) << "the scene was loaded again at the end";
    EXPECT_EQ(watch.points(), pointsBefore);
}

TEST(WatchRunTest, ARunFromOutsideIsCheckedWhereItArrivesAndTakenOnce) {
    hop::app::WatchRequests requests;
    std::string error;
    EXPECT_FALSE(requests.Request(std::string_view("{\"error\":\"not found\"}\n"), error));
    EXPECT_NE(error.find("not a Hopscale replay"), std::string::npos) << error;
    EXPECT_FALSE(requests.Request(std::string(hop::app::kMaxOutsideReplayBytes + 1, '{'), error));
    EXPECT_NE(error.find("bytes"), std::string::npos) << error;
    Replay tooLong = *Recorded();
    tooLong.frames = 31 * 60 * 60;
    EXPECT_FALSE(requests.Request(tooLong, error));
    EXPECT_NE(error.find("longer than 30 minutes"), std::string::npos) << error;
    EXPECT_EQ(requests.Take(), nullptr) << "a refused run is not watched";

    ASSERT_TRUE(requests.Request(*Recorded(), error)) << error;
    const auto taken = requests.Take();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->frames, Recorded()->frames);
    EXPECT_EQ(requests.Take(), nullptr) << "taken once";
}

}  // namespace
