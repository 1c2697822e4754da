// Speed of the slump graph for a run of 10^7 games (about 1.2 × 10^7 records): building its
// index, reducing the line and thinning the markers for a view, and a whole zoom in the widget
// (reduction, series update and painting the view into an image).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QLineSeries>

#include "LineDecimation.h"
#include "PlayHistory.h"
#include "Random.h"
#include "RunReport.h"
#include "SimulationRun.h"
#include "SlumpChartView.h"
#include "Slot.h"

namespace {

constexpr std::int32_t kGames = 10'000'000;
constexpr unsigned int kSeed = 20240611;
// The slump graph's plot in the main window is about 535 pixels wide and 150 high.
constexpr int kPlotWidth = 535;
constexpr int kPlotHeight = 150;

const RunReport& recordedReport()
{
    static const RunReport report = [] {
        Slot slot;
        SeedRandom(kSeed);
        PlayHistory history;
        runSimulation(slot, history, kGames, SettingChoice::chosen(6));
        return RunReport(history);
    }();
    return report;
}

const SlumpLineIndex& recordedLine()
{
    static const SlumpLineIndex line(recordedReport().gameRows());
    return line;
}

// Views a user reaches by zooming: the whole run, then ever narrower windows across it.
std::vector<std::pair<double, double>> zoomWindows(double share)
{
    std::vector<std::pair<double, double>> windows;
    const double span = share * kGames;
    for (int i = 0; i < 16; ++i) {
        const double from = 1 + (kGames - span) * i / 15.0;
        windows.emplace_back(from, from + span);
    }
    return windows;
}

void BM_BuildLineIndex(benchmark::State& state)
{
    const RunReport& report = recordedReport();
    SlumpLineIndex line;
    for (auto _ : state) {
        line.assign(report.gameRows());
        benchmark::DoNotOptimize(line.maxY());
    }
    state.counters["records"] = static_cast<double>(report.recordCount());
}

// Argument: the share of the run in view, in thousandths.
void BM_ReduceLine(benchmark::State& state)
{
    const SlumpLineIndex& line = recordedLine();
    const auto windows = zoomWindows(static_cast<double>(state.range(0)) / 1000.0);
    std::vector<ChartPoint> points;
    std::size_t window = 0;
    for (auto _ : state) {
        const auto& [from, to] = windows[window++ % windows.size()];
        decimateSlumpLine(line, from, to, kPlotWidth, points);
        benchmark::DoNotOptimize(points.data());
    }
    state.counters["points"] = static_cast<double>(points.size());
}

// The most frequent marker, 三尺玉, thinned for a view; argument as above.
void BM_ThinMarkers(benchmark::State& state)
{
    const RunReport& report = recordedReport();
    const SlumpLineIndex& line = recordedLine();
    static const std::vector<ChartPoint> markers = markerPoints(report.gameRows(), NormalSansyaku);
    const auto windows = zoomWindows(static_cast<double>(state.range(0)) / 1000.0);
    MarkerThinner thinner;
    std::vector<ChartPoint> points;
    std::size_t window = 0;
    for (auto _ : state) {
        const auto& [from, to] = windows[window++ % windows.size()];
        thinner.thin(markers, {from, to, static_cast<double>(line.minY()), static_cast<double>(line.maxY()),
                               kPlotWidth, kPlotHeight},
                     points);
        benchmark::DoNotOptimize(points.data());
    }
    state.counters["markers"] = static_cast<double>(markers.size());
    state.counters["points"] = static_cast<double>(points.size());
}

// A zoom in the widget as the user sees it: the new range, the line and the shown markers
// recomputed, the series updated and the view painted. Argument 1: every marker series shown.
void BM_ZoomAndRedraw(benchmark::State& state)
{
    const RunReport& report = recordedReport();
    SlumpChartView view;
    view.resize(597, 213);
    view.show();
    QApplication::processEvents();
    view.showRun(report);
    for (NormalResultCode code : SlumpChartView::kMarkerOrder)
        view.setMarkerVisible(code, state.range(0) != 0);
    QApplication::processEvents();

    std::vector<std::pair<double, double>> windows;
    for (double share : {1.0, 0.3, 0.05, 0.001})
        for (const auto& window : zoomWindows(share))
            windows.push_back(window);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    std::size_t window = 0;
    for (auto _ : state) {
        const auto& [from, to] = windows[window++ % windows.size()];
        view.setXRange(from, to);
        QApplication::processEvents();
        QPainter painter(&image);
        view.render(&painter);
    }
    state.counters["line_points"] = static_cast<double>(view.slumpSeries()->count());
}

} // namespace

BENCHMARK(BM_BuildLineIndex)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReduceLine)->Arg(1000)->Arg(300)->Arg(50)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThinMarkers)->Arg(1000)->Arg(300)->Arg(50)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomAndRedraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    QApplication application(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
