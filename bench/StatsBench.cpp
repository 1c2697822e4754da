// Cost per normal game of the stats command's runs, against the minimal local-state loop of the
// run-loop benchmark playing the same games, and against the machine played bare on a local
// engine; and a whole job on 1 and 2 threads.
#include <benchmark/benchmark.h>

#include <vector>

#include "analysis/ManyRuns.h"
#include "bench/MinimalGameLoop.h"
#include "model/Slot.h"

namespace {

constexpr std::int32_t kGames = 2'000'000;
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

// The baseline: run 0's games in the minimal local-state loop (state, counters and bounds in
// locals), which writes each game's record to a buffer made beforehand.
void BM_MinimalLocalLoop(benchmark::State& state)
{
    std::vector<PlayRecord> records(static_cast<std::size_t>(kGames) * 3
                                    / 2); // about 1.2 records per game at setting 6
    for (auto _ : state) {
        std::uint64_t engineState = runEngine(kSeed, 0, kGames).state();
        const std::size_t written = minimal_loop::play(engineState, kSetting, kGames, records.data());
        benchmark::DoNotOptimize(written);
        benchmark::DoNotOptimize(records.data());
    }
    reportGames(state, kGames);
}

// Run 0's games on a machine and engine of the loop's own, nothing but Play.
void BM_SlotLoop(benchmark::State& state)
{
    for (auto _ : state) {
        RandomEngine random = runEngine(kSeed, 0, kGames);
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

BENCHMARK(BM_MinimalLocalLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SlotLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StatsRun)->Unit(benchmark::kMillisecond)->UseRealTime();
// CPU time of the whole process: on a machine shared with other work the real-time ratio of 2 threads
// to 1 shows how much of a second core the job got, the CPU time whether the second thread adds work.
BENCHMARK(BM_StatsJob)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

BENCHMARK_MAIN();
