// The scope every run of the game lives in: it starts the engine afresh and, when it ends, puts
// back what the host had installed and leaves nothing of the run behind.
#include <gtest/gtest.h>

#include <string>

#include "engine/anim/Tween.h"
#include "engine/anim/TweenShortcuts.h"
#include "engine/base/Application.h"
#include "engine/base/Event.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/state/EngineState.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStorePersistence.h"

using namespace engine;

namespace {
// Both do nothing and differ in address, which is how the test tells whose hook GetEventRaiseHook
// returns after the scope has ended.
void HostHook(const char*, const EventArg*, int) {}
void RunHook(const char*, const EventArg*, int) {}
}  // namespace

TEST(EngineStateScopeTest, StartsAfreshAndPutsTheHostsStateBack) {
    MemoryStorePersistence hostFile, runFile;
    KeyValueStore hostStore(hostFile), runStore(runFile);
    std::string hostLog;
    KeyValueStore* before = KeyValueStore::SetMain(&hostStore);
    LogSink beforeSink = Log::SetSink([&](LogLevel, std::string_view t) { hostLog += t; });
    UrlOpener beforeOpener = Application::SetUrlOpener([](std::string_view) { return true; });
    SetEventRaiseHook(&HostHook);
    // The host's clock and scale are moved away from the fresh values (frame 0, scale 1), so both
    // the reset on entry and the return to 0.25 on exit can be observed.
    Time::Main().Advance(0.5);
    Time::Main().timeScale = 0.25f;
    Screen::SetSize(300, 400);

    // Seed 9 is drawn from once before the scope opens. The scope is given the same seed, so its
    // first draw must equal this one; without reseeding it would yield the second number of the
    // sequence.
    Random::InitState(9);
    const uint32_t firstOfSeed9 = Random::NextU32();
    float value = 0;
    {
        EngineStateScope scope(9, 640, 480);
        EXPECT_EQ(Time::Main().frameCount(), 0u);
        EXPECT_EQ(Time::Main().timeScale, 1.0f);
        EXPECT_EQ(Screen::width(), 640);
        EXPECT_EQ(Random::NextU32(), firstOfSeed9);
        Log::Info("host sink still in place; ");
        KeyValueStore::SetMain(&runStore);
        Log::SetSink([](LogLevel, std::string_view) {});
        Application::SetUrlOpener(nullptr);
        SetEventRaiseHook(&RunHook);
        Time::Main().SetWallClock([] { return LocalDateTime{2000, 1, 1, 0, 0, 0}; });
        Time::Main().timeScale = 3;
        // The tween lasts ten seconds and no frame is run, so it is still unfinished when the
        // scope ends. Its callback holds a reference to a local of this test, so it must not
        // outlive the run.
        DOVirtualFloat(0, 1, 10, [&](float v) { value = v; });
        Application::Quit();
    }
    EXPECT_EQ(KeyValueStore::Main(), &hostStore);
    EXPECT_EQ(GetEventRaiseHook(), &HostHook);
    EXPECT_EQ(Time::Main().timeScale, 0.25f);
    EXPECT_NE(Time::Main().Now().year, 2000) << "the run's wall clock is gone";
    EXPECT_EQ(Screen::width(), 300);
    EXPECT_FALSE(Application::quitRequested());
    EXPECT_TRUE(Application::OpenURL("https://example.org")) << "the host's opener is back";
    EXPECT_EQ(TweenManager::Main().ActiveCount(), 0) << "no tween of the run survives it";
    Log::Info("and back");
    EXPECT_EQ(hostLog, "host sink still in place; and back");

    // The sink writes to hostLog and the main store is hostStore, both locals of this test, so the
    // earlier settings go back before these are destroyed.
    SetEventRaiseHook(nullptr);
    Application::SetUrlOpener(beforeOpener);
    Log::SetSink(beforeSink);
    KeyValueStore::SetMain(before);
    ResetEngineState(1);
}
