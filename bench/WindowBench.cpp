// A displayed run in the real window: the whole start click against a bare run of the same games,
// cold and warm; the peak memory per record; and the cost of scrolling the per-game list to its
// end and of moving through it by keys. Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise (xvfb-run
// with xcb).
//   window_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "model/Random.h"
#include "model/Slot.h"
#include "record/PlayHistory.h"
#include "record/SimulationRun.h"
#include "report/RunReport.h"
#include "ui/Unit1.h"
#include "ui/VirtualListView.h"

namespace {

constexpr int kSetting = 6;
constexpr unsigned int kSeed = 20240611;

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 == 1)
        return *middle;
    // Of an even count, halfway between the two middle values.
    return (*middle + *std::max_element(values.begin(), middle)) / 2;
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

// Lets the window finish what its last display left pending (delayed list layouts, their
// repaints), as it has long before a user clicks again: one frame of the event loop.
void settle()
{
    QElapsedTimer frame;
    frame.start();
    while (frame.elapsed() < 16)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 4);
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
        return window.findChild<QLabel*>(QStringLiteral("MessagePanel"))->text()
               == QStringLiteral("シミュレーション完了");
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

// The report's tally and line scan alone over a recorded run, every record read anew.
void BM_ReportPass(benchmark::State& state)
{
    const auto games = static_cast<std::int32_t>(state.range(0));
    Slot slot;
    auto history = std::make_shared<PlayHistory>();
    SeedRandom(kSeed);
    runSimulation(slot, *history, games, SettingChoice::chosen(kSetting));
    RunReport report;
    for (auto _ : state) {
        report.rebuild(history);
        benchmark::DoNotOptimize(report.recordCount());
    }
}

// The least any display of a run must do: read every record once (here counting the results, as
// the summary needs). Against BM_Run it bounds what the click can cost beyond the run.
void BM_HistoryRead(benchmark::State& state)
{
    const auto games = static_cast<std::int32_t>(state.range(0));
    Slot slot;
    PlayHistory history;
    SeedRandom(kSeed);
    runSimulation(slot, history, games, SettingChoice::chosen(kSetting));
    for (auto _ : state) {
        std::array<std::int64_t, 16> counts{};
        for (const PlayRecord& record : history.records())
            ++counts[static_cast<std::uint32_t>(record.normalResultHistory) & 15u];
        benchmark::DoNotOptimize(counts);
    }
}

// The whole click, 開始 to "シミュレーション完了", against a bare run of the same games in the same
// process: the pairs take turns at which side goes first. The display is what the click costs
// beyond the run: display = click - run. Cold pairs start from a fresh history and a fresh window
// (every byte touched for the first time on both sides); warm pairs reuse them, the first one
// too: a pair left out of the count makes them. Each pair starts once the window has settled.
// The counters are medians over the pairs; "shown" adds the event loop's next pass, which paints
// the display; "pass" is the report pass inside the click (first to last progress position: with
// the tally made during the run, what is left of it), "fill" the rest of the display after it
// (lists, charts, label).
void clickAgainstRun(benchmark::State& state, bool cold)
{
    const auto games = static_cast<std::int32_t>(state.range(0));
    std::vector<double> runs;
    std::vector<double> clicks;
    std::vector<double> shown;
    std::vector<double> displayRatios;
    std::vector<double> shownRatios;
    double records = 0;

    std::vector<double> passes;
    std::vector<double> fills;
    Clock::time_point passStart;
    Clock::time_point passEnd;
    const auto watchPass = [&](BenchWindow& window) {
        // The bar first counts the run's games; then the report pass moves it from its first
        // position (0) to 100. The last 0 and the last 100 mark the pass.
        QObject::connect(window.window.findChild<QProgressBar*>(QStringLiteral("ProgressBar1")),
                         &QProgressBar::valueChanged, [&](int value) {
                             const Clock::time_point now = Clock::now();
                             if (value == 0)
                                 passStart = now;
                             if (value == 100)
                                 passEnd = now;
                         });
    };

    Slot slot;
    auto history = std::make_unique<PlayHistory>();
    auto bench = std::make_unique<BenchWindow>(games);
    watchPass(*bench);
    if (!cold) {
        // Warm pairs reuse what a pair before them made: the first one too.
        SeedRandom(kSeed);
        beginRun(slot, *history, SettingChoice::chosen(kSetting));
        playRun(slot, *history, games);
        SeedRandom(kSeed);
        if (!bench->click())
            state.SkipWithError("the run did not complete");
    }
    for (auto _ : state) {
        if (cold) {
            history = std::make_unique<PlayHistory>();
            bench.reset();
            bench = std::make_unique<BenchWindow>(games);
            watchPass(*bench);
        }
        // Rewound, the bar takes the pass's first position (0) as a change, which marks the pass's
        // start, however few games the run showed.
        bench->window.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->reset();
        settle();
        passStart = passEnd = Clock::time_point();
        SeedRandom(kSeed);
        // The side that goes first takes the memory the pair before let go of, and the second
        // side at times pays for fresh memory the first did not: the sides take turns at going
        // first, as many times each.
        const bool clickFirst = runs.size() % 2 == 1;
        double run = 0;
        const auto bareRun = [&] {
            SeedRandom(kSeed);
            const Clock::time_point begin = Clock::now();
            beginRun(slot, *history, SettingChoice::chosen(kSetting));
            playRun(slot, *history, games);
            benchmark::DoNotOptimize(history->size());
            run = milliseconds(Clock::now() - begin);
        };
        if (!clickFirst)
            bareRun();

        SeedRandom(kSeed);
        const Clock::time_point begin = Clock::now();
        if (!bench->click())
            state.SkipWithError("the run did not complete");
        const Clock::time_point clickEnd = Clock::now();
        const double click = milliseconds(clickEnd - begin);
        passes.push_back(milliseconds(passEnd - passStart));
        fills.push_back(milliseconds(clickEnd - passEnd));
        QApplication::processEvents();
        const double clickShown = milliseconds(Clock::now() - begin);
        state.SetIterationTime(click / 1000);
        if (clickFirst)
            bareRun();

        runs.push_back(run);
        clicks.push_back(click);
        shown.push_back(clickShown);
        displayRatios.push_back((click - run) / run);
        shownRatios.push_back((clickShown - run) / run);
        records = static_cast<double>(bench->window.playHistory().size());
    }
    state.counters["run_ms"] = median(runs);
    state.counters["click_ms"] = median(clicks);
    state.counters["shown_ms"] = median(shown);
    state.counters["pass_ms"] = median(passes);
    state.counters["fill_ms"] = median(fills);
    state.counters["display/run"] = median(displayRatios);
    state.counters["shown-run/run"] = median(shownRatios);
    state.counters["records"] = records;
}

void BM_ClickAgainstRunCold(benchmark::State& state)
{
    clickAgainstRun(state, true);
}

void BM_ClickAgainstRunWarm(benchmark::State& state)
{
    clickAgainstRun(state, false);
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

// Closing the window while a long run plays, as a desktop's close button or 終了 does: the time
// from the close until the run has stopped and the click that started it has returned.
void BM_CloseDuringRun(benchmark::State& state)
{
    const auto games = static_cast<std::int32_t>(state.range(0));
    std::vector<double> stops;
    for (auto _ : state) {
        BenchWindow bench(games);
        Clock::time_point closed;
        // Well into the run: its history has grown and the report follows it.
        QTimer::singleShot(200, &bench.window, [&] {
            closed = Clock::now();
            bench.window.close();
        });
        bench.click();
        const Clock::time_point stopped = Clock::now();
        if (closed == Clock::time_point() || bench.window.isVisible())
            state.SkipWithError("the run ended before the window closed");
        stops.push_back(milliseconds(stopped - closed));
        state.SetIterationTime(stops.back() / 1000);
    }
    state.counters["stop_ms"] = median(stops);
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

// The keys that move through the per-game list (End, Home, PageDown, Down), each keeping the
// current row in sight, then painting what is in sight: one key press per iteration.
void BM_ListKeys(benchmark::State& state)
{
    const auto games = static_cast<std::int32_t>(state.range(0));
    BenchWindow bench(games);
    if (!bench.click())
        state.SkipWithError("the run did not complete");
    auto* list = bench.window.findChild<VirtualListView*>(QStringLiteral("ResultListView"));
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    const Qt::Key keys[] = {Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_Down};
    std::size_t next = 0;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, keys[next++ % std::size(keys)], Qt::NoModifier);
        QApplication::sendEvent(list, &press);
        benchmark::DoNotOptimize(list->viewport()->grab());
    }
    state.counters["rows"] = list->model()->rowCount();
    state.counters["current"] = list->currentIndex().row();
}

} // namespace

// Peak memory first, while the process has touched nothing bigger.
BENCHMARK(BM_PeakMemoryPerRecord)->Arg(10'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Run)->Arg(100'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryRead)->Arg(100'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportPass)->Arg(100'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
// An even number of pairs: as many with the click first as with the bare run first.
BENCHMARK(BM_ClickAgainstRunCold)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Iterations(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickAgainstRunWarm)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Iterations(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloseDuringRun)->Arg(50'000'000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollToEnd)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListKeys)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
