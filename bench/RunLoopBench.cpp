// The game loop of one run of 10^7 normal games at setting 6, against a minimal hand-written loop
// of the same games (MinimalGameLoop.h) that records into plain memory. Warm: both write memory
// used before; cold: both write fresh memory, its first touch counted (the history's prefault
// thread included, hence real time). Runs alternate in side-by-side pairs and the ratios printed
// at the end are medians over the pairs.
#include <benchmark/benchmark.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/MinimalGameLoop.h"
#include "bench/PairReporter.h"
#include "model/Random.h"
#include "model/Slot.h"
#include "record/SimulationRun.h"

namespace {

constexpr int kGames = 10'000'000;
constexpr int kSetting = 6; // the setting with the most bonus games, so the most records
constexpr unsigned kSeed = 1;
constexpr int kPairs = 7;

void reportRecords(benchmark::State& state, std::size_t records)
{
    state.counters["records"] = static_cast<double>(records);
    state.counters["ns/record"] = benchmark::Counter(static_cast<double>(records) * state.iterations(),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Memory of the kind the play history takes for a run this size: mapped, huge pages asked for.
class MappedRecords
{
public:
    MappedRecords() : bytes_(expectedRecordCount(kGames, kSetting) * sizeof(PlayRecord))
    {
        void* block = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            throw std::bad_alloc();
        madvise(block, bytes_, MADV_HUGEPAGE);
        records_ = static_cast<PlayRecord*>(block);
    }
    ~MappedRecords() { munmap(records_, bytes_); }
    MappedRecords(const MappedRecords&) = delete;
    MappedRecords& operator=(const MappedRecords&) = delete;
    PlayRecord* data() const { return records_; }
    void touch() { std::memset(static_cast<void*>(records_), 0, bytes_); }

private:
    std::size_t bytes_;
    PlayRecord* records_ = nullptr;
};

std::size_t minimalRun(PlayRecord* out)
{
    std::uint64_t state = RandomEngine::seeded(kSeed).state();
    const std::size_t records = minimal_loop::play(state, kSetting, kGames, out);
    benchmark::DoNotOptimize(state);
    return records;
}

// A fresh machine every time, so that every run plays the same games.
std::size_t projectRun(PlayHistory& history)
{
    Slot slot{Slot::Unseeded{}};
    SeedRandom(kSeed);
    runSimulation(slot, history, kGames, SettingChoice::chosen(kSetting));
    return history.size();
}

void minimalWarm(benchmark::State& state)
{
    static MappedRecords memory; // kept from pair to pair, as the history of the other side is
    static bool touched = (memory.touch(), true);
    benchmark::DoNotOptimize(touched);
    std::size_t records = 0;
    for (auto _ : state) {
        records = minimalRun(memory.data());
        benchmark::DoNotOptimize(memory.data()[records - 1]);
    }
    reportRecords(state, records);
}

void recordedWarm(benchmark::State& state)
{
    static PlayHistory history;
    static bool first = (projectRun(history), true); // a first run faults the memory in
    benchmark::DoNotOptimize(first);
    std::size_t records = 0;
    for (auto _ : state) {
        records = projectRun(history);
        benchmark::DoNotOptimize(history.back());
    }
    reportRecords(state, records);
}

void minimalCold(benchmark::State& state)
{
    std::size_t records = 0;
    for (auto _ : state) {
        auto* memory = new MappedRecords;
        records = minimalRun(memory->data());
        benchmark::DoNotOptimize(memory->data()[records - 1]);
        state.PauseTiming();
        delete memory; // releasing is not part of a run
        state.ResumeTiming();
    }
    reportRecords(state, records);
}

void recordedCold(benchmark::State& state)
{
    std::size_t records = 0;
    for (auto _ : state) {
        PlayHistory history; // fresh memory every time, as a first run after start-up
        records = projectRun(history);
        benchmark::DoNotOptimize(history.back());
        state.PauseTiming();
        history = PlayHistory();
        state.ResumeTiming();
    }
    reportRecords(state, records);
}

// Slot::Play one game at a time on the program's random source, nothing recorded.
void playBare(benchmark::State& state)
{
    std::size_t records = 0;
    for (auto _ : state) {
        Slot slot{Slot::Unseeded{}};
        SeedRandom(kSeed);
        slot.SetSetting(kSetting);
        records = 0;
        while (slot.totalGames < kGames) {
            slot.Play();
            ++records;
        }
        benchmark::DoNotOptimize(slot.medals);
    }
    reportRecords(state, records);
}

} // namespace

int main(int argc, char** argv)
{
    for (int pair = 1; pair <= kPairs; ++pair) {
        const std::string suffix = " #" + std::to_string(pair);
        using Function = void (*)(benchmark::State&);
        const std::pair<const char*, Function> sides[] = {{"minimal warm", minimalWarm},
                                                          {"recorded warm", recordedWarm},
                                                          {"minimal cold", minimalCold},
                                                          {"recorded cold", recordedCold}};
        for (const auto& [name, function] : sides)
            benchmark::RegisterBenchmark((std::string(name) + suffix).c_str(), function)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(1);
    }
    benchmark::RegisterBenchmark("Slot::Play bare", playBare)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);

    benchmark::Initialize(&argc, argv);
    PairReporter reporter(kPairs, {{"recorded warm", "minimal warm"}, {"recorded cold", "minimal cold"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
