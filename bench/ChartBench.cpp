// Speed of the slump graph for a run of 10^7 games (about 1.2 × 10^7 records): building its
// index, reducing the line and thinning the markers for a view, and what a user waits for in
// the widget: a zoom, a scroll step and the double-click back to the full view, each timed from
// the mouse event to the end of the repaint, as the event loop would run them.
//
// Run it on a real display (xvfb-run -a bench/chart_bench) to count the paint's way to the X
// server; on the offscreen platform the paint goes into memory only.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QValueAxis>

#include "model/Random.h"
#include "model/Slot.h"
#include "record/PlayHistory.h"
#include "record/SimulationRun.h"
#include "report/LineDecimation.h"
#include "report/RunReport.h"
#include "ui/charts/SlumpChartView.h"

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
        return RunReport(std::move(history));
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
        thinner.thin(
            markers,
            {from, to, static_cast<double>(line.minY()), static_cast<double>(line.maxY()), kPlotWidth, kPlotHeight},
            points);
        benchmark::DoNotOptimize(points.data());
    }
    state.counters["markers"] = static_cast<double>(markers.size());
    state.counters["points"] = static_cast<double>(points.size());
}

// The slump graph of the main window showing the recorded run, with every marker series shown
// or none.
class ShownChart
{
public:
    explicit ShownChart(bool markers)
    {
        view_.resize(597, 213);
        view_.show();
        view_.viewport()->installEventFilter(&paints_);
        settle();
        view_.showRun(recordedReport());
        for (NormalResultCode code : SlumpChartView::kMarkerOrder)
            view_.setMarkerVisible(code, markers);
        settle();
    }

    SlumpChartView& view() { return view_; }

    // A point of the plot given as shares of its width and height, in viewport coordinates.
    QPointF at(double xShare, double yShare) const
    {
        const QRectF plot = view_.mapFromScene(view_.chart()->mapToScene(view_.chart()->plotArea())).boundingRect();
        return {plot.left() + xShare * plot.width(), plot.top() + yShare * plot.height()};
    }

    void send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPointF position)
    {
        QMouseEvent event(type, position, view_.viewport()->mapToGlobal(position), button, held, Qt::NoModifier);
        QApplication::sendEvent(view_.viewport(), &event);
    }

    // Runs the event loop until the chart has been painted after what was sent, then waits for
    // the window system to take the picture.
    void repaintDone()
    {
        const int before = paints_.count;
        QElapsedTimer waited;
        waited.start();
        while (paints_.count == before && waited.elapsed() < 2000)
            QCoreApplication::processEvents();
        QGuiApplication::sync();
    }

    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QGuiApplication::sync();
    }

    // The left button dragged across a rectangle given as shares of the plot; the press and the
    // moves are not timed, as the user makes them before the zoom.
    void dragZoomUntilRelease(const std::array<double, 4>& rect)
    {
        send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at(rect[0], rect[1]));
        send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, at((rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2));
        send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, at(rect[2], rect[3]));
        settle();
    }

    void releaseZoom(const std::array<double, 4>& rect)
    {
        send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at(rect[2], rect[3]));
    }

    void doubleClick()
    {
        const QPointF middle = at(0.5, 0.5);
        send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, middle);
        send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, middle);
        send(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, middle);
        send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, middle);
    }

private:
    struct PaintCounter : QObject
    {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++count;
            return false;
        }
    };

    SlumpChartView view_;
    PaintCounter paints_;
};

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Zoom rectangles a user drags, as shares of the plot (left, top, right, bottom): wide and
// narrow, the widest keeping nearly the whole run in view.
const std::vector<std::array<double, 4>> kZoomRects = {{0.05, 0.05, 0.95, 0.95},
                                                       {0.1, 0.2, 0.6, 0.8},
                                                       {0.3, 0.1, 0.9, 0.9},
                                                       {0.45, 0.3, 0.55, 0.7},
                                                       {0.0, 0.4, 0.33, 0.6}};

// A zoom from the full view: the release of the left button after a drag. Argument: 1 with
// every marker series shown, 0 with none.
void BM_ZoomFromFullView(benchmark::State& state)
{
    ShownChart chart(state.range(0) != 0);
    std::size_t next = 0;
    for (auto _ : state) {
        const std::array<double, 4>& rect = kZoomRects[next++ % kZoomRects.size()];
        chart.view().resetView();
        chart.dragZoomUntilRelease(rect);
        const auto start = std::chrono::steady_clock::now();
        chart.releaseZoom(rect);
        chart.repaintDone();
        state.SetIterationTime(seconds(start));
    }
}

// A zoom inside a view already zoomed to about a tenth of the run.
void BM_ZoomWithinZoom(benchmark::State& state)
{
    ShownChart chart(state.range(0) != 0);
    std::size_t next = 0;
    for (auto _ : state) {
        const std::array<double, 4>& rect = kZoomRects[next++ % kZoomRects.size()];
        chart.view().resetView();
        const double from = 1 + (kGames * 0.9) * static_cast<double>(next % 7) / 7.0;
        chart.view().setXRange(from, from + kGames * 0.1);
        chart.dragZoomUntilRelease(rect);
        const auto start = std::chrono::steady_clock::now();
        chart.releaseZoom(rect);
        chart.repaintDone();
        state.SetIterationTime(seconds(start));
    }
}

// One step of a right-button scroll through a view of a third of the run: a mouse move of
// 30 pixels, back and forth.
void BM_ScrollStep(benchmark::State& state)
{
    ShownChart chart(state.range(0) != 0);
    chart.view().resetView();
    chart.dragZoomUntilRelease({0.33, 0.05, 0.66, 0.95});
    chart.releaseZoom({0.33, 0.05, 0.66, 0.95});
    chart.settle();
    const QPointF middle = chart.at(0.5, 0.5);
    chart.send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, middle);
    int step = 0;
    for (auto _ : state) {
        const double dx = (step++ / 8) % 2 == 0 ? 30 : -30;
        const QPointF to = middle + QPointF(dx * (step % 8 + 1), 0);
        const auto start = std::chrono::steady_clock::now();
        chart.send(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, to);
        chart.repaintDone();
        state.SetIterationTime(seconds(start));
    }
    chart.send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, middle);
}

// The double click that goes back to the full view, from a zoomed view.
void BM_FullViewByDoubleClick(benchmark::State& state)
{
    ShownChart chart(state.range(0) != 0);
    std::size_t next = 0;
    for (auto _ : state) {
        const std::array<double, 4>& rect = kZoomRects[next++ % kZoomRects.size()];
        chart.view().resetView();
        chart.dragZoomUntilRelease(rect);
        chart.releaseZoom(rect);
        chart.settle();
        const auto start = std::chrono::steady_clock::now();
        chart.doubleClick();
        chart.repaintDone();
        state.SetIterationTime(seconds(start));
    }
}

} // namespace

BENCHMARK(BM_BuildLineIndex)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReduceLine)->Arg(1000)->Arg(300)->Arg(50)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThinMarkers)->Arg(1000)->Arg(300)->Arg(50)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomFromFullView)->Arg(0)->Arg(1)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomWithinZoom)->Arg(0)->Arg(1)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollStep)->Arg(0)->Arg(1)->UseManualTime()->Iterations(48)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullViewByDoubleClick)->Arg(0)->Arg(1)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    QApplication application(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
