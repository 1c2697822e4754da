// Speed of the tally of a recorded run of 10^7 games, beside the recording itself: alone, as show
// counts a file's blocks; within the window's report, which also scans the slump line; and made
// while the run is recorded, as the window makes it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include "model/Random.h"
#include "model/Slot.h"
#include "record/PlayHistory.h"
#include "record/SimulationRun.h"
#include "report/RunReport.h"
#include "report/RunTally.h"

namespace {

constexpr std::int32_t kGames = 10'000'000;
constexpr int kSetting = 6;
constexpr unsigned int kSeed = 20240611;

using Clock = std::chrono::steady_clock;

// Milliseconds per recorded run, measured by the first benchmark, for the ratio of the others.
double recordMilliseconds = 0;

const std::shared_ptr<const PlayHistory>& recordedHistory()
{
    static const std::shared_ptr<const PlayHistory> history = [] {
        Slot slot;
        SeedRandom(kSeed);
        auto recorded = std::make_shared<PlayHistory>();
        runSimulation(slot, *recorded, kGames, SettingChoice::chosen(kSetting));
        return recorded;
    }();
    return history;
}

void setMilliseconds(benchmark::State& state, Clock::duration measured, bool isRecording)
{
    const double ms =
        std::chrono::duration<double, std::milli>(measured).count() / static_cast<double>(state.iterations());
    state.counters["ms"] = ms;
    if (isRecording)
        recordMilliseconds = ms;
    else if (recordMilliseconds > 0)
        state.counters["x_record"] = ms / recordMilliseconds;
}

// Recording a run into a history kept from the previous iteration, as a second run does.
void BM_RecordRun(benchmark::State& state)
{
    Slot slot;
    SeedRandom(kSeed);
    PlayHistory history;
    runSimulation(slot, history, kGames, SettingChoice::chosen(kSetting));
    Clock::duration measured{};
    for (auto _ : state) {
        const auto start = Clock::now();
        runSimulation(slot, history, kGames, SettingChoice::chosen(kSetting));
        measured += Clock::now() - start;
        benchmark::DoNotOptimize(history.back());
    }
    state.counters["records"] = static_cast<double>(history.size());
    setMilliseconds(state, measured, true);
}

// Recording the same run with the report's follower tallying each block as it is written: the
// ratio to BM_RecordRun is what the window's tally adds to a run.
void BM_RecordRunFollowed(benchmark::State& state)
{
    Slot slot;
    SeedRandom(kSeed);
    PlayHistory history;
    runSimulation(slot, history, kGames, SettingChoice::chosen(kSetting));
    Clock::duration measured{};
    for (auto _ : state) {
        RunReportFollower follower;
        const auto start = Clock::now();
        beginRun(slot, history, SettingChoice::chosen(kSetting));
        playRun(slot, history, kGames, &follower);
        measured += Clock::now() - start;
        benchmark::DoNotOptimize(history.back());
    }
    setMilliseconds(state, measured, false);
}

// The tally alone, fed the run in blocks of 4096 records as show feeds it a file's.
void BM_TallyInBlocks(benchmark::State& state)
{
    const std::span<const PlayRecord> records = recordedHistory()->records();
    constexpr std::size_t kBlock = 4096;
    Clock::duration measured{};
    for (auto _ : state) {
        const auto start = Clock::now();
        RunTally tally;
        for (std::size_t first = 0; first < records.size(); first += kBlock)
            tally.add(records.subspan(first, std::min(kBlock, records.size() - first)));
        measured += Clock::now() - start;
        benchmark::DoNotOptimize(tally.bonusRows().size());
    }
    setMilliseconds(state, measured, false);
}

// The report rebuilt into one that showed a run before, reusing its memory.
void BM_ReportWarm(benchmark::State& state)
{
    const std::shared_ptr<const PlayHistory>& history = recordedHistory();
    RunReport report(history);
    Clock::duration measured{};
    for (auto _ : state) {
        const auto start = Clock::now();
        report.rebuild(history);
        measured += Clock::now() - start;
        benchmark::DoNotOptimize(report.gameRows().size());
    }
    setMilliseconds(state, measured, false);
}

// The same with a progress callback, as the window passes one.
void BM_ReportWarmWithProgress(benchmark::State& state)
{
    const std::shared_ptr<const PlayHistory>& history = recordedHistory();
    RunReport report(history);
    int lastPercent = 0;
    const ReportProgress progress = [&](int percent) { lastPercent = percent; };
    Clock::duration measured{};
    for (auto _ : state) {
        const auto start = Clock::now();
        report.rebuild(history, progress);
        measured += Clock::now() - start;
        benchmark::DoNotOptimize(lastPercent);
    }
    setMilliseconds(state, measured, false);
}

// A first display: a new report. Releasing it is not timed.
void BM_ReportCold(benchmark::State& state)
{
    const std::shared_ptr<const PlayHistory>& history = recordedHistory();
    Clock::duration measured{};
    for (auto _ : state) {
        std::optional<RunReport> report;
        const auto start = Clock::now();
        report.emplace(history);
        measured += Clock::now() - start;
        benchmark::DoNotOptimize(report->gameRows().size());
        state.PauseTiming();
        report.reset();
        state.ResumeTiming();
    }
    setMilliseconds(state, measured, false);
}

} // namespace

BENCHMARK(BM_RecordRun)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RecordRunFollowed)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TallyInBlocks)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ReportWarm)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ReportWarmWithProgress)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ReportCold)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
