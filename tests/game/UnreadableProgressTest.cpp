// Progress that cannot be read at start-up (an I/O error, no access) is not lost: the game plays on
// defaults, says so on screen for the whole session, and saves nothing over the stored file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/session/GameSession.h"
#include "engine/base/FixedStepClock.h"
#include "engine/scene/Scene.h"
#include "engine/store/FileCalls.h"
#include "engine/store/FileStorePersistence.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/StoreWriter.h"
#include "engine/ui/UIText.h"

namespace {

// Binary mode keeps the bytes exactly as they are on disk. A file that cannot be opened reads as
// an empty string, so a missing prefs.json fails the comparison with the stored text too.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every open of prefs.json fails as a disk error would.
int FailPrefsOpen(engine::filecalls::Op op, const char* path, void*) {
    // A null path becomes an empty view, because a string_view must not be built from a null
    // pointer.
    const std::string_view p = path ? path : "";
    // The length test comes first because size() - 10 would wrap around on a shorter path and make
    // substr throw. Only the last ten characters count: "dir/prefs.json" gives EIO, while
    // "dir/prefs.json.bak" gives 0.
    return op == engine::filecalls::Op::Open && p.size() >= 10 && p.substr(p.size() - 10) == "prefs.json" ? EIO : 0;
}

const engine::UIText* Notice(engine::Scene& scene) {
    engine::GameObject* o = scene.FindObject("ProgressNoticeText");
    return o ? o->GetComponent<engine::UIText>() : nullptr;
}

TEST(UnreadableProgressTest, TheGamePlaysOnDefaultsSaysSoAndNeverSavesOverIt) {
    std::string pattern = ::testing::TempDir() + "hs-unreadable-XXXXXX";
    // mkdtemp replaces the X's inside the string's own buffer, so the path can be copied to `dir`
    // only afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    const std::string stored = R"({"version":1,"ints":{"DIAMOND":900,"SCORE_BEST":77}})";
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // store looks for it.
    std::ofstream(dir / "prefs.json") << stored;

    // Set before the store and the session are built, so that their start-up read already meets
    // the error.
    engine::filecalls::SetHook(&FailPrefsOpen, nullptr);
    {
        engine::FileStorePersistence files(dir);
        engine::FixedStepClock clock(1.0 / 60);
        hop::app::SessionParts parts;
        parts.clock = &clock;
        parts.store = &files;
        hop::app::SessionSetup setup;
        setup.log = [](engine::LogLevel, std::string_view) {};
        hop::app::GameSession session(parts, std::move(setup));
        EXPECT_EQ(session.store().GetInt("DIAMOND"), 0) << "defaults";
        const engine::UIText* notice = Notice(session.scene());
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->text, hop::app::kProgressNotice);
        EXPECT_TRUE(notice->gameObject().activeInHierarchy());
        // Changes a value so that the flush has something to save.
        session.store().SetInt("DIAMOND", 1);
        EXPECT_FALSE(session.store().Flush());
        session.scene().RequestReload();
        // The reload is only requested above; these frames let it happen. The notice is then
        // looked up again, since the old pointer may belong to the scene that was replaced.
        for (int i = 0; i < 3; ++i) session.Step();
        EXPECT_NE(Notice(session.scene()), nullptr) << "still shown after a restart";
        session.Quit();
    }
    // Cleared after the block has destroyed the session, so a save made while quitting would still
    // have met the error.
    engine::filecalls::SetHook(nullptr, nullptr);
    EXPECT_EQ(ReadAll(dir / "prefs.json"), stored);
    EXPECT_FALSE(std::filesystem::exists(dir / "prefs.json.bak"));

    // Readable again: the progress is all there, and no notice.
    engine::FileStorePersistence files(dir);
    engine::FixedStepClock clock(1.0 / 60);
    hop::app::SessionParts parts;
    parts.clock = &clock;
    parts.store = &files;
    hop::app::GameSession session(parts, {});
    EXPECT_EQ(session.store().GetInt("DIAMOND"), 900);
    EXPECT_EQ(Notice(session.scene()), nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

// Every save fails as on a full disk while `*failing` is set.
int FailSavesWhileSet(engine::filecalls::Op op, const char* path, void* failing) {
    const std::string_view p = path ? path : "";
    // The flag is read on every call, so the test can switch failure on and off without setting
    // the hook again. It is atomic because the writer thread may make the call. Only writes to the
    // temporary file fail: opening it returns 0 even while the flag is set.
    return *static_cast<std::atomic<bool>*>(failing) && op == engine::filecalls::Op::Write &&
                   p.find("prefs.json.tmp") != std::string_view::npos
               ? ENOSPC
               : 0;
}

// Progress that cannot be saved is shown on screen for as long as it cannot, directly or behind
// the desktop's writer thread.
TEST(UnreadableProgressTest, WhileProgressCannotBeSavedTheScreenSaysSoUntilASaveSucceeds) {
    for (const bool writer : {false, true}) {
        SCOPED_TRACE(writer ? "writer thread" : "direct saves");
        std::string pattern = ::testing::TempDir() + "hs-unsaved-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // Declared outside the block below, so it outlives the writer that may still reach it
        // through the hook.
        std::atomic<bool> failing{false};
        engine::filecalls::SetHook(&FailSavesWhileSet, &failing);
        {
            engine::FileStorePersistence files(pattern);
            // Stands between the session and the files. Declaration order matters: the session is
            // destroyed first, then this writer, then the files it writes to.
            engine::StoreWriter thread(files, writer ? engine::StoreWriter::Mode::Thread : engine::StoreWriter::Mode::Synchronous);
            engine::FixedStepClock clock(1.0 / 60);
            hop::app::SessionParts parts;
            parts.clock = &clock;
            parts.store = &thread;
            hop::app::SessionSetup setup;
            setup.log = [](engine::LogLevel, std::string_view) {};
            hop::app::GameSession session(parts, std::move(setup));
            auto shown = [&session] {
                const engine::UIText* notice = Notice(session.scene());
                // The text is compared as well, because the notice for unreadable progress uses
                // the same object.
                return notice && notice->gameObject().activeInHierarchy() && notice->text == hop::app::kUnsavedNotice;
            };
            session.Step();
            EXPECT_FALSE(shown()) << "saves work";
            failing = true;
            session.store().SetInt("DIAMOND", 2);
            session.store().Flush();
            // With the thread, a save may still be under way when Flush returns. Waiting settles
            // its outcome before the next step brings the screen up to date.
            thread.Wait();
            session.Step();
            EXPECT_TRUE(shown());
            session.scene().RequestReload();
            for (int i = 0; i < 3; ++i) session.Step();
            EXPECT_TRUE(shown()) << "through a restart";
            failing = false;
            // Nothing is set again here, so this flush has to save the 2 left over from the failed
            // attempt.
            session.store().Flush();
            thread.Wait();
            session.Step();
            EXPECT_FALSE(shown()) << "saved again";
            session.Quit();
        }
        engine::filecalls::SetHook(nullptr, nullptr);
        engine::FileStorePersistence files(pattern);
        // Reads through a new store straight from the files, so the 2 must have reached the disk
        // and not just the session's memory.
        EXPECT_EQ(engine::KeyValueStore(files).GetInt("DIAMOND"), 2) << "nothing was lost meanwhile";
        std::error_code ignored;
        std::filesystem::remove_all(pattern, ignored);
    }
}

}  // namespace
