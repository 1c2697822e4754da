// A displayed run in the real window, from the start click to "シミュレーション完了": its time split
// into the run, the report pass and the filling of the widgets; its peak memory per record; and
// the cost of scrolling the per-game list to its end. Runs on the offscreen platform.
//   window_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "PlayHistory.h"
#include "Random.h"
#include "RunReport.h"
#include "SimulationRun.h"
#include "Slot.h"
#include "Unit1.h"
#include "VirtualListView.h"

namespace {

constexpr int kSetting = 6;
constexpr unsigned int kSeed = 20240611;

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

QApplication& application()
{
    static int argc = 1;
    static char name[] = "window_bench";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// A "VmRSS"/"VmHWM" figure of /proc/self/status, in bytes.
std::uint64_t statusBytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::stoull(line.substr(key.size() + 1)) * 1024;
    return 0;
}

// Starts a new peak of the resident set from the present size.
void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The window with its inputs set for single runs of `games` at the fixed setting.
struct BenchWindow
{
    explicit BenchWindow(std::int32_t games)
    {
        window.show();
        window.findChild<QLineEdit*>(QStringLiteral("PlayNumEdit"))->setText(QString::number(games));
        window.findChild<QComboBox*>(QStringLiteral("FlevelComboBox"))->setEditText(QString::number(kSetting));
        QApplication::processEvents();
        SeedRandom(kSeed);
    }

    bool click()
    {
        window.findChild<QPushButton*>(QStringLiteral("StartButton"))->click();
        return window.findChild<QLabel*>(QStringLiteral("MessagePanel"))->text() == QStringLiteral("シミュレーション完了");
    }

    QApplication& app = application(); // before the window
    TMainForm window;
};

// The record alone: the same run the window makes, without the window.
void BM_Run(benchmark::State& state)
{
    const auto games = static_cast<std::int32_t>(state.range(0));
    Slot slot;
    PlayHistory history;
    SeedRandom(kSeed);
    for (auto _ : state) {
        beginRun(slot, history, SettingChoice::chosen(kSetting));
        playRun(slot, history, games);
        benchmark::DoNotOptimize(history.size());
    }
    state.counters["records"] = static_cast<double>(history.size());
}

// The report pass alone over a recorded run.
void BM_ReportPass(benchmark::State& state)
{
    const auto games = static_cast<std::int32_t>(state.range(0));
    Slot slot;
    PlayHistory history;
    SeedRandom(kSeed);
    runSimulation(slot, history, games, SettingChoice::chosen(kSetting));
    RunReport report;
    for (auto _ : state) {
        report.rebuild(history);
        benchmark::DoNotOptimize(report.recordCount());
    }
}

// The start click of a window, timed by its own progress bar: the run lasts until the report
// pass first moves the bar, the pass until the bar reaches 100, the widget filling from then to
// the end of the command.
struct Phases
{
    double run = 0;
    double pass = 0;
    double fill = 0;
    double records = 0;

    void report(benchmark::State& state) const
    {
        const auto iterations = static_cast<double>(state.iterations());
        state.counters["run_ms"] = run / iterations;
        state.counters["report_ms"] = pass / iterations;
        state.counters["fill_ms"] = fill / iterations;
        state.counters["records"] = records;
    }
};

class PhaseClock
{
public:
    explicit PhaseClock(BenchWindow& bench)
        : bench_(bench)
    {
        QObject::connect(bench.window.findChild<QProgressBar*>(QStringLiteral("ProgressBar1")),
                         &QProgressBar::valueChanged, [this](int value) {
                             const Clock::time_point now = Clock::now();
                             if (!passStart_)
                                 passStart_ = now;
                             if (value == 100)
                                 passEnd_ = now;
                         });
    }

    // Clicks once and adds its three phases to phases; false when the command did not complete.
    bool click(Phases& phases)
    {
        passStart_.reset();
        passEnd_.reset();
        const Clock::time_point begin = Clock::now();
        const bool done = bench_.click();
        const Clock::time_point end = Clock::now();
        if (!done || !passStart_ || !passEnd_)
            return false;
        phases.run += milliseconds(*passStart_ - begin);
        phases.pass += milliseconds(*passEnd_ - *passStart_);
        phases.fill += milliseconds(end - *passEnd_);
        phases.records = static_cast<double>(bench_.window.playHistory().size());
        return true;
    }

private:
    BenchWindow& bench_;
    std::optional<Clock::time_point> passStart_;
    std::optional<Clock::time_point> passEnd_;
};

// Clicks again and again in one window, whose history and rows keep their memory.
void BM_StartClickWarm(benchmark::State& state)
{
    BenchWindow bench(static_cast<std::int32_t>(state.range(0)));
    PhaseClock clock(bench);
    Phases phases;
    for (auto _ : state)
        if (!clock.click(phases))
            state.SkipWithError("the run did not complete");
    phases.report(state);
}

// The first click of a fresh window: every byte of the history and the rows is new.
void BM_StartClickCold(benchmark::State& state)
{
    Phases phases;
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto bench = std::make_unique<BenchWindow>(static_cast<std::int32_t>(state.range(0)));
            PhaseClock clock(*bench);
            state.ResumeTiming();
            if (!clock.click(phases))
                state.SkipWithError("the run did not complete");
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    phases.report(state);
}

// Peak resident memory of a run and its display, beyond what the idle window holds.
void BM_PeakMemoryPerRecord(benchmark::State& state)
{
    const auto games = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        BenchWindow bench(games);
        resetPeakMemory();
        const std::uint64_t before = statusBytes("VmRSS");
        if (!bench.click())
            state.SkipWithError("the run did not complete");
        const std::uint64_t peak = statusBytes("VmHWM");
        const auto records = static_cast<double>(bench.window.playHistory().size());
        state.counters["bytes_per_record"] = static_cast<double>(peak - before) / records;
        state.counters["records"] = records;
    }
}

// Scrolling the per-game list from its top to its end and painting what is then in sight.
void BM_ScrollToEnd(benchmark::State& state)
{
    const auto games = static_cast<std::int32_t>(state.range(0));
    BenchWindow bench(games);
    if (!bench.click())
        state.SkipWithError("the run did not complete");
    auto* list = bench.window.findChild<VirtualListView*>(QStringLiteral("ResultListView"));
    for (auto _ : state) {
        list->scrollToTop();
        list->scrollToBottom();
        benchmark::DoNotOptimize(list->viewport()->grab());
    }
    state.counters["rows"] = list->model()->rowCount();
}

} // namespace

// Peak memory first, while the process has touched nothing bigger.
BENCHMARK(BM_PeakMemoryPerRecord)->Arg(10'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Run)->Arg(100'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportPass)->Arg(100'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartClickCold)->Arg(100'000)->Arg(1'000'000)->Arg(10'000'000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartClickWarm)->Arg(100'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollToEnd)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
