// The daily climb's ghost: a recorded run played again into a path, shown as a see-through copy of
// the character under the player, in step with the player's frames, switchable and kept switched;
// and a replay from outside refused when it is too big, too long or not a replay.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/session/RunTrace.h"
#include "app/tools/DailyGhost.h"
#include "app/tools/GhostSwitchTouches.h"
#include "app/tools/Replay.h"
#include "app/tools/ReplaySession.h"
#include "engine/loop/DrawListBuilder.h"
#include "engine/render/DrawList.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStorePersistence.h"
#include "engine/state/EngineState.h"
#include "game/scene/MainScene.h"
#include "engine/ui/RectTransform.h"
#include "game/player/GhostCharacter.h"
#include "game/player/PlayerManager.h"
#include "game/scene/GhostScene.h"
#include "tests/game/SimRun.h"

namespace {

using hop::app::DailyGhost;
using hop::app::Replay;

struct Pose {
    float x, y, angle;
    hop::PlayerState face;
};

// A bot's run of 20 seconds that ends in a game over, recorded.
const Replay& BotRun() {
    static const Replay replay = [] {
        const std::string path = hop::test::TempPath("ghost_run.jsonl");
        hop::test::RunSim({"--bot", "--bot-miss", "0.15", "--seed", "23", "--seconds", "20", "--record", path});
        Replay r;
        std::string error;
        EXPECT_TRUE(hop::app::LoadReplay(path, r, error)) << error;
        return r;
    }();
    return replay;
}

std::shared_ptr<const hop::GhostPath> PathOf(const Replay& replay) {
    DailyGhost ghost;
    std::string error;
    EXPECT_TRUE(ghost.SetReplay(replay, error)) << error;
    // Spread over calls as a host does it: a few milliseconds each.
    int calls = 0;
    while (!ghost.Prepare(std::chrono::milliseconds(2))) ++calls;
    EXPECT_GT(calls, 0) << "the whole run in one slice: the budget is not looked at";
    return ghost.path();
}

// The daily session: the run's seed and store, the host's touches (none, or the replay's own),
// with or without the ghost.
struct Daily {
    engine::FixedStepClock clock;
    std::optional<hop::app::ReplayTouchSource> replayed;
    struct Quiet : engine::TouchSource {
        std::vector<engine::Touch> next;
        void Poll(double, std::vector<engine::Touch>& out) override {
            out.insert(out.end(), next.begin(), next.end());
            next.clear();
        }
    } quiet;
    std::unique_ptr<hop::app::GameSession> session;
    std::unique_ptr<hop::app::GhostSwitchTouches> switchTouches;

    Daily(const Replay& run, const DailyGhost* ghost, bool playRun, std::vector<std::pair<std::string, int>> prefs = {})
        : clock(run.header.dt) {
        hop::app::SessionParts parts;
        parts.clock = &clock;
        hop::app::SessionSetup setup = hop::app::ReplaySetup(run);
        for (auto& p : prefs) setup.prefs.push_back(p);
        if (ghost) ghost->Attach(setup);
        session = std::make_unique<hop::app::GameSession>(parts, std::move(setup));
        engine::TouchSource* host = &quiet;
        if (playRun) host = &replayed.emplace(run);
        switchTouches = std::make_unique<hop::app::GhostSwitchTouches>(*host, session->scene());
        session->SetTouches(switchTouches.get());
    }
    ~Daily() { session->Quit(); }

    engine::Scene& scene() { return session->scene(); }
    hop::GhostCharacter* ghost() { return scene().FindFirstActive<hop::GhostCharacter>(); }
    Pose Body() {
        auto* pm = scene().FindFirstActive<hop::PlayerManager>();
        const engine::Transform& b = *pm->spriteTransform;
        return {b.position().x, b.position().y, b.eulerAngles().z, pm->state()};
    }
    Pose Ghost() {
        engine::Transform& t = ghost()->transform();
        return {t.position().x, t.position().y, t.eulerAngles().z, hop::PlayerState::Normal};
    }
    void Press(engine::Vec2 pixel) {
        quiet.next = {{77, pixel, engine::TouchPhase::Began}};
        session->Step();
        quiet.next = {{77, pixel, engine::TouchPhase::Ended}};
        session->Step();
    }
    engine::Vec2 SwitchCentre() {
        return engine::RectTransform::ScreenRectOf(*scene().FindObject(hop::kGhostSwitchName)).center();
    }
};

// The quads of the character's body in the frame: the player's and the ghost's.
std::vector<engine::DrawItem> BodyQuads(const engine::Scene& scene) {
    engine::DrawList list;
    engine::DrawListBuilder().Build(scene, engine::Screen::width(), engine::Screen::height(), list);
    std::vector<engine::DrawItem> quads;
    for (const engine::DrawItem& item : list.items())
        if (item.kind == engine::DrawKind::Quad && item.picture.name == "body") quads.push_back(item);
    return quads;
}

TEST(GhostTest, TheGhostFollowsTheRecordedRunFrameByFrameWhileThePlayerPlaysOn) {
    const Replay& run = BotRun();
    ASSERT_GT(run.frames, 1000u);
    DailyGhost ghost;
    std::string error;
    ASSERT_TRUE(ghost.SetReplay(run, error)) << error;
    while (!ghost.Prepare(std::chrono::milliseconds(2))) {
    }
    ASSERT_TRUE(ghost.ready());
    EXPECT_EQ(ghost.path()->poses.size(), run.frames);

    // The run played again as the player's, with its own ghost: in every frame the ghost is
    // where the character's body is, turned as it is, and the run itself goes as recorded.
    std::vector<Pose> recorded;
    bool sawFall = false;
    {
        Daily daily(run, &ghost, /*playRun=*/true);
        for (uint64_t f = 1; f <= run.frames; ++f) {
            daily.session->Step();
            const Pose body = daily.Body(), g = daily.Ghost();
            recorded.push_back(body);
            sawFall = sawFall || body.face == hop::PlayerState::Falling;
            ASSERT_EQ(g.x, body.x) << "frame " << f;
            ASSERT_EQ(g.y, body.y) << "frame " << f;
            ASSERT_NEAR(std::remainder(g.angle - body.angle, 360.0f), 0, 1e-3) << "frame " << f;
            ASSERT_TRUE(daily.ghost()->visible()) << "frame " << f;
            auto* pm = daily.scene().FindFirstActive<hop::PlayerManager>();
            ASSERT_EQ(daily.ghost()->face->material().mainTexture, pm->HeroRenderer->material().mainTexture) << "frame " << f;
        }
        // One frame past the recorded run: the ghost's run is over, it is gone.
        daily.session->Step();
        EXPECT_FALSE(daily.ghost()->visible());
        EXPECT_TRUE(BodyQuads(daily.scene()).size() == 1u);
    }
    ASSERT_TRUE(sawFall) << "the recorded run should end in a game over";

    // The same day without touches: the player stands at the start while the ghost climbs the
    // recorded path, pose for pose, frame for frame.
    Daily daily(run, &ghost, /*playRun=*/false);
    const Pose start = daily.Body();
    float climbed = 0;
    bool checkedDrawing = false;
    for (uint64_t f = 1; f <= run.frames; ++f) {
        daily.session->Step();
        const Pose g = daily.Ghost(), want = recorded[f - 1];
        ASSERT_EQ(g.x, want.x) << "frame " << f;
        ASSERT_EQ(g.y, want.y) << "frame " << f;
        climbed = std::max(climbed, g.x - start.x);
        if (!checkedDrawing && g.x - start.x >= 3) {
            // Drawn once it is a step ahead (and still in view): a see-through copy of the body,
            // under the player's.
            checkedDrawing = true;
            const auto quads = BodyQuads(daily.scene());
            ASSERT_EQ(quads.size(), 2u);
            const engine::DrawItem& ghostQuad = quads[0];
            const engine::DrawItem& playerQuad = quads[1];
            EXPECT_LT(ghostQuad.order, playerQuad.order);
            EXPECT_LT(ghostQuad.color.a, 0.6f);
            EXPECT_GT(ghostQuad.color.a, 0.2f);
            EXPECT_EQ(playerQuad.color.a, 1.0f);
            EXPECT_NE(ghostQuad.rect.x, playerQuad.rect.x) << "the ghost should be away up the path";
        }
    }
    EXPECT_TRUE(checkedDrawing);
    EXPECT_EQ(daily.Body().x, start.x) << "the ghost's run moved the player";
    EXPECT_GT(climbed, 30.0f);
}

// A session that lives on and makes some of its loads daily runs, each starting the engine's
// clock again before it is built: the ghost is on those loads only, from their first frame.
TEST(GhostTest, ADailyRunThatIsALoadOfALiveSessionMeetsItsGhostFromItsFirstFrame) {
    const Replay& run = BotRun();
    std::vector<Pose> recorded;
    {
        Daily plain(run, nullptr, /*playRun=*/true);
        for (uint64_t f = 1; f <= 600; ++f) {
            plain.session->Step();
            recorded.push_back(plain.Body());
        }
    }
    DailyGhost ghost;
    std::string error;
    ASSERT_TRUE(ghost.SetReplay(run, error)) << error;
    ghost.Prepare(std::chrono::hours(1));

    bool daily = false;
    engine::FixedStepClock clock(run.header.dt);
    hop::app::SessionParts parts;
    parts.clock = &clock;
    hop::app::SessionSetup setup = hop::app::ReplaySetup(run);
    setup.build = [&daily, &run](engine::Scene& s) {
        if (daily) engine::ResetEngineState(run.header.seed, run.header.width, run.header.height);
        hop::BuildMainScene(s);
    };
    ghost.Attach(setup, [&daily] { return daily; });
    hop::app::GameSession session(parts, std::move(setup));
    for (int i = 0; i < 200; ++i) session.Step();
    EXPECT_EQ(session.scene().FindFirstActive<hop::GhostCharacter>(), nullptr) << "an ordinary run has no ghost";

    daily = true;
    session.scene().RequestReload();
    session.Step();
    auto* g = session.scene().FindFirstActive<hop::GhostCharacter>();
    ASSERT_NE(g, nullptr);
    for (uint64_t f = 1; f <= recorded.size(); ++f) {
        session.Step();
        g = session.scene().FindFirstActive<hop::GhostCharacter>();
        ASSERT_EQ(g->transform().position().x, recorded[f - 1].x) << "frame " << f << " of the daily run";
        ASSERT_EQ(g->transform().position().y, recorded[f - 1].y) << "frame " << f << " of the daily run";
    }
    session.Quit();
}

TEST(GhostTest, AGhostChangesNothingOfThePlayersRun) {
    const Replay& run = BotRun();
    const auto path = PathOf(run);
    DailyGhost ghost;
    std::string error;
    ASSERT_TRUE(ghost.SetReplay(run, error)) << error;
    while (!ghost.Prepare(std::chrono::milliseconds(50))) {
    }
    nlohmann::json with, without;
    std::vector<float> withX, withoutX;
    for (bool ghosted : {true, false}) {
        Daily daily(run, ghosted ? &ghost : nullptr, /*playRun=*/true);
        for (uint64_t f = 1; f <= run.frames; ++f) {
            daily.session->Step();
            (ghosted ? withX : withoutX).push_back(daily.Body().x);
        }
        (ghosted ? with : without) = hop::app::FinalSnapshot(daily.scene());
    }
    EXPECT_EQ(with.dump(), without.dump());
    EXPECT_TRUE(withX == withoutX);
    EXPECT_EQ(path->poses.size(), ghost.path()->poses.size());
}

TEST(GhostTest, TheSwitchHidesAndShowsTheGhostWithoutAHopAndIsKept) {
    const Replay& run = BotRun();
    DailyGhost ghost;
    std::string error;
    ASSERT_TRUE(ghost.SetReplay(run, error)) << error;
    while (!ghost.Prepare(std::chrono::milliseconds(50))) {
    }
    {
        Daily daily(run, &ghost, /*playRun=*/false);
        daily.session->Step();
        daily.session->Step();
        ASSERT_EQ(BodyQuads(daily.scene()).size(), 2u);
        const Pose before = daily.Body();
        daily.Press(daily.SwitchCentre());
        EXPECT_FALSE(daily.ghost()->shown());
        EXPECT_EQ(daily.session->store().GetInt(hop::GhostCharacter::kShownKey, 1), 0);
        EXPECT_EQ(BodyQuads(daily.scene()).size(), 1u) << "a hidden ghost is not drawn";
        EXPECT_TRUE(daily.scene().FindObject("GhostSwitchOff")->activeInHierarchy());
        // The press was the switch's: no hop, and the run has not started.
        daily.session->Step();
        daily.session->Step();
        daily.session->Step();
        EXPECT_EQ(daily.Body().x, before.x);
        EXPECT_EQ(daily.switchTouches->presses(), 1);
        daily.Press(daily.SwitchCentre());
        EXPECT_TRUE(daily.ghost()->shown());
        EXPECT_EQ(BodyQuads(daily.scene()).size(), 2u);
        // Under a screen that covers the HUD, the touch is the screen's.
        engine::GameObject* pause = daily.scene().FindObject("PauseScreen", true);
        ASSERT_NE(pause, nullptr);
        pause->SetActive(true);
        daily.Press(daily.SwitchCentre());
        EXPECT_TRUE(daily.ghost()->shown());
        EXPECT_EQ(daily.switchTouches->presses(), 2);
        pause->SetActive(false);
        daily.Press(daily.SwitchCentre());
        // A touch elsewhere is the game's: the first one starts the run with a hop.
        daily.Press({engine::Screen::width() * 0.25f, engine::Screen::height() * 0.5f});
        for (int i = 0; i < 20; ++i) daily.session->Step();
        EXPECT_GT(daily.Body().x, before.x);
    }
    {
        // Kept: a day that starts with the switch off shows no ghost.
        Daily next(run, &ghost, /*playRun=*/false, {{hop::GhostCharacter::kShownKey, 0}});
        for (int i = 0; i < 30; ++i) next.session->Step();
        EXPECT_FALSE(next.ghost()->shown());
        EXPECT_EQ(BodyQuads(next.scene()).size(), 1u);
    }

    // A daily session whose store starts empty keeps the switch with the player's progress: the
    // session's store (what its recording's header and the server see) never holds it.
    engine::MemoryStorePersistence progress;
    {
        engine::KeyValueStore store(progress);
        store.SetInt("DIAMOND", 40);
        ASSERT_TRUE(store.Flush());
    }
    ghost.KeepSwitchIn(&progress);
    EXPECT_TRUE(ghost.shown());
    {
        Daily daily(run, &ghost, /*playRun=*/false);
        daily.session->Step();
        daily.Press(daily.SwitchCentre());
        EXPECT_FALSE(daily.ghost()->shown());
        EXPECT_FALSE(daily.session->store().HasKey(hop::GhostCharacter::kShownKey));
    }
    engine::KeyValueStore kept(progress);
    EXPECT_EQ(kept.GetInt(hop::GhostCharacter::kShownKey, 1), 0);
    EXPECT_EQ(kept.GetInt("DIAMOND"), 40) << "the rest of the progress is as it was";
    DailyGhost tomorrow;
    tomorrow.KeepSwitchIn(&progress);
    EXPECT_FALSE(tomorrow.shown());
}

TEST(GhostTest, AReplayFromOutsideIsRefusedWhenItIsNotAWholeShortRun) {
    std::string good;
    {
        const std::string path = hop::test::TempPath("ghost_short.jsonl");
        hop::test::RunSim({"--seconds", "1", "--tap", "0.5:left", "--record", path});
        std::ifstream f(path, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(f), {});
    }
    // A whole, valid replay of 40 minutes: its end line says so and its checksum holds.
    std::string longRun;
    {
        const std::string path = hop::test::TempPath("ghost_long.jsonl");
        hop::app::ReplayWriter w;
        std::string error;
        ASSERT_TRUE(w.Open(path, error)) << error;
        w.Begin(hop::app::ReplayHeader{});
        ASSERT_TRUE(w.Finish(40 * 60 * 60));
        std::ifstream f(path, std::ios::binary);
        longRun.assign(std::istreambuf_iterator<char>(f), {});
    }
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    };
    const Case cases[] = {
        {"empty", "", "refused"},
        {"not a replay", "<html>502 Bad Gateway</html>\n", "not a Hopscale replay"},
        {"cut short", good.substr(0, good.rfind("{\"check\"")), "truncated"},
        {"too big", std::string(DailyGhost::kMaxReplayBytes + 1, ' '), "bytes"},
        {"too long a run", longRun, "longer than 30 minutes"},
    };
    for (const Case& c : cases) {
        DailyGhost ghost;
        std::string error;
        ASSERT_TRUE(ghost.SetReplay(good, error)) << error;
        EXPECT_FALSE(ghost.SetReplay(c.bytes, error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        EXPECT_FALSE(ghost.hasReplay()) << c.what << ": the earlier ghost should be gone";
        EXPECT_TRUE(ghost.Prepare(std::chrono::milliseconds(1)));
        EXPECT_FALSE(ghost.ready()) << c.what;
        hop::app::SessionSetup setup;
        ghost.Attach(setup);
        EXPECT_FALSE(setup.build) << c.what << ": no ghost, the scene is the plain one";
    }
    DailyGhost ghost;
    std::string error;
    EXPECT_TRUE(ghost.SetReplay(good, error)) << error;
}

}  // namespace
