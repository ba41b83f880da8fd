// The run from the first tap to the game over and the continue, on the real scene.
#include <gtest/gtest.h>

#include <limits>

#include "game/audio/SoundManager.h"
#include "game/run/DiamondLogic.h"
#include "game/run/Item.h"
#include "game/run/PlatformLogic.h"
#include "game/ui/CanvasManager.h"
#include "game/world/ContinuousMove.h"
#include "tests/game/GameHarness.h"

using hop::test::GameHarness;
using engine::Vec3;

namespace {

// The names keep the order in which they were raised, so a test can check the sequence within a
// frame and not just which events came.
std::vector<std::string> NamesInFrame(const GameHarness& h, uint64_t frame) {
    std::vector<std::string> names;
    for (auto& r : h.raised)
        if (r.frame == frame) names.push_back(r.name);
    return names;
}

// The list also holds platforms that are switched off, so those are skipped. Positions are floats
// and are matched within 0.001 on x and y; z is ignored. Gives null when no active platform is
// there.
hop::PlatformLogic* PlatformAt(GameHarness& h, float x, float y) {
    for (hop::PlatformLogic* p : h.gm().obstacleRectanglePrefabList) {
        Vec3 pos = p->transform().position();
        if (p->gameObject().activeInHierarchy() && std::fabs(pos.x - x) < 1e-3f && std::fabs(pos.y - y) < 1e-3f) return p;
    }
    return nullptr;
}

// Hears the end of the game over (the screen that normally does is not part of these tests).
struct GameOverEndListener {
    int calls = 0;
    void OnEnded() { ++calls; }
    GameOverEndListener() { hop::GameManager::OnGameOverEnded.Subscribe<&GameOverEndListener::OnEnded>(this); }
    // The event is shared by the whole program and was given this object's address, so the
    // subscription has to end before the object does.
    ~GameOverEndListener() { hop::GameManager::OnGameOverEnded.Unsubscribe<&GameOverEndListener::OnEnded>(this); }
};

// Sends the character into the gap made by removing the platform of the next slot.
void MissNextHop(GameHarness& h) {
    Vec3 p = h.player();
    // The character stands one unit above its platform, and a short hop goes 3 across and 2 up.
    // From a character at (0, 1) the next platform is therefore looked for at (3, 2).
    hop::PlatformLogic* next = PlatformAt(h, p.x + 3, p.y - 1 + 2);
    // A failed ASSERT in a helper leaves the helper and not the test, so the caller goes on
    // without the tap having been made.
    ASSERT_NE(next, nullptr);
    next->gameObject().SetActive(false);
    // The tap takes effect when the caller runs the next frame. The character must be standing at
    // that time, since a tap during a hop is dropped.
    h.TapLeft();
}

}  // namespace

TEST(RunTest, FirstTapStartsTheRunAndHopsInTheSameFrame) {
    GameHarness h;
    h.Frame(3);
    EXPECT_EQ(h.Count("GameManager.OnGameStart"), 0);
    h.TapLeft();
    h.Frame();
    // The whole list is compared, so an extra event in this frame or a changed order fails as
    // well. The run has to start, and set its score to 0, before the touch is handled as a hop.
    EXPECT_EQ(NamesInFrame(h, h.frame()),
              (std::vector<std::string>{"InputTouch.OnTouchScreen", "GameManager.OnGameStart", "GameManager.OnSetPoint",
                                        "InputTouch.OnTouchLeft", "PlayerManager.OnPlayerJumpStarted",
                                        "PlayerManager.OnPlayerJump"}));
    EXPECT_EQ(h.Last("GameManager.OnSetPoint")->args, (std::vector<double>{0}));
    EXPECT_TRUE(h.pm().isMoving());
    // Twenty frames outlast the hop, so the second touch arrives when the character can act on it.
    h.Frame(20);
    h.TapRight();
    h.Frame(20);
    EXPECT_EQ(h.Count("GameManager.OnGameStart"), 1) << "a later touch does not restart the run";
    EXPECT_EQ(h.Count("InputTouch.OnTouchScreen"), 2);
}

TEST(RunTest, HopsLandOnTheirSlotAndScoreOnce) {
    struct Case {
        bool right;
        Vec3 delta;
        int points;
    };
    for (const Case c : {Case{false, {3, 2, 0}, 1}, Case{true, {6, 4, 0}, 2}}) {
        SCOPED_TRACE(c.right ? "long hop" : "short hop");
        GameHarness h;
        h.Frame(2);
        const Vec3 start = h.player();
        const float bodyTurn = h.pm().spriteTransform->eulerAngles().z;
        h.Tap(c.right);
        // The tap is handled in this frame, which is also the first step of the hop; later frame
        // numbers are counted from it.
        h.Frame();
        const uint64_t takeOff = h.frame();
        h.Frame(12);
        // The comparison is exact: the hop must end on the slot itself, since an error left by
        // each landing would add up over a run.
        EXPECT_EQ(h.player(), start + c.delta);
        EXPECT_EQ(h.Count("PlayerManager.OnPlayerJumpEnded"), 1) << "one landing check per hop";
        EXPECT_EQ(h.Count("GameManager.OnSetPoint"), 2);  // the start's 0 and the landing
        EXPECT_EQ(h.Last("GameManager.OnSetPoint")->args, (std::vector<double>{double(c.points)}));
        // 0.12 s at 60 steps: the last movement ends in the eighth tween step.
        EXPECT_EQ(h.Last("PlayerManager.OnPlayerJumpEnded")->frame, takeOff + 7);
        // One hop turns the body by -90 degrees, which reads as 270 once wrapped.
        EXPECT_NEAR(engine::WrapDegrees(h.pm().spriteTransform->eulerAngles().z - bodyTurn), 270.0f, 1e-3f);
        EXPECT_FALSE(h.pm().isMoving());
    }
}

TEST(RunTest, ArcPeaksAboveTheLandingHeightHalfwayAndTheBodyTurnsBackAfterFourHops) {
    GameHarness h;
    h.Frame(2);
    const float y0 = h.player().y;
    const float turn0 = h.pm().spriteTransform->eulerAngles().z;
    h.TapLeft();
    float peak = -1e9f;
    // The height is sampled after each frame, and ten frames cover the whole hop.
    for (int i = 0; i < 10; ++i) {
        h.Frame();
        peak = std::max(peak, h.player().y);
    }
    // The landing is 2 above the start and the arc rises 0.2 over that, so the peak is measured
    // from the landing height and not from the start.
    EXPECT_NEAR(peak, y0 + 2 + 0.2f, 1e-4f);
    for (int hop = 0; hop < 3; ++hop) {
        h.TapLeft();
        h.Frame(12);
    }
    // Four quarter turns make a full circle. Rounding could leave the angle just below 0, which
    // would wrap to almost 360, so a small amount is added first; the tolerance is wide enough to
    // absorb it.
    EXPECT_NEAR(engine::WrapDegrees(h.pm().spriteTransform->eulerAngles().z - turn0 + 0.0005f), 0.0f, 1e-2f);
    EXPECT_EQ(h.gm().GetPoint(), 4);
}

TEST(RunTest, TapsDuringAHopAreDroppedNotQueued) {
    GameHarness h;
    h.Frame();
    h.TapLeft();
    // Three frames into a hop of eight steps, the character is still in the air.
    h.Frame(3);
    h.TapRight();
    // This is long enough for a queued hop to have started and landed. It would have brought the
    // score to 3 and a second jump start.
    h.Frame(20);
    EXPECT_EQ(h.Count("PlayerManager.OnPlayerJumpStarted"), 1);
    EXPECT_EQ(h.gm().GetPoint(), 1);
}

TEST(RunTest, AMissRunsTheGameOverWithItsFacesEventsAndTimings) {
    GameHarness h;
    GameOverEndListener listener;
    h.Frame(2);
    MissNextHop(h);
    h.Frame();
    const uint64_t takeOff = h.frame();
    h.Frame(7);
    // The hop's eighth step does the landing check, and the take-off frame counts as the first.
    const uint64_t check = takeOff + 7;
    ASSERT_EQ(h.frame(), check);
    EXPECT_EQ(h.pm().state(), hop::PlayerState::Sad) << "sad face in the frame of the landing check";
    ASSERT_NE(h.Last("GameManager.OnGameOverStarted"), nullptr);
    EXPECT_EQ(h.Last("GameManager.OnGameOverStarted")->frame, check);
    EXPECT_TRUE(h.pm().isGameOver);
    // Taken in the frame of the check, before the shake has moved the camera, so any later
    // difference is the shake's.
    const Vec3 camBefore = engine::Camera::main(h.scene)->transform().position();
    h.Frame();
    EXPECT_NE(engine::Camera::main(h.scene)->transform().position(), camBefore) << "the shake starts a frame later";

    // Taps are refused from now on.
    h.TapLeft();
    // With the frame above, this stops one frame short of the end: the shake began one frame after
    // the check and lasts sixty.
    h.Frame(59);
    EXPECT_EQ(h.Count("PlayerManager.OnPlayerJumpStarted"), 1);
    EXPECT_EQ(listener.calls, 0);
    EXPECT_EQ(h.pm().state(), hop::PlayerState::Sad);
    h.Frame();  // one second of game time after the shake began
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(h.pm().state(), hop::PlayerState::Falling);
    // The fallback of -1 tells a saved score of 0 from no score at all.
    EXPECT_EQ(h.store_.GetInt("SCORE", -1), 0) << "the score is saved at the end of the game over";

    // The fall: twice the camera's half-height in one second, at constant speed.
    const float size = engine::Camera::main(h.scene)->orthographicSize;
    // The fall starts in this frame, so its distance is measured from here.
    const float y = h.player().y;
    h.Frame(30);
    // Half the time at constant speed covers half of the two camera half-heights, which is one
    // `size`.
    EXPECT_NEAR(h.player().y, y - size, 0.02f * size);
    h.Frame(30);
    EXPECT_NEAR(h.player().y, y - 2 * size, 1e-3f);
}

TEST(RunTest, ASecondGameOverWhileTheFirstRunsDoesNothing) {
    GameHarness h;
    h.Frame(2);
    MissNextHop(h);
    // The landing check has passed after eight frames and the end of the game over is about a
    // second away, so the first game over is still running.
    h.Frame(10);
    ASSERT_TRUE(h.pm().isGameOver);
    // Called directly, because a tap would be refused before it could cause a second game over.
    h.pm().LaunchGameOver();
    h.Frame(2);
    EXPECT_EQ(h.Count("GameManager.OnGameOverStarted"), 1);
}

TEST(RunTest, ContinuePutsTheCharacterAboveTheFirstStandingPlatformAndTheNextTapWorks) {
    GameHarness h;
    GameOverEndListener listener;
    h.Frame(2);
    h.TapLeft();
    h.Frame(12);
    MissNextHop(h);
    h.Seconds(3);  // the platforms left behind have sunk and gone back to the pool
    ASSERT_TRUE(h.pm().isGameOver);
    ASSERT_EQ(h.pm().state(), hop::PlayerState::Falling);

    // The test works out the expected platform for itself, as the leftmost of the active ones, so
    // that Continue is checked against a separate answer.
    hop::PlatformLogic* leftmost = nullptr;
    std::vector<hop::PlatformLogic*> active;
    h.gm().gameObject().GetComponentsInChildren(active, false);
    for (auto* p : active)
        if (!leftmost || p->transform().position().x < leftmost->transform().position().x) leftmost = p;
    ASSERT_NE(leftmost, nullptr);
    const Vec3 spikesBefore = h.scene.FindFirstActive<hop::ContinuousMove>()->transform().position();

    h.pm().Continue();
    EXPECT_EQ(h.player(), (leftmost->transform().position() + Vec3{0, 1, 0}));
    EXPECT_EQ(h.pm().state(), hop::PlayerState::Normal);
    EXPECT_FALSE(h.pm().isGameOver);
    EXPECT_TRUE(h.pm().canJump);
    // Half a second is enough for a fall that was still running to move the character visibly.
    h.Frame(30);
    EXPECT_EQ(h.player(), (leftmost->transform().position() + Vec3{0, 1, 0})) << "nothing carries it off";
    auto* spikes = h.scene.FindFirstActive<hop::ContinuousMove>();
    EXPECT_FALSE(spikes->isMoving) << "the spikes wait for the next hop";
    EXPECT_NE(spikes->transform().position().x, spikesBefore.x) << "they went back to the view's left edge";

    const int points = h.gm().GetPoint();
    const Vec3 next = leftmost->transform().position() + Vec3{3, 2, 0};
    // The course decides whether the next slot holds a platform, so both results are accepted
    // below. This has to be asked before the tap, as the hop changes which platforms stand.
    const bool nextIsPlatform = PlatformAt(h, next.x, next.y) != nullptr;
    h.TapLeft();
    h.Frame(12);
    if (nextIsPlatform) {
        EXPECT_EQ(h.gm().GetPoint(), points + 1);
    } else {
        EXPECT_TRUE(h.pm().isGameOver);
    }
    // The good hop, the miss and the hop after Continue.
    EXPECT_EQ(h.Count("PlayerManager.OnPlayerJumpStarted"), 3);
}

TEST(RunTest, ContinueDuringTheFallStaysOnThePlatform) {
    GameHarness h;
    GameOverEndListener listener;
    h.Frame(2);
    MissNextHop(h);
    // The landing check comes in frame 8 and the fall starts 61 frames later, in frame 69. Frame
    // 78 is therefore nine frames into a fall of sixty.
    h.Frame(8 + 60 + 10);  // the fall is under way
    ASSERT_EQ(h.pm().state(), hop::PlayerState::Falling);
    h.pm().Continue();
    const Vec3 placed = h.player();
    // Longer than what was left of the fall, so a fall that Continue failed to stop would have
    // shown itself.
    h.Frame(60);
    EXPECT_EQ(h.player(), placed);
}

TEST(RunTest, ContinueWithNoActivePlatformWarnsAndKeepsThePlace) {
    GameHarness h;
    h.Frame(2);
    // Switching off the whole list leaves Continue no place to put the character.
    for (auto* p : h.gm().obstacleRectanglePrefabList) p->gameObject().SetActive(false);
    const Vec3 before = h.player();
    h.pm().Continue();
    EXPECT_EQ(h.player(), before);
    EXPECT_TRUE(h.Logged(engine::LogLevel::Warning, "Continue: no standing platform at or ahead of the place of "
                                                    "death; the character stays where it is"));
}

TEST(RunTest, ContinuedRunSavesTheLargerTotal) {
    GameHarness h({.prefs = {{"SCORE_BEST", 1}, {"SCORE", 1}}});
    GameOverEndListener listener;
    h.Frame(2);
    h.TapLeft();
    h.Frame(12);
    h.TapLeft();
    h.Frame(12);
    ASSERT_EQ(h.gm().GetPoint(), 2);
    MissNextHop(h);
    // The end of the game over, where the scores are saved, comes a little over one second after
    // the tap.
    h.Seconds(2);
    EXPECT_EQ(h.store_.GetInt("SCORE"), 2);
    EXPECT_EQ(h.store_.GetInt("SCORE_BEST"), 2);
    EXPECT_EQ(h.gm().GestBestScore(), 1) << "the best in memory stays as read at load";
    h.pm().Continue();
    h.Frame(2);
    h.TapLeft();
    h.Frame(12);
    // The tap after Continue may have landed or missed, depending on the course. A miss is forced
    // only after a landing, so the run ends either way.
    if (!h.pm().isGameOver) MissNextHop(h);
    h.Seconds(2);
    // The total is 2 if that tap missed and at least 3 if it landed, hence the lower bound.
    EXPECT_GE(h.store_.GetInt("SCORE"), 2);
    EXPECT_EQ(h.store_.GetInt("SCORE_BEST"), h.store_.GetInt("SCORE"));
}

TEST(RunTest, GameOverEndWithoutListenersSavesNothing) {
    GameHarness h;
    // The game-over screen is what listens; without it nobody hears the end.
    h.scene.FindFirstActive<hop::CanvasManager>()->gameObject().SetActive(false);
    h.Frame(2);
    MissNextHop(h);
    h.Seconds(2);
    // The key itself is looked for, since a run without points would save 0 and that could be
    // mistaken for a default.
    EXPECT_FALSE(h.store_.HasKey("SCORE"));
}

TEST(RunTest, DiamondBalanceIsRepairedAndAnnounced) {
    GameHarness h({.prefs = {{"DIAMOND", -5}}});
    // Counted before the first read of the balance: the read is what repairs it, so the one extra
    // save below belongs to the repair.
    const int saves = h.persistence_.SaveCount();
    EXPECT_EQ(h.gm().diamond(), 0);
    EXPECT_EQ(h.store_.GetInt("DIAMOND", -1), 0);
    EXPECT_EQ(h.persistence_.SaveCount(), saves + 1) << "the repair is flushed";
    ASSERT_NE(h.Last("GameManager.OnSetDiamond"), nullptr);
    EXPECT_EQ(h.Last("GameManager.OnSetDiamond")->args, (std::vector<double>{0}));
}

TEST(RunTest, ALifeSpentOrEarnedIsFlushedOnceAndAnnounced) {
    GameHarness h;
    EXPECT_EQ(h.gm().GetLife(), 3);
    // The second case starts from the result of the first: 3 - 1 = 2, then 2 + 3 = 5.
    for (auto [change, count] : {std::pair{-1, 2}, std::pair{3, 5}}) {
        const int saves = h.persistence_.SaveCount();
        EXPECT_EQ(h.gm().AddLife(change), count);
        EXPECT_EQ(h.persistence_.SaveCount(), saves + 1);
        EXPECT_EQ(h.Last("GameManager.OnSetLife")->args, (std::vector<double>{static_cast<double>(count)}));
        engine::KeyValueStore reread(h.persistence_);  // what a crash now would leave
        EXPECT_EQ(reread.GetInt("LIFE"), count);
    }
}

TEST(RunTest, ANewBestIsFlushedWithTheRunsScoreInOneWrite) {
    GameHarness h({.prefs = {{"SCORE_BEST", 1}}});
    GameOverEndListener listener;
    h.Frame(2);
    h.TapLeft();
    h.Frame(12);
    h.TapLeft();
    h.Frame(12);
    MissNextHop(h);
    h.Frame(30);  // the game over has begun (the rate prompt's count is flushed then)
    ASSERT_EQ(listener.calls, 0);
    // Counted once the save at the start of the game over is done, so the difference below covers
    // the end alone. Two separate saves for the score and the best would give 2.
    const int saves = h.persistence_.SaveCount();
    h.Seconds(1);
    ASSERT_EQ(listener.calls, 1);
    EXPECT_EQ(h.persistence_.SaveCount(), saves + 1);
    engine::KeyValueStore reread(h.persistence_);
    EXPECT_EQ(reread.GetInt("SCORE_BEST"), 2);
    EXPECT_EQ(reread.GetInt("SCORE"), 2);
}

TEST(RunTest, DiamondsAreCollectedWithinHalfAUnit) {
    GameHarness h;
    h.Frame(2);
    hop::PlatformLogic* platform = PlatformAt(h, h.player().x, h.player().y - 1);
    ASSERT_NE(platform, nullptr);
    engine::GameObject& diamond = platform->diamond->gameObject();
    // The limit itself is outside: a diamond at exactly 0.5 stays and one at 0.49 is taken. The
    // untaken case comes first, and the diamond is switched on and placed anew for each.
    for (auto [offset, taken] : {std::pair{0.5f, false}, std::pair{0.49f, true}}) {
        diamond.SetActive(true);
        diamond.transform().SetPosition(h.player() + Vec3{offset, 0, 0});
        const int before = h.gm().diamond();
        h.Frame(2);
        EXPECT_EQ(diamond.activeSelf(), !taken) << offset;
        EXPECT_EQ(h.gm().diamond(), before + (taken ? 1 : 0)) << offset;
    }
}

// Every counter stops at the limits of int: no overflow (a sanitizer report), and no wrap to a
// negative balance that the repair would then turn into 0.
TEST(RunTest, CountersSaturateAtTheirLimits) {
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    GameHarness h({.prefs = {{"DIAMOND", kMax}, {"LIFE", kMax}}});
    h.Frame(2);
    hop::PlatformLogic* platform = PlatformAt(h, h.player().x, h.player().y - 1);
    ASSERT_NE(platform, nullptr);
    engine::GameObject& diamond = platform->diamond->gameObject();
    diamond.SetActive(true);
    diamond.transform().SetPosition(h.player());
    h.Frame(2);
    EXPECT_FALSE(diamond.activeSelf()) << "picked up";
    EXPECT_EQ(h.gm().diamond(), kMax);
    // Read through a new store over the same saved data, so the value comes from what was written
    // and not from the running game's memory.
    EXPECT_EQ(engine::KeyValueStore(h.persistence_).GetInt("DIAMOND"), kMax) << "and stored so";
    EXPECT_EQ(h.gm().AddDiamond(300), kMax) << "a reward";
    // Reaching the limit must not fix the balance there; the next change counts from the largest
    // int.
    EXPECT_EQ(h.gm().AddDiamond(-100), kMax - 100) << "spending still works";

    EXPECT_EQ(h.gm().AddLife(1), kMax);
    EXPECT_EQ(h.store_.GetInt("LIFE"), kMax);
    hop::Item lives(hop::ItemType::LIFE, 3);
    // The count is set directly, as the lower limit is out of reach through ordinary play. One
    // less would overflow, so it has to stay.
    lives.count = kMin;
    EXPECT_EQ(lives.AddToCount(-1), kMin);

    // One below the limit, so adding 2 would pass it by one and must stop at it. The next call
    // then adds to a counter already at its limit.
    h.gm().SCORE.SetPoint(kMax - 1);
    EXPECT_EQ(h.gm().AddPoint(2), kMax);
    EXPECT_EQ(h.gm().AddPoint(1), kMax);
    EXPECT_EQ(h.Last("GameManager.OnSetPoint")->args, (std::vector<double>{kMax}));
}

TEST(RunTest, ThePlatformLeftBehindSinksAndLaysTheNextSlot) {
    GameHarness h;
    h.Frame(2);
    // Kept from before the hop: the platform moves afterwards and could no longer be found by its
    // place.
    hop::PlatformLogic* start = PlatformAt(h, h.player().x, h.player().y - 1);
    ASSERT_NE(start, nullptr);
    const int spawned = h.gm().countSpawn;
    const float y = start->transform().position().y;
    const float size = engine::Camera::main(h.scene)->orthographicSize;
    h.TapLeft();
    h.Frame(60);
    // After one second it is partly down: more than half of the camera's half-height below where
    // it stood.
    EXPECT_LT(start->transform().position().y, y - size * 0.5f);
    h.Frame(60);
    // Sunk after two seconds: back in the pool, or already handed out again as the new top slot.
    EXPECT_TRUE(!start->gameObject().activeSelf() || start->transform().position().y > y + 50)
        << start->transform().position().y;
    // Leaving a platform is what lays a new slot, so a single hop must raise the count.
    EXPECT_GT(h.gm().countSpawn, spawned);
    EXPECT_GE(h.gm().GetCount(), 50);
}
