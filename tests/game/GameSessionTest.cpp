// The session every host runs the game in: what it installs while it lives, what it puts back
// when it ends, and the order it keeps with the backend's audio device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/session/GameSession.h"
#include "app/session/RunTrace.h"
#include "engine/audio/AudioDevice.h"
#include "engine/base/Event.h"
#include "engine/base/FixedStepClock.h"
#include "engine/scene/Scene.h"
#include "engine/services/AdService.h"
#include "engine/services/GamesService.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStorePersistence.h"

using hop::app::GameSession;
using hop::app::SessionParts;
using hop::app::SessionSetup;

namespace {

// Does nothing: only its address matters, as a marker that the host's hook is back after the
// session.
void HostHook(const char*, const engine::EventArg*, int) {}

// Counts how it is used; `locked` while the game holds it.
struct FakeAudio final : engine::AudioDevice {
    bool Open(engine::AudioMixer&, int, int) override { return open = true; }
    void Close() override {
        open = false;
        ++closes;
    }
    void Lock() override { locked = true; }
    void Unlock() override { locked = false; }
    bool open = false, locked = false;
    int closes = 0;
};

// Writes down, in its Update and at the scene's end, whether the audio lock was held.
class LockProbe : public engine::Component {
    HS_COMPONENT(LockProbe)
public:
    // Static because the scene creates the probe without arguments, and because `seen` has to
    // outlive it to be read after the session is gone. A test sets `audio` and clears `seen`
    // before it builds the session.
    static inline FakeAudio* audio = nullptr;
    static inline std::vector<std::string> seen;
    void Update() override { seen.push_back(audio->locked ? "update locked" : "update unlocked"); }
    void OnDestroy() override { seen.push_back(audio->open ? "destroyed, device open" : "destroyed, device closed"); }
};

}  // namespace

// Plays the host first, with its own store, log sink, event hook and no URL opener, then runs a
// session in an inner scope. What the session installed is checked inside that scope, and what it
// put back is checked after its destructor.
TEST(GameSessionTest, InstallsItsOwnPiecesAndPutsTheHostsBackWhenItEnds) {
    engine::MemoryStorePersistence hostFile, file;
    engine::KeyValueStore hostStore(hostFile);
    // The setters for the store, sink and opener return the previous value, kept here for the
    // clean-up at the end.
    engine::KeyValueStore* before = engine::KeyValueStore::SetMain(&hostStore);
    std::vector<std::string> hostLog, opened;
    auto beforeSink = engine::Log::SetSink([&](engine::LogLevel, std::string_view t) { hostLog.emplace_back(t); });
    auto beforeOpener = engine::Application::SetUrlOpener(nullptr);
    engine::SetEventRaiseHook(&HostHook);

    engine::FixedStepClock clock;
    SessionParts parts;
    parts.clock = &clock;
    parts.store = &file;
    parts.openUrl = [&opened](std::string_view url) {
        opened.emplace_back(url);
        return true;
    };
    SessionSetup setup;
    setup.ads = engine::LocalAdSettings{};
    setup.games = engine::LocalGamesSettings{};
    setup.prefs = {{"DIAMOND", 7}};
    // Declared outside the session's scope because the setup holds a pointer to it and its lines
    // are read once the session has ended.
    hop::app::Trace trace(nullptr, true);
    setup.trace = &trace;
    {
        GameSession session(parts, std::move(setup));
        EXPECT_EQ(engine::KeyValueStore::Main(), &session.store());
        EXPECT_EQ(engine::AdService::Main(), session.ads());
        EXPECT_EQ(engine::GamesService::Main(), session.games());
        EXPECT_EQ(session.store().GetInt("DIAMOND", 0), 7);
        for (int i = 0; i < 30; ++i) EXPECT_TRUE(session.Step());
        // Passes through the opener the session installed to parts.openUrl, whose true comes back
        // as the result; the same call also leaves one "url" line in the trace.
        EXPECT_TRUE(engine::Application::OpenURL("https://example.org/a"));
        engine::Log::Info("into the trace");
        session.Quit();
        EXPECT_FALSE(session.Step()) << "a session that has quit runs no more frames";
    }
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/a"});
    int urlLines = 0, logLines = 0, eventLines = 0;
    for (const auto& line : trace.lines()) {
        // Each comparison yields 0 or 1, so the sums count the matching lines.
        urlLines += line["kind"] == "url";
        logLines += line["kind"] == "log" && line["text"] == "into the trace";
        eventLines += line["kind"] == "event";
    }
    EXPECT_EQ(urlLines, 1);
    EXPECT_EQ(logLines, 1);
    // How many events 30 frames raise is up to the game, so the check asks only for more than
    // none.
    EXPECT_GT(eventLines, 0);
    // GoogleTest evaluates the streamed message only on failure, so front() is never called on an
    // empty vector.
    EXPECT_TRUE(hostLog.empty()) << "the run's lines went to its trace only: " << hostLog.front();

    EXPECT_EQ(engine::KeyValueStore::Main(), &hostStore);
    EXPECT_EQ(engine::AdService::Main(), nullptr);
    EXPECT_EQ(engine::GamesService::Main(), nullptr);
    EXPECT_EQ(engine::GetEventRaiseHook(), &HostHook);
    EXPECT_FALSE(engine::Application::OpenURL("https://example.org/b")) << "the host had no opener";
    EXPECT_EQ(opened.size(), 1u);
    engine::Log::Info("the host's again");
    EXPECT_EQ(hostLog.back(), "the host's again");

    // These settings are process-wide. Left in place, the store pointer and the sink, which
    // captures hostLog by reference, would refer to dead locals in whatever test runs next.
    engine::SetEventRaiseHook(nullptr);
    engine::Application::SetUrlOpener(beforeOpener);
    engine::Log::SetSink(beforeSink);
    engine::KeyValueStore::SetMain(before);
}

TEST(GameSessionTest, HoldsTheAudioLockAroundFramesAndClosesTheDeviceBeforeTheSceneGoes) {
    FakeAudio audio;
    LockProbe::audio = &audio;
    LockProbe::seen.clear();
    engine::FixedStepClock clock;
    SessionParts parts;
    parts.clock = &clock;
    parts.audio = &audio;
    SessionSetup setup;
    // The probe is the only object this builder makes, so `seen` holds one entry for each stepped
    // frame and one for the scene's end.
    setup.build = [](engine::Scene& s) { s.CreateObject("probe").AddComponent<LockProbe>(); };
    {
        GameSession session(parts, std::move(setup));
        session.Step();  // before the device is open: nothing to lock
        ASSERT_TRUE(session.StartAudio(44100, 2));
        session.Step();
        EXPECT_FALSE(audio.locked);
    }
    // Nothing here closes the device by hand, so the one close comes from the session ending.
    EXPECT_EQ(audio.closes, 1);
    // The order carries the result: the first Step runs before StartAudio and takes no lock, the
    // second holds it during Update, and the device is already closed when the probe is destroyed.
    EXPECT_EQ(LockProbe::seen,
              (std::vector<std::string>{"update unlocked", "update locked", "destroyed, device closed"}));
}
