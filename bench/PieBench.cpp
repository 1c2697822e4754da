// The small-win pie after a run, as the window meets it: clearRun() then showRun() on a shown
// view, runs A and B taking turns so that every display changes the counts. Arg 0 times those two
// calls (what the start click spends on the pie); arg 1 adds the event loop's pass and the
// repaint that follow, so that work moved from the calls into the paint still counts.
// BM_PieFirstShowRun times the first showRun() of a freshly made and shown view, as the first run
// after the program starts meets it; the view is made, shown and settled outside the timing.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>

#include <QApplication>
#include <QCoreApplication>
#include <QFont>

#include "model/Random.h"
#include "model/Slot.h"
#include "record/PlayHistory.h"
#include "record/SimulationRun.h"
#include "report/RunReport.h"
#include "ui/charts/KoyakuChartView.h"

namespace {

RunReport seededReport(unsigned int seed, std::int32_t games, int setting)
{
    Slot slot;
    SeedRandom(seed);
    PlayHistory history;
    runSimulation(slot, history, games, SettingChoice::chosen(setting));
    return RunReport(std::move(history));
}

void BM_PieShowRun(benchmark::State& state)
{
    const bool paint = state.range(0) != 0;
    const std::array<RunReport, 2> reports = {seededReport(20240611, 3000, 6), seededReport(7, 5000, 1)};

    // The pie's size in the main window.
    KoyakuChartView view;
    view.resize(260, 173);
    view.show();
    view.showRun(reports[1]);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();

    std::size_t next = 0;
    for (auto _ : state) {
        const RunReport& report = reports[next++ % reports.size()];
        const auto begin = std::chrono::steady_clock::now();
        view.clearRun();
        view.showRun(report);
        if (paint) {
            QCoreApplication::processEvents();
            view.viewport()->repaint();
        }
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
        if (!paint)
            QCoreApplication::processEvents();
    }
}

void BM_PieFirstShowRun(benchmark::State& state)
{
    const bool paint = state.range(0) != 0;
    const RunReport report = seededReport(20240611, 3000, 6);

    for (auto _ : state) {
        auto view = std::make_unique<KoyakuChartView>();
        view->resize(260, 173);
        view->show();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();

        const auto begin = std::chrono::steady_clock::now();
        view->showRun(report);
        if (paint) {
            QCoreApplication::processEvents();
            view->viewport()->repaint();
        }
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
        view.reset();
        QCoreApplication::processEvents();
    }
}

} // namespace

BENCHMARK(BM_PieShowRun)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PieFirstShowRun)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    QApplication application(argc, argv);
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), {QStringLiteral("IPAPGothic")});
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
