// Saves under SIGKILL. A child process plays the real game (a bot taps, diamonds are picked up and
// flushed, masks are bought in the shop, scores go to the local games service) on the file store,
// and tells the parent through a pipe every document it hands to a save and every save that
// completed. The parent kills it: at random moments, or (through the file-call seam) at a chosen
// call of a save, of a mask purchase's save in particular. After each kill the parent loads what is
// on disk and checks that it is the document of the last completed save or of a later one that was
// in flight, never a mix, never damaged: for the store (with the writer thread and without) and for
// the games service's file. Every purchase's save holds the debit and the unlock together.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/session/GameSession.h"
#include "engine/base/FixedStepClock.h"
#include "engine/base/Log.h"
#include "engine/scene/Scene.h"
#include "engine/services/LocalGamesService.h"
#include "engine/store/FileCalls.h"
#include "engine/store/FileStorePersistence.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/MemoryStorePersistence.h"
#include "engine/store/StoreWriter.h"
#include "game/run/GameManager.h"
#include "game/ui/MaskIcon.h"
#include "testing/PlayingBot.h"

namespace {

namespace fs = std::filesystem;

#ifndef HS_CRASH_KILLS
#define HS_CRASH_KILLS 510
#endif

// ------------------------------------------------------------------ the child

// Records on the pipe, each "<tag> <a> <b> <length>\n" followed by `length` bytes:
//   R 0 0 0          ready: loaded, about to play
//   S seq 0 n doc    the store hands document `seq` to a save
//   D seq ok 0       the store's save `seq` completed (ok 1) or failed (ok 0)
//   G seq 0 n doc    the games service hands document `seq` to a save
//   g seq ok 0       the games service's save `seq` returned
//   P before price n mask   a purchase of `mask` with `before` diamonds
//   X 0 0 n what     the seam is about to kill the process at this call
class Channel {
public:
    explicit Channel(int fd) : fd_(fd) {}
    void Send(char tag, long long a, long long b, std::string_view bytes = {}) {
        std::string head = std::string(1, tag) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                           std::to_string(bytes.size()) + "\n";
        std::lock_guard<std::mutex> lock(mutex_);
        WriteAll(head);
        WriteAll(bytes);
    }

private:
    void WriteAll(std::string_view s) {
        while (!s.empty()) {
            const ssize_t n = ::write(fd_, s.data(), s.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                ::_exit(3);
            }
            s.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    int fd_;
    std::mutex mutex_;
};

// Tells the parent of each document before it goes to the persistence below.
class Announcing final : public engine::StorePersistence {
public:
    Announcing(engine::StorePersistence& next, Channel& channel, char tag) : next_(next), channel_(channel), tag_(tag) {}
    engine::LoadResult Load(const engine::StoreDocumentCheck& check) override { return next_.Load(check); }
    bool Save(std::string_view bytes) override {
        ++sequence;
        if (onSave) onSave(sequence);
        channel_.Send(tag_, static_cast<long long>(sequence), 0, bytes);
        const bool ok = next_.Save(bytes);
        if (tag_ == 'G') channel_.Send('g', static_cast<long long>(sequence), ok ? 1 : 0);
        return ok;
    }
    uint64_t sequence = 0;
    std::function<void(uint64_t)> onSave;

private:
    engine::StorePersistence& next_;
    Channel& channel_;
    char tag_;
};

struct KillPlan {
    bool threaded = true;
    int atCall = 0;         // > 0: die at this file call counted from the arming point
    bool atPurchase = false;  // arm at the first purchase's save; otherwise when play begins
};

struct Seam {
    Channel* channel = nullptr;
    std::atomic<bool> armed{false};
    std::atomic<int> calls{0};
    int atCall = 0;
    bool storeOnly = false;  // count the store's calls only (not the games service's)
    static int Hook(engine::filecalls::Op op, const char* path, void* context) {
        auto* self = static_cast<Seam*>(context);
        if (self->atCall <= 0 || !self->armed.load()) return 0;
        if (self->storeOnly && (path == nullptr || std::strstr(path, "games.json") != nullptr)) return 0;
        if (self->calls.fetch_add(1) + 1 == self->atCall) {
            self->channel->Send('X', 0, 0, std::string(engine::filecalls::OpName(op)) + " " + (path ? path : ""));
            ::raise(SIGKILL);
        }
        return 0;
    }
};

const char* const kMasks[] = {"mask_cap", "mask_ninja", "mask_crown", "mask_glasses"};

[[noreturn]] void Child(const fs::path& dir, const KillPlan& plan, uint64_t seed, int fd) {
    Channel channel(fd);
    engine::FileStorePersistence files(dir), gamesFiles(dir, "games.json", "games service");
    engine::StoreWriter writer(files, plan.threaded ? engine::StoreWriter::Mode::Thread : engine::StoreWriter::Mode::Synchronous);
    writer.SetWrittenHook([](uint64_t seq, bool ok, void* c) { static_cast<Channel*>(c)->Send('D', static_cast<long long>(seq), ok ? 1 : 0); },
                          &channel);
    Announcing store(writer, channel, 'S'), games(gamesFiles, channel, 'G');
    Seam seam;
    seam.channel = &channel;
    seam.atCall = plan.atCall;
    seam.storeOnly = plan.atPurchase;
    engine::filecalls::SetHook(&Seam::Hook, &seam);

    engine::FixedStepClock clock(1.0 / 60);
    hop::app::SessionParts parts;
    parts.clock = &clock;
    parts.store = &store;
    parts.gamesFile = &games;
    hop::app::SessionSetup setup;
    setup.seed = seed;
    engine::LocalGamesSettings gamesSettings;
    gamesSettings.latency = 0.05;
    setup.games = gamesSettings;
    setup.log = [](engine::LogLevel, std::string_view) {};
    hop::app::GameSession session(parts, std::move(setup));
    hop::test::PlayingBot bot(session.scene());
    session.SetTouches(&bot);
    std::vector<hop::MaskIcon*> masks;
    session.scene().FindAll(masks, /*includeInactive=*/true);
    auto* gm = session.scene().FindFirstActive<hop::GameManager>();
    if (gm == nullptr || masks.empty()) ::_exit(4);
    std::mt19937_64 random(seed);
    channel.Send('R', 0, 0);
    if (!plan.atPurchase) seam.armed = true;

    long long score = 0;
    for (uint64_t frame = 1;; ++frame) {
        session.Step();
        if (frame % 20 == 0 && session.games()->signedIn()) session.games()->ReportScore(++score + static_cast<long long>(seed % 1000), "crash", {});
        if (frame % 45 != 0) continue;
        // A purchase: the mask is locked again and the balance made to suffice first (the test's
        // own saves, made durable before the purchase), then the shop's button does the rest.
        hop::MaskIcon* mask = nullptr;
        const char* name = kMasks[random() % std::size(kMasks)];
        for (hop::MaskIcon* m : masks)
            if (m->gameObject().name == name) mask = m;
        if (mask == nullptr || mask->price <= 0) continue;
        session.store().SetInt(name, 0);
        if (gm->diamond() < mask->price) gm->SetDiamond(mask->price + static_cast<int>(random() % 300));
        session.store().Flush();
        writer.Wait();
        const int before = gm->diamond();
        channel.Send('P', before, mask->price, name);
        if (plan.atPurchase) {
            const uint64_t purchaseSave = store.sequence + 1;
            store.onSave = [&seam, purchaseSave](uint64_t seq) {
                if (seq == purchaseSave) seam.armed = true;
            };
        }
        mask->OnClicked();
    }
}

// ------------------------------------------------------------------ the parent

struct Record {
    char tag;
    long long a, b;
    std::string bytes;
};

// Parses whole records; an unfinished last one (the child died writing it) is dropped.
std::vector<Record> Parse(const std::string& in) {
    std::vector<Record> out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = in.find('\n', at);
        if (end == std::string::npos) break;
        Record r{};
        std::size_t length = 0;
        char tag = 0;
        if (std::sscanf(in.c_str() + at, "%c %lld %lld %zu", &tag, &r.a, &r.b, &length) != 4) break;
        if (end + 1 + length > in.size()) break;
        r.tag = tag;
        r.bytes = in.substr(end + 1, length);
        out.push_back(std::move(r));
        at = end + 1 + length;
    }
    return out;
}

std::string StoreCheck(std::string_view bytes) {
    engine::KeyValueStore::Entries entries;
    return engine::KeyValueStore::Decode(bytes, entries);
}

// What loads from `dir` for one file: the bytes, or nothing when nothing is stored.
std::optional<std::string> Loaded(const fs::path& dir, const char* file, const engine::StoreDocumentCheck& check, std::string& problem) {
    engine::LogSink quiet = engine::Log::SetSink([&problem](engine::LogLevel, std::string_view text) { problem += std::string(text) + "\n"; });
    engine::FileStorePersistence files(dir, file);
    engine::LoadResult r = files.Load(check);
    engine::Log::SetSink(quiet);
    if (r.status == engine::LoadStatus::NotFound) return std::nullopt;
    if (r.status != engine::LoadStatus::Loaded) problem += r.problem;
    return r.bytes;
}

int IntIn(const std::string& doc, const std::string& key) {
    engine::KeyValueStore::Entries entries;
    if (!engine::KeyValueStore::Decode(doc, entries).empty()) return -1;
    auto it = entries.find(key);
    return it == entries.end() || !std::holds_alternative<int>(it->second) ? 0 : std::get<int>(it->second);
}

// One file's story in one child: what it started from, what was handed over, what completed.
struct Story {
    std::optional<std::string> start;
    std::map<long long, std::string> handed;
    long long lastDone = 0;
};

// The loaded bytes must be the document of the last completed save or of a later one (handed over
// and perhaps in flight); with none completed, the starting document is allowed too.
void ExpectOneOfTheDocuments(const Story& s, const std::optional<std::string>& loaded, const char* what, int kill) {
    bool ok = false;
    if (s.lastDone == 0 && loaded == s.start) ok = true;
    for (auto it = s.handed.lower_bound(std::max<long long>(s.lastDone, 1)); it != s.handed.end() && !ok; ++it)
        ok = loaded && *loaded == it->second;
    EXPECT_TRUE(ok) << what << ", kill " << kill << ": what loads (" << (loaded ? loaded->size() : 0)
                    << " bytes) is not the last completed save (" << s.lastDone << ") nor a later one (last handed over "
                    << (s.handed.empty() ? 0 : s.handed.rbegin()->first) << ")";
}

struct Tally {
    int kills = 0, seamKills = 0, purchaseKills = 0, purchases = 0, storeSaves = 0, gamesSaves = 0, acknowledged = 0;
};

void RunKills(bool threaded, int kills, uint64_t seed, Tally& tally) {
    char pattern[] = "/tmp/hs-crash-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    std::mt19937_64 random(seed);
    const engine::StoreDocumentCheck gamesCheck = [](std::string_view bytes) {
        // The games service's own check: a state it can read.
        engine::MemoryStorePersistence probe{std::string(bytes)};
        std::string problem;
        engine::LogSink quiet = engine::Log::SetSink([&problem](engine::LogLevel, std::string_view t) { problem = std::string(t); });
        engine::LocalGamesService service(probe);
        engine::Log::SetSink(quiet);
        return problem;
    };
    std::string startProblem;
    std::optional<std::string> store = Loaded(dir, "prefs.json", StoreCheck, startProblem);
    std::optional<std::string> gamesDoc = Loaded(dir, "games.json", gamesCheck, startProblem);

    for (int k = 0; k < kills; ++k) {
        KillPlan plan;
        plan.threaded = threaded;
        const int kind = k % 3;  // a random moment, a call of any save, a call of a purchase's save
        if (kind == 1) plan.atCall = 1 + static_cast<int>(random() % 150);
        if (kind == 2) {
            plan.atPurchase = true;
            plan.atCall = 1 + static_cast<int>(random() % 14);
        }
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            Child(dir, plan, seed * 1000 + static_cast<uint64_t>(k), fds[1]);
        }
        ::close(fds[1]);
        // Reads until the child is gone; a random-moment kill comes some time after it is ready.
        std::string in;
        bool ready = false, killed = false;
        const auto started = std::chrono::steady_clock::now();
        std::chrono::steady_clock::time_point killAt = started + std::chrono::seconds(5);
        for (;;) {
            pollfd p{fds[0], POLLIN, 0};
            const int waitMs = static_cast<int>(std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(killAt - std::chrono::steady_clock::now()).count()));
            if (::poll(&p, 1, killed ? 1000 : waitMs) > 0) {
                char buffer[65536];
                const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
                if (n <= 0) break;
                in.append(buffer, static_cast<std::size_t>(n));
                if (!ready && in.rfind("R 0 0 0\n", 0) == 0) {
                    ready = true;
                    if (kind == 0) killAt = std::chrono::steady_clock::now() + std::chrono::microseconds(random() % 120000);
                }
            } else if (!killed) {
                ::kill(pid, SIGKILL);  // the chosen moment (or a seam point never reached)
                killed = true;
            }
        }
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "kill " << k << ": the child ended otherwise (status " << status << ")";
        ++tally.kills;

        Story storeStory{store, {}, 0}, gamesStory{gamesDoc, {}, 0};
        const std::vector<Record> records = Parse(in);
        bool seamKill = false;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const Record& r = records[i];
            if (r.tag == 'S') storeStory.handed[r.a] = r.bytes, ++tally.storeSaves;
            if (r.tag == 'D' && r.b == 1) storeStory.lastDone = std::max(storeStory.lastDone, r.a), ++tally.acknowledged;
            if (r.tag == 'D') {
                EXPECT_EQ(r.b, 1) << "kill " << k << ": a save failed";
            }
            if (r.tag == 'G') gamesStory.handed[r.a] = r.bytes, ++tally.gamesSaves;
            if (r.tag == 'g' && r.b == 1) gamesStory.lastDone = std::max(gamesStory.lastDone, r.a);
            if (r.tag == 'X') seamKill = true, tally.purchaseKills += plan.atPurchase ? 1 : 0;
            if (r.tag == 'P') {
                // The purchase's first save holds both the debit and the unlock.
                for (std::size_t j = i + 1; j < records.size(); ++j) {
                    if (records[j].tag != 'S') continue;
                    ++tally.purchases;
                    EXPECT_EQ(IntIn(records[j].bytes, r.bytes), 1) << "kill " << k << ": the unlock of " << r.bytes;
                    EXPECT_EQ(IntIn(records[j].bytes, "DIAMOND"), r.a - r.b) << "kill " << k << ": the debit of " << r.bytes;
                    break;
                }
            }
        }
        tally.seamKills += seamKill ? 1 : 0;

        std::string problem;
        store = Loaded(dir, "prefs.json", StoreCheck, problem);
        gamesDoc = Loaded(dir, "games.json", gamesCheck, problem);
        EXPECT_EQ(problem, "") << "kill " << k << ": a file was damaged or recovered";
        ExpectOneOfTheDocuments(storeStory, store, "prefs.json", k);
        ExpectOneOfTheDocuments(gamesStory, gamesDoc, "games.json", k);
        if (::testing::Test::HasFailure()) break;
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

// The kills landed where they were meant to: inside saves, inside purchases, after real play.
void ExpectKillsWhereMeant(const Tally& t) {
    EXPECT_GE(t.seamKills, t.kills / 3);
    EXPECT_GE(t.purchaseKills, t.kills / 6);
    EXPECT_GE(t.purchases, t.kills / 3);
    EXPECT_GE(t.gamesSaves, t.kills);
    EXPECT_GE(t.acknowledged, t.kills);
    std::printf("%d kills: %d at seam points, %d inside purchases; %d purchases, %d store and %d games saves handed over, %d acknowledged\n",
                t.kills, t.seamKills, t.purchaseKills, t.purchases, t.storeSaves, t.gamesSaves, t.acknowledged);
}

// Half the kills each (two tests, so they can run side by side).
TEST(CrashTest, WithTheWriterThreadAnAcknowledgedFlushIsDurableAndNothingMixes) {
    Tally t;
    RunKills(/*threaded=*/true, HS_CRASH_KILLS / 2, 11, t);
    ExpectKillsWhereMeant(t);
}

TEST(CrashTest, WithSynchronousSavesACompletedSaveIsDurableAndNothingMixes) {
    Tally t;
    RunKills(/*threaded=*/false, HS_CRASH_KILLS - HS_CRASH_KILLS / 2, 12, t);
    ExpectKillsWhereMeant(t);
}

}  // namespace
