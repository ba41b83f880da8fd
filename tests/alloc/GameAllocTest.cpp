// Steady play of the real game scene allocates nothing: hops, platforms sinking and coming back
// from the pool, diamond pickups (each flushes the store) and stored background colours, over the
// in-memory store and over the file store.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <climits>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/session/GameSession.h"
#include "engine/anim/Tween.h"
#include "engine/base/Application.h"
#include "engine/base/FixedStepClock.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/loop/GameLoop.h"
#include "engine/physics/Physics2D.h"
#include "engine/scene/Scene.h"
#include "engine/store/FileStorePersistence.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStorePersistence.h"
#include "engine/ui/UIEventSystem.h"
#include "game/player/PlayerManager.h"
#include "game/run/GameManager.h"
#include "game/run/PlatformLogic.h"
#include "game/scene/MainScene.h"
#include "game/ui/CountingText.h"
#include "game/ui/HudFeedback.h"
#include "game/ui/RateUsManager.h"
#include "game/world/ColorManager.h"
#include "testing/CountingAllocator.h"
#include "testing/PlayingBot.h"

using namespace engine;
using engine::test::AllocationScope;
using Bot = hop::test::PlayingBot;

namespace {

namespace fs = std::filesystem;

constexpr double kFrame = 1.0 / 60.0;
constexpr int kMeasuredFrames = 20 * 60;
constexpr int kMaxWarmUpFrames = 15 * 60;


// Counts the store's writes without keeping any text (so it allocates nothing itself).
struct WriteCounter : StoreObserver {
    int colours = 0;
    int flushes = 0;
    int failedFlushes = 0;
    void OnStoreWrite(std::string_view op, std::string_view key, const StoreValue*) override {
        if (op == "set_text" && key == "BACKGROUND_COLOR") ++colours;
        if (op == "flush") ++flushes;
        if (op == "flush_failed") ++failedFlushes;
    }
};

// A fresh directory under the test's temporary directory, removed with its contents.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = ::testing::TempDir() + "hs-alloc-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

enum class Backing { Memory, File };

class AllocTestBase {
protected:
    static void CheckCounter() {
        // A counter that missed allocations would make every zero below pass.
        AllocationScope probe;
        test::AllocateOnceForTest();
        ASSERT_GE(probe.count(), 1) << "the counting operator new is not in use";
    }

    // Memory or a file store in a scratch directory.
    StorePersistence& MakePersistence(Backing backing) {
        if (backing == Backing::Memory) {
            memory_ = std::make_unique<MemoryStorePersistence>();
            return *memory_;
        }
        dir_ = std::make_unique<ScratchDir>();
        files_ = std::make_unique<FileStorePersistence>(dir_->path());
        return *files_;
    }

    // What the persistence holds now, decoded.
    KeyValueStore::Entries Stored() {
        std::string bytes;
        if (memory_ && memory_->Bytes()) bytes = *memory_->Bytes();
        if (files_) {
            LoadResult r = files_->Load({});
            bytes = r.bytes;
        }
        KeyValueStore::Entries entries;
        EXPECT_EQ(KeyValueStore::Decode(bytes, entries), "") << bytes;
        return entries;
    }

    std::unique_ptr<MemoryStorePersistence> memory_;
    std::unique_ptr<ScratchDir> dir_;
    std::unique_ptr<FileStorePersistence> files_;
};

class GameAllocTest : public AllocTestBase, public ::testing::TestWithParam<Backing> {
protected:
    void SetUp() override {
        if (!test::AllocationCountingAvailable())
            GTEST_SKIP() << "allocation counting needs the plain build: AddressSanitizer owns operator new";
        CheckCounter();
        previousSink_ = Log::SetSink([this](LogLevel level, std::string_view) {
            if (level != LogLevel::Info) ++problemsLogged_;
        });
    }
    void TearDown() override {
        if (!test::AllocationCountingAvailable()) return;
        Log::SetSink(previousSink_);
    }

    LogSink previousSink_;
    int problemsLogged_ = 0;
};

TEST_P(GameAllocTest, SteadyPlayAllocatesNothing) {
    engine::FixedStepClock clock(kFrame);
    hop::app::SessionParts parts;
    parts.clock = &clock;
    parts.store = &MakePersistence(GetParam());
    hop::app::SessionSetup setup;
    setup.seed = 42;
    // A returning player: every key the run writes exists already, so no write makes a new entry.
    setup.prefs = {{"SCORE", 0}, {"SCORE_BEST", 0}, {"LIFE", 50}, {"NUMOFLEVELPLAYED", 0}};
    WriteCounter writes;
    setup.beforeLoad = [&writes](hop::app::GameSession& session) { session.store().SetObserver(&writes); };

    long long allocations = -1;
    int pointsBefore = 0, pointsAfter = 0, diamondsBefore = 0, diamondsAfter = 0, spawnedBefore = 0,
        spawnedAfter = 0, coloursBefore = 0, flushesBefore = 0, continuesBefore = 0, problemsBefore = 0;
    {
        hop::app::GameSession session(parts, std::move(setup));
        Scene& scene = session.scene();
        Bot player(scene);
        session.SetTouches(&player);
        auto* colours = scene.FindFirstActive<hop::ColorManager>();
        ASSERT_NE(colours, nullptr);
        colours->timeChangeColor = 0.5f;  // a blend ends every 3.5 s
        auto* gm = scene.FindFirstActive<hop::GameManager>();
        ASSERT_NE(gm, nullptr);

        // Warm up until every pool has been used and each stored key has had its first write
        // (a first write makes the key's map node): a colour and a diamond.
        int frame = 0;
        for (; frame < kMaxWarmUpFrames; ++frame) {
            session.Step();
            if (frame >= 120 && writes.colours >= 1 && gm->diamond() >= 1) break;
        }
        ASSERT_LT(frame, kMaxWarmUpFrames) << "no colour stored or no diamond picked up while warming up";

        pointsBefore = gm->GetPoint();
        diamondsBefore = gm->diamond();
        spawnedBefore = gm->countSpawn;
        coloursBefore = writes.colours;
        flushesBefore = writes.flushes;
        continuesBefore = player.continues;
        problemsBefore = problemsLogged_;
        {
            AllocationScope scope;
            for (int i = 0; i < kMeasuredFrames; ++i) session.Step();
            allocations = scope.count();
        }
        pointsAfter = gm->GetPoint();
        diamondsAfter = gm->diamond();
        spawnedAfter = gm->countSpawn;

        EXPECT_EQ(allocations, 0);
        // The measured run was real play, not a character standing still or lying dead.
        EXPECT_GE(pointsAfter - pointsBefore, 100) << "taps " << player.taps;
        EXPECT_GE(diamondsAfter - diamondsBefore, 3) << "forced " << player.forcedDiamonds;
        EXPECT_GE(writes.colours - coloursBefore, 4) << "a blend ends every 3.5 s";
        EXPECT_GE(spawnedAfter - spawnedBefore, 50) << "platforms sank and came back from the pool";
        EXPECT_GE(writes.flushes - flushesBefore, diamondsAfter - diamondsBefore) << "one flush per pickup";
        EXPECT_EQ(writes.failedFlushes, 0);
        EXPECT_EQ(player.continues, continuesBefore) << "the character died while measured";
        EXPECT_EQ(problemsLogged_, problemsBefore) << "warnings or errors logged while measured";

        // Then the first game over of the run, up to the fall: its routines take their frames
        // from the pool stocked at load.
        auto* pm = scene.FindFirstActive<hop::PlayerManager>();
        ASSERT_NE(pm, nullptr);
        player.continueAfterGameOver = false;
        player.missNextHop = true;
        long long gameOverAllocations = -1;
        {
            AllocationScope scope;
            for (int i = 0; i < 5 * 60; ++i) {
                session.Step();
                if (pm->isGameOver && scene.routines().RunningCount(pm) == 0) break;
            }
            gameOverAllocations = scope.count();
        }
        ASSERT_TRUE(pm->isGameOver) << "the character did not fall";
        EXPECT_EQ(gameOverAllocations, 0);

        // Paid with a life, the run goes on.
        const int lives = gm->GetLife();
        player.continueAfterGameOver = true;
        for (int i = 0; i < 60 && player.continues == continuesBefore; ++i) session.Step();
        EXPECT_EQ(player.continues, continuesBefore + 1);
        EXPECT_FALSE(pm->isGameOver);
        EXPECT_EQ(gm->GetLife(), lives - 1);

        // Each pickup reached the persistence at once (before the flush at quit): the stored
        // balance is the one in memory.
        const KeyValueStore::Entries stored = Stored();
        auto it = stored.find("DIAMOND");
        ASSERT_NE(it, stored.end());
        EXPECT_EQ(std::get<int>(it->second), gm->diamond());
        EXPECT_NE(stored.find("BACKGROUND_COLOR"), stored.end());
        session.Quit();
    }
}

// A player past the rate prompt's threshold sees it at every game over; once the bot has gone
// through one (prompt fully shown, its buttons listening, then a continue), the next game over,
// prompt and continue allocate nothing.
TEST_P(GameAllocTest, GameOverWithRatePromptAllocatesNothing) {
    engine::FixedStepClock clock(kFrame);
    hop::app::SessionParts parts;
    parts.clock = &clock;
    parts.store = &MakePersistence(GetParam());
    hop::app::SessionSetup setup;
    setup.seed = 42;
    setup.prefs = {{"SCORE", 0}, {"SCORE_BEST", 0}, {"LIFE", 50}, {"NUMOFLEVELPLAYED", 30}};
    hop::app::GameSession session(parts, std::move(setup));
    Scene& scene = session.scene();
    Bot player(scene);
    session.SetTouches(&player);
    auto* pm = scene.FindFirstActive<hop::PlayerManager>();
    auto* rate = scene.FindFirstActive<hop::RateUsManager>();
    ASSERT_NE(pm, nullptr);
    ASSERT_NE(rate, nullptr);
    ASSERT_TRUE(rate->btnLater && rate->popupCanvasGroup);
    for (int i = 0; i < 3 * 60; ++i) session.Step();

    // Falls, waits until the prompt has faded in and listens, then pays a life and plays on.
    const auto dieAndContinue = [&] {
        const int continues = player.continues;
        player.continueAfterGameOver = false;
        player.missNextHop = true;
        const auto shown = [&] { return pm->isGameOver && rate->popupCanvasGroup->alpha >= 1.0f; };
        for (int i = 0; i < 10 * 60 && !shown(); ++i) session.Step();
        ASSERT_TRUE(pm->isGameOver) << "the character did not fall";
        ASSERT_EQ(rate->btnLater->onClick.listenerCount(), 1) << "the rate prompt did not come up";
        player.continueAfterGameOver = true;
        for (int i = 0; i < 60 && player.continues == continues; ++i) session.Step();
        ASSERT_EQ(player.continues, continues + 1);
        for (int i = 0; i < 60; ++i) session.Step();
    };
    dieAndContinue();
    long long allocations = -1;
    {
        AllocationScope scope;
        dieAndContinue();
        allocations = scope.count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_FALSE(pm->isGameOver);
    session.Quit();
}

// A continue paid with diamonds counts the balance down on the HUD's counter; once one has been
// paid, the next game over, its continue and the count allocate nothing.
TEST_P(GameAllocTest, AContinuePaidWithDiamondsCountsDownWithoutAllocating) {
    engine::FixedStepClock clock(kFrame);
    hop::app::SessionParts parts;
    parts.clock = &clock;
    parts.store = &MakePersistence(GetParam());
    hop::app::SessionSetup setup;
    setup.seed = 42;
    setup.prefs = {{"SCORE", 0}, {"SCORE_BEST", 0}, {"LIFE", 0}, {"DIAMOND", 100000}, {"NUMOFLEVELPLAYED", 0}};
    hop::app::GameSession session(parts, std::move(setup));
    Scene& scene = session.scene();
    Bot player(scene);
    player.payForContinues = true;
    session.SetTouches(&player);
    auto* pm = scene.FindFirstActive<hop::PlayerManager>();
    auto* gm = scene.FindFirstActive<hop::GameManager>();
    GameObject* text = scene.FindObject("DiamondText");
    ASSERT_TRUE(pm && gm && text);
    auto* counter = text->GetComponent<hop::CountingText>();
    ASSERT_NE(counter, nullptr);
    for (int i = 0; i < 3 * 60; ++i) session.Step();

    int countingFrames = 0;
    const auto dieAndContinue = [&] {
        const int continues = player.continues;
        player.continueAfterGameOver = false;
        player.missNextHop = true;
        for (int i = 0; i < 10 * 60 && !pm->isGameOver; ++i) session.Step();
        ASSERT_TRUE(pm->isGameOver) << "the character did not fall";
        player.continueAfterGameOver = true;
        for (int i = 0; i < 5 * 60 && player.continues == continues; ++i) session.Step();
        ASSERT_EQ(player.continues, continues + 1);
        for (int i = 0; i < 90; ++i) {
            session.Step();
            countingFrames += counter->counting();
        }
    };
    dieAndContinue();
    const int diamonds = gm->diamond();
    countingFrames = 0;
    long long allocations = -1;
    {
        AllocationScope scope;
        dieAndContinue();
        allocations = scope.count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_FALSE(pm->isGameOver);
    EXPECT_LT(gm->diamond(), diamonds) << "paid with diamonds (pickups since add a few)";
    EXPECT_GT(countingFrames, 20) << "the counter counted down";
    // Down to the balance, less the pickups still flying to it.
    EXPECT_LE(counter->shown(), gm->diamond());
    EXPECT_GE(counter->shown(), gm->diamond() - static_cast<int>(hop::HudFeedback::kFlyingDiamonds));
    session.Quit();
}

INSTANTIATE_TEST_SUITE_P(Stores, GameAllocTest, ::testing::Values(Backing::Memory, Backing::File),
                         [](const ::testing::TestParamInfo<Backing>& info) {
                             return info.param == Backing::Memory ? "Memory" : "File";
                         });

// The store on its own: rewriting keys that exist and flushing allocates nothing once the first
// flush has sized the document, and the document keeps its exact bytes (the layout the JSON
// library writes, which files already on devices have) whatever the texts hold.
class StoreAllocTest : public AllocTestBase, public ::testing::TestWithParam<Backing> {
protected:
    void SetUp() override {
        if (!test::AllocationCountingAvailable())
            GTEST_SKIP() << "allocation counting needs the plain build: AddressSanitizer owns operator new";
        CheckCounter();
    }
};

// What the document was before it was written by hand.
std::string LibraryDocument(const KeyValueStore::Entries& entries) {
    using Json = nlohmann::json;
    Json ints = Json::object(), texts = Json::object();
    for (const auto& [key, value] : entries) {
        if (const int* i = std::get_if<int>(&value)) ints[key] = *i;
        else texts[key] = std::get<std::string>(value);
    }
    Json doc = {{"version", 1}, {"ints", ints}, {"texts", texts}};
    return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

TEST_P(StoreAllocTest, RewritesAndFlushesAllocateNothingAndKeepTheFormat) {
    StorePersistence& persistence = MakePersistence(GetParam());
    KeyValueStore store(persistence);
    const std::string nul("a\0b", 3);
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"BACKGROUND_COLOR", "AAAAgD8AAIA/AACAPwAAgD8="},
        {"quote\"and\\slash", "say \"hi\" \\ / done"},
        {"controls", "\b\f\n\r\t\x01\x1f\x7f" + nul},
        {"", "empty key"},
        {"caf\xC3\xA9 \xE2\x82\xAC", "\xF0\x9F\x98\x80 emoji"},
    };
    for (auto& [k, v] : texts) store.SetString(k, v);
    store.SetInt("DIAMOND", 7);
    store.SetInt("MIN", INT_MIN);
    store.SetInt("MAX", INT_MAX);
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(KeyValueStore::Encode(store.All()), LibraryDocument(store.All()));

    long long allocations = -1;
    {
        AllocationScope scope;
        for (int i = 0; i < 50; ++i) {
            store.SetInt("DIAMOND", 8 + i);
            // Same length or shorter than what the key held: fits the old text.
            store.SetString("BACKGROUND_COLOR", i % 2 ? "AAAAAAAAAAAAAAAAAAAAAAAA" : "AAAAgD8AAIA/AACAPw==");
            store.SetString("controls", texts[2].second);
            if (!store.Flush()) break;
        }
        allocations = scope.count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(store.GetInt("DIAMOND"), 57);

    const KeyValueStore::Entries stored = Stored();
    EXPECT_EQ(stored, store.All()) << "the stored document decodes to what is in memory";
    EXPECT_EQ(KeyValueStore::Encode(stored), LibraryDocument(stored));
    EXPECT_EQ(KeyValueStore::Encode({}), LibraryDocument({}));
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreAllocTest, ::testing::Values(Backing::Memory, Backing::File),
                         [](const ::testing::TestParamInfo<Backing>& info) {
                             return info.param == Backing::Memory ? "Memory" : "File";
                         });

}  // namespace
