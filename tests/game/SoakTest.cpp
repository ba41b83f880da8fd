// A long life in one process: the game is started, played a little and quit again and again on
// the same data folder (the store through its writer thread, the games service's file), the way a
// phone starts and stops it. Memory must stay flat, nothing may be logged as a warning or an error,
// and under the leak sanitizer (the headless-asan preset) nothing may leak.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/session/GameSession.h"
#include "engine/base/FixedStepClock.h"
#include "engine/store/FileStorePersistence.h"
#include "engine/store/StoreWriter.h"
#include "testing/PlayingBot.h"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's runtime (its header is not shipped with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#ifndef HS_SOAK_RESTARTS
#define HS_SOAK_RESTARTS 100
#endif

namespace {

// Bytes of heap in use: what the program holds, not what the allocator keeps (the address
// sanitizer holds freed blocks in quarantine, so resident memory grows under it by design).
long long LiveHeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    return static_cast<long long>(::mallinfo2().uordblks);
#endif
}

// Resident memory in KiB.
long ResidentKiB() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return -1;
    long pages = 0, resident = 0;
    const int n = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return n == 2 ? resident * (::sysconf(_SC_PAGESIZE) / 1024) : -1;
}

TEST(SoakTest, RestartsInOneProcessKeepMemoryFlatAndLogNoProblem) {
    std::string pattern = ::testing::TempDir() + "hs-soak-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    std::vector<std::string> problems;
    long settled = 0, last = 0;
    long long heapSettled = 0, heapLast = 0;
    int diamonds = 0;
    for (int run = 1; run <= HS_SOAK_RESTARTS; ++run) {
        engine::FileStorePersistence files(dir), gamesFile(dir, "games.json", "games service");
        engine::StoreWriter store(files);
        engine::FixedStepClock clock(1.0 / 60);
        hop::app::SessionParts parts;
        parts.clock = &clock;
        parts.store = &store;
        parts.gamesFile = &gamesFile;
        hop::app::SessionSetup setup;
        setup.seed = static_cast<uint64_t>(run);
        engine::LocalGamesSettings games;
        games.latency = 0.05;
        setup.games = games;
        setup.ads = hop::app::GameAdSettings({}, setup.seed);
        setup.log = [&problems](engine::LogLevel level, std::string_view text) {
            if (level != engine::LogLevel::Info) problems.emplace_back(text);
        };
        {
            hop::app::GameSession session(parts, std::move(setup));
            hop::test::PlayingBot bot(session.scene());
            session.SetTouches(&bot);
            for (int frame = 0; frame < 40; ++frame) session.Step();
            session.Quit();
            diamonds = session.store().GetInt("DIAMOND");
        }
        EXPECT_TRUE(store.Wait());
        if (run == HS_SOAK_RESTARTS / 10) {
            settled = ResidentKiB();
            heapSettled = LiveHeapBytes();
        }
        last = ResidentKiB();
        heapLast = LiveHeapBytes();
        if (!problems.empty()) break;
    }
    EXPECT_TRUE(problems.empty()) << problems.size() << " lines, the first: " << problems.front();
    // After the first tenth (caches and pools settle), the heap in use does not grow.
    ASSERT_GT(heapSettled, 0);
    EXPECT_LT(heapLast - heapSettled, 256 * 1024) << "the heap in use grew from " << heapSettled << " to " << heapLast << " bytes";
    EXPECT_GT(diamonds, 0) << "the runs played and their progress carried over";
    std::printf("%d restarts: heap in use %lld bytes after the first tenth, %lld at the end; resident %ld KiB, then %ld KiB\n",
                HS_SOAK_RESTARTS, heapSettled, heapLast, settled, last);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

}  // namespace
