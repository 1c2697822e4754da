// Cost per normal game of the stats command's runs, against the minimal loop that plays the same
// games on a local machine and engine and keeps nothing; and a whole job on 1 and 2 threads.
#include <benchmark/benchmark.h>

#include "analysis/ManyRuns.h"
#include "model/Slot.h"

namespace {

constexpr std::int32_t kGames = 4'000'000;
constexpr int kSetting = 6; // the most bonus games per normal game
constexpr std::uint32_t kSeed = 1;

ManyRunsRequest request(std::int64_t runs, unsigned threads)
{
    ManyRunsRequest r;
    r.games = kGames;
    r.runs = runs;
    r.setting = kSetting;
    r.seed = kSeed;
    r.threads = threads;
    return r;
}

void reportGames(benchmark::State& state, double gamesPerIteration)
{
    state.counters["ns/game"] = benchmark::Counter(gamesPerIteration * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The baseline: run 0's games on a machine and engine of the loop's own, nothing but Play.
void BM_MinimalLoop(benchmark::State& state)
{
    for (auto _ : state) {
        RandomEngine random = runEngine(kSeed, 0);
        Slot slot{Slot::Unseeded{}};
        slot.SetSetting(kSetting);
        slot.Reset();
        while (slot.totalGames < kGames)
            slot.Play(random);
        benchmark::DoNotOptimize(slot.medals);
    }
    reportGames(state, kGames);
}

// The same games as one run of stats: balance, lowest, longest gap and bet kept on the way.
void BM_StatsRun(benchmark::State& state)
{
    const ManyRunsRequest r = request(1, 1);
    for (auto _ : state) {
        const RunRow row = playOneRun(r, 0);
        benchmark::DoNotOptimize(row);
    }
    reportGames(state, kGames);
}

// A whole job of 8 runs on T worker threads, as `stats --threads T` plays it.
void BM_StatsJob(benchmark::State& state)
{
    constexpr std::int64_t kRuns = 8;
    const ManyRunsRequest r = request(kRuns, static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        ManyRunsJob job(r);
        job.run();
        benchmark::DoNotOptimize(job.progress().runsDone);
    }
    reportGames(state, double(kRuns) * kGames);
}

} // namespace

BENCHMARK(BM_MinimalLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StatsRun)->Unit(benchmark::kMillisecond)->UseRealTime();
// CPU time of the whole process: on a machine shared with other work the real-time ratio of 2 threads
// to 1 shows how much of a second core the job got, the CPU time whether the second thread adds work.
BENCHMARK(BM_StatsJob)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

BENCHMARK_MAIN();
