// The game loop of one run of 10^7 normal games: bare, and recorded into a fresh or a reused history.
#include <benchmark/benchmark.h>

#include "Random.h"
#include "SimulationRun.h"
#include "Slot.h"

namespace {

constexpr int kGames = 10'000'000;
constexpr int kSetting = 6; // the setting with the most bonus games, so the most records

void reportRecords(benchmark::State& state, std::size_t records)
{
    state.counters["records"] = static_cast<double>(records);
    state.counters["ns/record"] = benchmark::Counter(
        static_cast<double>(records) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RunBare(benchmark::State& state)
{
    Slot slot;
    std::size_t records = 0;
    for (auto _ : state) {
        SeedRandom(1);
        slot.SetSetting(kSetting);
        slot.Reset();
        records = 0;
        while (slot.totalGames < kGames) {
            slot.Play();
            ++records;
        }
        benchmark::DoNotOptimize(slot.medals);
    }
    reportRecords(state, records);
}

void BM_RunRecordedCold(benchmark::State& state)
{
    Slot slot;
    std::size_t records = 0;
    for (auto _ : state) {
        PlayHistory history; // fresh memory every time, as a first run after start-up
        SeedRandom(1);
        runSimulation(slot, history, kGames, SettingChoice::chosen(kSetting));
        records = history.size();
        benchmark::DoNotOptimize(history.back());
        state.PauseTiming();
        history = PlayHistory(); // releasing is not part of a run
        state.ResumeTiming();
    }
    reportRecords(state, records);
}

void BM_RunRecordedWarm(benchmark::State& state)
{
    Slot slot;
    PlayHistory history;
    SeedRandom(1);
    runSimulation(slot, history, kGames, SettingChoice::chosen(kSetting)); // a first run
    std::size_t records = 0;
    for (auto _ : state) {
        SeedRandom(1);
        runSimulation(slot, history, kGames, SettingChoice::chosen(kSetting));
        records = history.size();
        benchmark::DoNotOptimize(history.back());
    }
    reportRecords(state, records);
}

} // namespace

BENCHMARK(BM_RunBare)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RunRecordedCold)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RunRecordedWarm)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
