// The server's own costs, on this machine:
//   PlayReplay/2min      one core playing a recorded 2-minute run again (the read included)
//   PlayReplay/short     the same for a run over in a few seconds (the scene's making, mostly)
//   Worker/2min          the same through a verification worker process (pipes, framing)
//   RankFind/1M          an exact rank among 1,000,000 entries (p50, p99, max as counters)
//   RankOffer/1M         a new best entered among 1,000,000 entries
//
//   ./build/headless/server/bench/server_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "app/tools/Replay.h"
#include "server/RankIndex.h"
#include "server/ReplayPlay.h"
#include "server/Verifier.h"
#include "server/tests/RecordRun.h"

namespace {

using namespace hop::server;

// Eight 2-minute plays of the long-hopping bot (it lasts that long), recorded once.
const std::vector<std::string>& TwoMinuteRuns() {
    static const std::vector<std::string> runs = [] {
        std::vector<std::string> out;
        for (uint64_t seed = 1; seed <= 8; ++seed) {
            test::RecordSetup s;
            s.seed = seed;
            s.bot.rate = 3;
            s.bot.style = hop::app::BotSettings::Style::Long;
            s.maxSeconds = 120;
            out.push_back(test::RecordRun(s).replay);
        }
        return out;
    }();
    return runs;
}

void PlayReplay2min(benchmark::State& state) {
    const auto& runs = TwoMinuteRuns();
    size_t i = 0;
    uint64_t frames = 0;
    for (auto _ : state) {
        auto parsed = hop::app::ParseReplay(runs[i++ % runs.size()]);
        const PlayResult r = PlayReplay(*parsed.replay);
        frames += r.frames;
        benchmark::DoNotOptimize(r.points);
    }
    state.counters["runs_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(PlayReplay2min)->Name("PlayReplay/2min")->Unit(benchmark::kMillisecond)->MinTime(3);

// A run that ends at its first game over a few seconds in: mostly the scene's making.
void PlayReplayShort(benchmark::State& state) {
    static const std::string run = [] {
        test::RecordSetup s;
        s.seed = 3;
        s.bot.rate = 2;
        s.maxSeconds = 15;
        return test::RecordRun(s).replay;
    }();
    uint64_t frames = 0;
    for (auto _ : state) {
        auto parsed = hop::app::ParseReplay(run);
        frames = PlayReplay(*parsed.replay).frames;
    }
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(PlayReplayShort)->Name("PlayReplay/short")->Unit(benchmark::kMillisecond)->MinTime(2);

void Worker2min(benchmark::State& state) {
    const auto& runs = TwoMinuteRuns();
    Verifier verifier(HS_SERVER_PROGRAM, 1, 4);
    verifier.Submit(runs[0], 60)->get();  // the worker started and warm
    size_t i = 0;
    for (auto _ : state) {
        VerifyOutcome v = verifier.Submit(runs[i++ % runs.size()], 60)->get();
        if (v.kind != VerifyOutcome::Kind::Played) state.SkipWithError("the worker did not play the run");
    }
    state.counters["runs_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(Worker2min)->Name("Worker/2min")->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

RankIndex& Million() {
    static RankIndex index = [] {
        RankIndex x;
        std::mt19937_64 rng(1);
        for (int64_t p = 1; p <= 1000000; ++p) x.Offer({static_cast<int>(rng() % 5000), p, p});
        return x;
    }();
    return index;
}

void RankFind1M(benchmark::State& state) {
    RankIndex& index = Million();
    std::mt19937_64 rng(2);
    std::vector<double> us;
    us.reserve(200000);
    for (auto _ : state) {
        for (int k = 0; k < 200000; ++k) {
            const int64_t player = static_cast<int64_t>(rng() % 1000000) + 1;
            const auto t0 = std::chrono::steady_clock::now();
            auto row = index.Find(player);
            const auto t1 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(row);
            us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
    }
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[us.size() * 99 / 100];
    state.counters["max_us"] = us.back();
    state.counters["entries"] = static_cast<double>(index.size());
}
BENCHMARK(RankFind1M)->Name("RankFind/1M")->Iterations(1)->Unit(benchmark::kMillisecond);

void RankOffer1M(benchmark::State& state) {
    RankIndex& index = Million();
    std::mt19937_64 rng(3);
    int64_t seq = 2000000;
    for (auto _ : state) {
        const int64_t player = static_cast<int64_t>(rng() % 1000000) + 1;
        benchmark::DoNotOptimize(index.Offer({static_cast<int>(rng() % 6000), ++seq, player}));
    }
}
BENCHMARK(RankOffer1M)->Name("RankOffer/1M")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
