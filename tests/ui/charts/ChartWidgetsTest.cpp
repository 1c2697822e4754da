// The three chart widgets driven as the main window drives them: a run is shown, marker switches
// flipped, the mouse zooms and scrolls; series, axes, legends and pixels are read back.
#include <QChart>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLinearGradient>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QScatterSeries>
#include <QSignalSpy>
#include <QTest>
#include <QValueAxis>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <ranges>
#include <span>
#include <tuple>
#include <vector>

#include "model/Random.h"
#include "record/SimulationRun.h"
#include "report/LineDecimation.h"
#include "report/RunReport.h"
#include "tests/common/WindowTestProgram.h"
#include "tests/ui/charts/ChartFixtures.h"
#include "ui/charts/BonusChartView.h"
#include "ui/charts/KoyakuChartView.h"
#include "ui/charts/SlumpChartView.h"

using namespace chartfixtures;

// Lets QTest data columns and QFETCH carry std::vector<int>. The marker rows store
// NormalResultCode values as plain ints and cast them back when switching markers, and the bar
// rows store heights the same way.
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// Exact colours for QCOMPARE against the slump pen, the BIG and REG bar colours and the outlines
// of bar marks. The component values must match exactly, so an antialiased pixel never equals
// them.
const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);

// Turns the view's shown line into fixture Points so it can be compared with smallRunLine through
// the defaulted ==. That equality compares doubles exactly, so any rounding in the view's points
// shows up as a failure.
std::vector<Point> lineOf(const SlumpChartView& view)
{
    std::vector<Point> points;
    for (const QPointF& point : view.shownLine())
        points.push_back({point.x(), point.y()});
    return points;
}

// The shown markers of one code as Points, with the ChartPoint coordinates widened to double. A
// code whose switch is off gives an empty vector, as the marker tests expect.
std::vector<Point> markersOf(const SlumpChartView& view, NormalResultCode code)
{
    std::vector<Point> points;
    for (const ChartPoint& point : view.shownMarkers(code))
        points.push_back({static_cast<double>(point.x), static_cast<double>(point.y)});
    return points;
}

// A hidden legend gives an empty list. Otherwise only the labels of visible legend markers are
// returned, in the legend's own order. An empty result therefore means either a hidden legend or
// no visible entry, and the tests accept both.
QStringList legendEntries(QChart* chart)
{
    QStringList entries;
    if (!chart->legend()->isVisible())
        return entries;
    for (QLegendMarker* marker : chart->legend()->markers())
        if (marker->isVisible())
            entries.append(marker->label());
    return entries;
}

// Lets the chart lay itself out, as the event loop does before painting.
void settle()
{
    // Several passes deliver events that were posted while earlier ones were being handled, such
    // as a relayout that follows a resize. A single pass could leave the plot area at its old
    // size.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Resizes before showing, so the first layout already has the final size. It then waits until the
// window is exposed, so that grabs and mapped coordinates refer to a laid-out chart.
template <class View>
void showSized(View& view, int width, int height)
{
    view.resize(width, height);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    settle();
}

// plotArea() is in the chart item's coordinates. It is mapped to the scene and then to the view,
// which gives the rectangle in the coordinates that mouse events sent to viewport() and
// plotPoint() use.
QRectF plotInView(const QChartView& view)
{
    return view.mapFromScene(view.chart()->mapToScene(view.chart()->plotArea())).boundingRect();
}

// Shares are measured from the plot's top-left corner, so a yShare of 0 is the top of the plot,
// where the highest value lies. For example, a plot with left 50 and width 500 gives x = 175 for
// an xShare of 0.25. toPoint() rounds to whole pixels.
QPoint plotPoint(const QChartView& view, double xShare, double yShare)
{
    const QRectF plot = plotInView(view);
    return QPointF(plot.left() + xShare * plot.width(), plot.top() + yShare * plot.height()).toPoint();
}

// One bonus per height, BIG and REG in turn, then a miss.
PlayHistory barsRun(const std::vector<std::int32_t>& heights)
{
    // Game numbers run 1..n, each with a gap equal to its height, BIG at even indexes and REG at
    // odd ones, and no bonus-game records follow. A closing miss at game n+1 ends the run. For
    // example, {183, 20} gives BIG at game 1 after 183, REG at game 2 after 20, then a miss at
    // game 3. The bar tests read these gaps back as the bar heights.
    PlayHistory history;
    std::int32_t game = 0;
    for (std::size_t i = 0; i < heights.size(); ++i)
        history.append(normalGame(++game, heights[i], i % 2 == 0 ? NormalBig : NormalReg, 0));
    history.append(normalGame(++game, 1, NormalMiss, 0));
    return history;
}

// The number of pixels whose colours differ by more than `tolerance` in some channel.
int differingPixels(const QImage& a, const QImage& b, int tolerance)
{
    // Walks the size of `a`, so `b` must be at least as large; callers compare the sizes first.
    // Only red, green and blue are checked. With a tolerance of 0, any difference in any channel
    // counts.
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) > tolerance || std::abs(p.green() - q.green()) > tolerance
                || std::abs(p.blue() - q.blue()) > tolerance)
                ++count;
        }
    }
    return count;
}

// Reseeds the shared generator on every call. A report of a given length is then the same in every
// test, whatever ran before, and the expected values computed beside a view use the same run.
RunReport seededReport(std::int32_t games)
{
    Slot slot;
    SeedRandom(20240611);
    PlayHistory history;
    runSimulation(slot, history, games, SettingChoice::chosen(6));
    return RunReport(std::move(history));
}

} // namespace

// QTest runs the private slots in their declared order, and each `_data` slot supplies the rows
// for the test of the same name.
class ChartWidgetsTest : public QObject
{
    Q_OBJECT

private slots:
    void slumpChartBeforeAnyRun();
    void slumpChartShowsEveryRecordAndFixesTheBottomAxis();
    void markerSeriesFollowTheirSwitches_data();
    void markerSeriesFollowTheirSwitches();
    void shownMarkersStayShownForTheNextRun();
    void everyDisplaySetsTheFullRunAgain();
    void leftDragZoomsIntoTheRectangle();
    void shortLeftDragDoesNotZoom();
    void rightDragScrollsAndItsReleaseDoesNotZoomOut_data();
    void rightDragScrollsAndItsReleaseDoesNotZoomOut();
    void doubleClickShowsTheFullRun();
    void aDragMayStartOnTheHintLabel();
    void aLargeRunIsReducedForTheVisibleRange();
    void theLineLooksAsTheSeriesWouldDrawIt_data();
    void theLineLooksAsTheSeriesWouldDrawIt();
    void markersLookAsTheSeriesWouldDrawThem();
    void markersOfAFileWithAnyNumbersStayInTheView();
    void oneRefreshPerUserAction_data();
    void oneRefreshPerUserAction();
    void theFullViewIsTheSameAfterAZoomAndAResize();
    void aLineReducedAsideEqualsTheLineReducedAtOnce_data();
    void aLineReducedAsideEqualsTheLineReducedAtOnce();
    void aViewGoneBeforeItsLineIsTakenWaitsForIt();
    void plotKeepsItsSizeWhenMarkersAreSwitched();
    void legendIsSizedFromTheShownEntries();
    void bonusChartShowsOneBarPerBonus();
    void bonusBarsArePaintedInTheirColours();
    void bonusChartOfARunWithoutBonus();
    void bonusChartZoomsAndResetsLikeTheSlumpChart();
    void barMarksAreWholeAtTheEdges();
    void barMarksStandOverTheirOwnBars_data();
    void barMarksStandOverTheirOwnBars();
    void crowdedMarksKeepTheTallerBars_data();
    void crowdedMarksKeepTheTallerBars();
    void everyMarkOfASeededRunIsWholeAndTheTallestIsMarked();
    void pieHasFiveSlicesEvenForZeroCounts_data();
    void pieHasFiveSlicesEvenForZeroCounts();
    void aPieShownAgainEqualsAFreshOne_data();
    void aPieShownAgainEqualsAFreshOne();
    void aClearedPieLooksEmptied();
    void aPieBeforeAnyRunShowsNothing();
};

// The state before any run: fixed titles, an X axis of 0..24, an empty line series, every marker
// switch off, and a grey-to-white background gradient.
void ChartWidgetsTest::slumpChartBeforeAnyRun()
{
    SlumpChartView view;
    showSized(view, 597, 213);

    QCOMPARE(view.title(), QStringLiteral("スランプグラフ"));
    QCOMPARE(view.axisX()->titleText(), QStringLiteral("play"));
    QCOMPARE(view.axisY()->titleText(), QStringLiteral("Medal"));
    QCOMPARE(view.axisX()->min(), 0.0);
    QCOMPARE(view.axisX()->max(), 24.0);

    QCOMPARE(view.slumpSeries()->objectName(), QStringLiteral("SlumpSeries"));
    QCOMPARE(view.slumpSeries()->pen().color(), kRed);
    QCOMPARE(view.slumpSeries()->pen().width(), 2);
    // The series holds no points: the view draws the line.
    QCOMPARE(view.slumpSeries()->count(), 0);
    QVERIFY(view.shownLine().empty());
    QVERIFY(view.lineItem());

    QStringList order;
    for (QAbstractSeries* series : view.chart()->series())
        order.append(series->name());
    // The line series comes first, followed by the marker series in this order. The legend tests
    // below expect their entries in the same order.
    QCOMPARE(order, (QStringList{"SlumpSeries", "Cherry4", "Cherry2", "Yama", "Sansyaku", "BIG", "REG"}));

    const std::vector<std::pair<NormalResultCode, QColor>> colours = {
        {NormalCherry4, QColor(255, 0, 255)},  {NormalCherry2, QColor(255, 0, 0)}, {NormalYama, QColor(0, 128, 0)},
        {NormalSansyaku, QColor(255, 255, 0)}, {NormalBig, QColor(0, 0, 255)},     {NormalReg, QColor(0, 0, 0)}};
    for (const auto& [code, colour] : colours) {
        QScatterSeries* series = view.markerSeries(code);
        QVERIFY(series);
        QCOMPARE(series->markerShape(), QScatterSeries::MarkerShapeCircle);
        QCOMPARE(series->color(), colour);
        QVERIFY(!series->isVisible());
        QVERIFY(!view.isMarkerVisible(code));
        QVERIFY(view.markerItem(code));
        QVERIFY(!view.markerItem(code)->isVisible());
        QVERIFY(view.shownMarkers(code).empty());
    }
    // Replays have no marker series, so markerSeries() returns null for NormalReplay. kMarkerOrder
    // is used below for the six codes that do have one.
    QVERIFY(!view.markerSeries(NormalReplay));
    QVERIFY(legendEntries(view.chart()).isEmpty());

    const QGradient* gradient = view.chart()->backgroundBrush().gradient();
    QVERIFY(gradient);
    QCOMPARE(gradient->stops().front().second, QColor(192, 192, 192));
    QCOMPARE(gradient->stops().back().second, QColor(255, 255, 255));
}

// The smallRun line holds its carried-over record at game 0, yet the X axis spans 1..10, so that
// point lies left of the axis start. The Y axis must cover -2..50 without a span wider than 100.
void ChartWidgetsTest::slumpChartShowsEveryRecordAndFixesTheBottomAxis()
{
    SlumpChartView view;
    showSized(view, 597, 213);
    const RunReport report(smallRun());
    view.showRun(report);
    settle();

    QCOMPARE(lineOf(view), smallRunLine);
    QCOMPARE(view.axisX()->min(), 1.0);
    QCOMPARE(view.axisX()->max(), 10.0);
    QVERIFY(view.axisY()->min() <= -2);
    QVERIFY(view.axisY()->max() >= 50);
    QVERIFY(view.axisY()->max() - view.axisY()->min() <= 100);
}

void ChartWidgetsTest::markerSeriesFollowTheirSwitches_data()
{
    QTest::addColumn<std::vector<int>>("switchedOn");
    QTest::addColumn<std::vector<int>>("switchedOff");
    QTest::addColumn<QStringList>("legend");

    // The six codes in an order unlike the legend's. In the "REG then both cherries" row, REG is
    // switched on first, yet the legend lists Cherry4, Cherry2, REG, which follows the chart's
    // series order and not the order of switching.
    const std::vector<int> all = {NormalReg, NormalBig, NormalSansyaku, NormalYama, NormalCherry2, NormalCherry4};
    QTest::newRow("none") << std::vector<int>{} << std::vector<int>{} << QStringList{};
    QTest::newRow("BIG") << std::vector<int>{NormalBig} << std::vector<int>{} << QStringList{"BIG"};
    QTest::newRow("REG then both cherries") << std::vector<int>{NormalReg, NormalCherry2, NormalCherry4}
                                            << std::vector<int>{} << QStringList{"Cherry4", "Cherry2", "REG"};
    QTest::newRow("all") << all << std::vector<int>{}
                         << QStringList{"Cherry4", "Cherry2", "Yama", "Sansyaku", "BIG", "REG"};
    QTest::newRow("all, then Yama and BIG off")
        << all << std::vector<int>{NormalYama, NormalBig} << QStringList{"Cherry4", "Cherry2", "Sansyaku", "REG"};
    QTest::newRow("all, then all off") << all << all << QStringList{};
}

void ChartWidgetsTest::markerSeriesFollowTheirSwitches()
{
    QFETCH(std::vector<int>, switchedOn);
    QFETCH(std::vector<int>, switchedOff);
    QFETCH(QStringList, legend);

    SlumpChartView view;
    showSized(view, 597, 213);
    const RunReport report(smallRun());
    view.showRun(report);
    for (int code : switchedOn)
        view.setMarkerVisible(static_cast<NormalResultCode>(code), true);
    for (int code : switchedOff)
        view.setMarkerVisible(static_cast<NormalResultCode>(code), false);
    settle();

    for (NormalResultCode code : SlumpChartView::kMarkerOrder) {
        // A code counts as on only if it was switched on and not switched off later. Every other
        // code must show no series, no item and no markers.
        const bool on = std::find(switchedOn.begin(), switchedOn.end(), code) != switchedOn.end()
                        && std::find(switchedOff.begin(), switchedOff.end(), code) == switchedOff.end();
        QScatterSeries* series = view.markerSeries(code);
        QCOMPARE(view.isMarkerVisible(code), on);
        QCOMPARE(series->isVisible(), on);
        QCOMPARE(view.markerItem(code)->isVisible(), on);
        QCOMPARE(markersOf(view, code), on ? smallRunMarkers(code) : std::vector<Point>{});
    }
    QCOMPARE(legendEntries(view.chart()), legend);
    // The line stays as it was.
    QCOMPARE(lineOf(view), smallRunLine);
}

// missOnlyRun has no BIG, so the switched-on BIG series is empty at first. The switch must survive
// the next showRun() and apply the new run's two BIG points.
void ChartWidgetsTest::shownMarkersStayShownForTheNextRun()
{
    SlumpChartView view;
    showSized(view, 597, 213);
    const RunReport first(missOnlyRun());
    view.showRun(first);
    view.setMarkerVisible(NormalBig, true);
    QVERIFY(view.shownMarkers(NormalBig).empty());

    const RunReport second(smallRun());
    view.showRun(second);
    QVERIFY(view.isMarkerVisible(NormalBig));
    QCOMPARE(markersOf(view, NormalBig), smallRunMarkers(NormalBig));
    QCOMPARE(legendEntries(view.chart()), QStringList{"BIG"});
}

// The ranges are read before the zoom, then compared exactly after the second showRun(). Showing a
// run resets a zoomed view to the full ranges.
void ChartWidgetsTest::everyDisplaySetsTheFullRunAgain()
{
    SlumpChartView view;
    showSized(view, 597, 213);
    const RunReport report(smallRun());
    view.showRun(report);
    const double yMin = view.axisY()->min();
    const double yMax = view.axisY()->max();

    // zoomTo() takes a rectangle in view coordinates, here 20–60% across the plot and 20–50% down
    // from its top. That moves the X start past game 1 and the Y top below the full maximum.
    view.zoomTo(QRectF(plotPoint(view, 0.2, 0.2), plotPoint(view, 0.6, 0.5)));
    QVERIFY(view.axisX()->min() > 1);
    QVERIFY(view.axisY()->max() < yMax);

    view.showRun(report);
    QCOMPARE(view.axisX()->min(), 1.0);
    QCOMPARE(view.axisX()->max(), 10.0);
    QCOMPARE(view.axisY()->min(), yMin);
    QCOMPARE(view.axisY()->max(), yMax);
}

void ChartWidgetsTest::leftDragZoomsIntoTheRectangle()
{
    SlumpChartView view;
    showSized(view, 597, 213);
    const RunReport report(smallRun());
    view.showRun(report);
    const double yMin = view.axisY()->min();
    const double yMax = view.axisY()->max();

    QWidget* viewport = view.viewport();
    // A left drag from 25% to 75% of the plot. The single move in between does not set the corner;
    // the release point does.
    QTest::mousePress(viewport, Qt::LeftButton, {}, plotPoint(view, 0.25, 0.25));
    QTest::mouseMove(viewport, plotPoint(view, 0.5, 0.5));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, plotPoint(view, 0.75, 0.75));

    // Within a pixel of the rectangle's corners.
    const double xPixel = 9 / plotInView(view).width();
    // The X range 1..10 spans 9 games. The expected X range is 1 + 0.25·9 = 3.25 to 1 + 0.75·9 =
    // 7.75, and the Y range is cut from the top by the same shares.
    const double yPixel = (yMax - yMin) / plotInView(view).height();
    QVERIFY(std::abs(view.axisX()->min() - (1 + 0.25 * 9)) <= xPixel);
    QVERIFY(std::abs(view.axisX()->max() - (1 + 0.75 * 9)) <= xPixel);
    QVERIFY(std::abs(view.axisY()->max() - (yMax - 0.25 * (yMax - yMin))) <= yPixel);
    QVERIFY(std::abs(view.axisY()->min() - (yMax - 0.75 * (yMax - yMin))) <= yPixel);
    // The line is recomputed for the new range: the records around it and every one inside.
    const std::vector<Point> shown = lineOf(view);
    // smallRun has three records at X 3: (3,-2), (3,10) and (3,25). The line starts at the last of
    // them, the last record left of 3.25. It ends at game 8, the first record right of 7.75.
    QCOMPARE(shown.front(), (Point{3, 25}));
    QCOMPARE(shown.back(), (Point{8, 50}));
}

void ChartWidgetsTest::shortLeftDragDoesNotZoom()
{
    SlumpChartView view;
    showSized(view, 597, 213);
    const RunReport report(smallRun());
    view.showRun(report);
    const QPoint start = plotPoint(view, 0.5, 0.5);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, start);
    // The horizontal extent is one pixel short of kMinimumZoomDrag while the vertical one is 40
    // pixels. The X range stays 1..10, so a short horizontal extent alone keeps the chart from
    // zooming.
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, start + QPoint(ZoomChartView::kMinimumZoomDrag - 1, 40));
    QCOMPARE(view.axisX()->min(), 1.0);
    QCOMPARE(view.axisX()->max(), 10.0);
}

void ChartWidgetsTest::rightDragScrollsAndItsReleaseDoesNotZoomOut_data()
{
    QTest::addColumn<QPoint>("drag");
    // Drags in pixels, along one axis at a time in both directions, with unequal lengths.
    QTest::newRow("right") << QPoint(60, 0);
    QTest::newRow("left") << QPoint(-90, 0);
    QTest::newRow("down") << QPoint(0, 20);
    QTest::newRow("up") << QPoint(0, -35);
}

void ChartWidgetsTest::rightDragScrollsAndItsReleaseDoesNotZoomOut()
{
    QFETCH(QPoint, drag);

    SlumpChartView view;
    showSized(view, 597, 213);
    const RunReport report(seededReport(1000));
    view.showRun(report);
    // Both spans are 200, which is why the expected shifts below scale the pixel drag by 200.
    view.setXRange(400, 600);
    view.setYRange(-100, 100);
    settle();
    const QRectF plot = plotInView(view);

    const QPoint start = plotPoint(view, 0.5, 0.5);
    QTest::mousePress(view.viewport(), Qt::RightButton, {}, start);
    // The pointer stops halfway and is then released at the full offset. The final ranges follow
    // the release point, and the right-button release must not be taken as a zoom-out.
    QTest::mouseMove(view.viewport(), start + drag / 2);
    QTest::mouseRelease(view.viewport(), Qt::RightButton, {}, start + drag);

    // The values follow the pointer: dragging right brings earlier games into view, dragging
    // down higher balances; the shown spans stay as they were.
    const double dx = drag.x() / plot.width() * 200;
    const double dy = drag.y() / plot.height() * 200;
    QVERIFY(std::abs(view.axisX()->min() - (400 - dx)) < 1e-6);
    QVERIFY(std::abs(view.axisX()->max() - (600 - dx)) < 1e-6);
    QVERIFY(std::abs(view.axisY()->min() - (-100 + dy)) < 1e-6);
    QVERIFY(std::abs(view.axisY()->max() - (100 + dy)) < 1e-6);
}

void ChartWidgetsTest::doubleClickShowsTheFullRun()
{
    SlumpChartView view;
    showSized(view, 597, 213);
    const RunReport report(smallRun());
    view.showRun(report);
    const double yMin = view.axisY()->min();
    const double yMax = view.axisY()->max();
    // A zoom into the upper left, then a double click anywhere in the plot. Ranges and line must
    // come back exactly as showRun() left them.
    view.zoomTo(QRectF(plotPoint(view, 0.1, 0.1), plotPoint(view, 0.3, 0.4)));

    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, plotPoint(view, 0.5, 0.5));
    QCOMPARE(view.axisX()->min(), 1.0);
    QCOMPARE(view.axisX()->max(), 10.0);
    QCOMPARE(view.axisY()->min(), yMin);
    QCOMPARE(view.axisY()->max(), yMax);
    QCOMPARE(lineOf(view), smallRunLine);
}

void ChartWidgetsTest::aDragMayStartOnTheHintLabel()
{
    // The main window's form lays its hint label over the chart.
    SlumpChartView view;
    // The label is a child of the view and overlaps the top of the plot. The test never sets
    // WA_TransparentForMouseEvents on it, yet it is found set once the view is shown.
    auto* hint = new QLabel(QStringLiteral("・マウスで範囲指定して拡大できます。"), &view);
    hint->setGeometry(124, 12, 383, 11);
    showSized(view, 597, 213);
    QVERIFY(hint->testAttribute(Qt::WA_TransparentForMouseEvents));
    const RunReport report(smallRun());
    view.showRun(report);

    // Pressed on the label, released over the plot: the events, sent to the window as the
    // system sends them, reach the chart, which zooms.
    QTest::mousePress(view.windowHandle(), Qt::LeftButton, {}, QPoint(200, 16));
    QTest::mouseMove(view.windowHandle(), QPoint(300, 80));
    QTest::mouseRelease(view.windowHandle(), Qt::LeftButton, {}, QPoint(400, 120));
    QVERIFY(view.axisX()->min() > 1);
    QVERIFY(view.axisX()->max() < 10);
}

// Three X ranges: the whole run of 10^5 games, 10^4 games, and 100 games. Each must show exactly
// the line and markers that the reduction functions give for the plot's pixel size.
void ChartWidgetsTest::aLargeRunIsReducedForTheVisibleRange()
{
    SlumpChartView view;
    showSized(view, 597, 213);
    const RunReport report(seededReport(100000));
    view.showRun(report);
    view.setMarkerVisible(NormalSansyaku, true);
    // The expected line and markers are built beside the view, from the same game rows, with
    // decimateSlumpLine() and MarkerThinner.
    const SlumpLineIndex line(report.gameRows());
    const std::vector<ChartPoint> markers = markerPoints(report.gameRows(), NormalSansyaku);

    for (const auto& [from, to] : std::vector<std::pair<double, double>>{{1, 100000}, {20000, 30000}, {50000, 50100}}) {
        view.setXRange(from, to);
        settle();
        const QRectF plot = view.chart()->plotArea();
        // The pixel columns of the plot, rounded up. For example, a width of 530.4 gives 531
        // columns.
        const int columns = static_cast<int>(std::ceil(plot.width()));
        std::vector<ChartPoint> expected;
        decimateSlumpLine(line, from, to, columns, expected);
        std::vector<Point> expectedPoints;
        for (const ChartPoint& point : expected)
            expectedPoints.push_back({static_cast<double>(point.x), static_cast<double>(point.y)});
        QCOMPARE(lineOf(view), expectedPoints);
        // A bound on the shown line of four points per column plus two. With 531 columns, that is
        // at most 2126 points, whatever the number of games in the range.
        QVERIFY(view.shownLine().size() <= static_cast<std::size_t>(4 * columns + 2));
        QCOMPARE(view.slumpSeries()->count(), 0);

        MarkerThinner thinner;
        // The window is the X range, the current Y axis and the plot's pixel size rounded up.
        // `expected` is reused here to hold the thinned markers. Because std::equal is given both
        // ends, the view must show exactly as many markers as the thinner keeps.
        const PlotWindow window{
            from, to, view.axisY()->min(), view.axisY()->max(), columns, static_cast<int>(std::ceil(plot.height()))};
        thinner.thin(markers, window, expected);
        QVERIFY(!expected.empty());
        QVERIFY(std::equal(expected.begin(), expected.end(), view.shownMarkers(NormalSansyaku).begin(),
                           view.shownMarkers(NormalSansyaku).end()));
    }
}

void ChartWidgetsTest::theLineLooksAsTheSeriesWouldDrawIt_data()
{
    QTest::addColumn<int>("games");
    QTest::addColumn<QString>("range");
    QTest::addColumn<int>("scale");

    // A one-game run and no run at all check that the line item draws nothing when the series
    // would draw nothing either.
    QTest::newRow("full view") << 3000 << "full" << 1;
    QTest::newRow("zoomed") << 3000 << "zoom" << 1;
    QTest::newRow("scrolled") << 3000 << "scroll" << 1;
    QTest::newRow("zoomed, drawn twice as large") << 3000 << "zoom" << 2;
    QTest::newRow("one game") << 1 << "full" << 1;
    QTest::newRow("before any run") << 0 << "full" << 1;
}

void ChartWidgetsTest::theLineLooksAsTheSeriesWouldDrawIt()
{
    QFETCH(int, games);
    QFETCH(QString, range);
    QFETCH(int, scale);

    // Inside a window, away from its corner, as the main window holds it.
    QWidget window;
    auto* chart = new SlumpChartView(&window);
    // The chart sits at an offset inside its parent, so that any mistake in mapping between the
    // view and the window would move the line in the grab.
    chart->setGeometry(13, 7, 597, 213);
    SlumpChartView& view = *chart;
    showSized(window, 620, 230);
    // With 0 games, the view gets no showRun() and keeps the state it had before any run.
    const RunReport report = games > 0 ? seededReport(games) : RunReport();
    if (games > 0)
        view.showRun(report);
    if (range != "full")
        view.zoomTo(QRectF(plotPoint(view, 0.2, 0.15), plotPoint(view, 0.45, 0.8)));
    if (range == "scroll")
        view.scrollBy(QPointF(-47, 13));
    settle();
    // At scale 1 the whole window is grabbed. At scale 2 the view alone is rendered into an image
    // twice its size, so the line must also match when it is painted at another scale.
    const auto picture = [&] {
        if (scale == 1)
            return window.grab().toImage();
        // As a printer or a scaled grab paints the chart.
        QImage image(view.size() * scale, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        view.render(&painter, QRectF(image.rect()), view.rect());
        return image;
    };
    const QImage drawn = picture();
    // More than one point is shown only for more than one game. One game gives at most one point,
    // and no run gives none.
    QCOMPARE(view.shownLine().size() > 1, games > 1);

    // The same points in the series itself, as Qt Charts draws a line series.
    view.slumpSeries()->replace(QList<QPointF>(view.shownLine().begin(), view.shownLine().end()));
    view.lineItem()->hide();
    settle();
    const QImage reference = picture();
    QCOMPARE(drawn.size(), reference.size());
    QCOMPARE(differingPixels(drawn, reference, 0), 0);
    // The line was drawn at all: the pictures differ from one without it.
    view.slumpSeries()->clear();
    settle();
    // With the series emptied, the picture changes only if there was a line of at least two
    // points. With fewer points, nothing was drawn in either picture.
    QCOMPARE(differingPixels(reference, picture(), 0) > 0, games > 1);
}

void ChartWidgetsTest::markersLookAsTheSeriesWouldDrawThem()
{
    // Inside a window, away from its corner, as the main window holds it.
    QWidget window;
    auto* chart = new SlumpChartView(&window);
    chart->setGeometry(13, 7, 597, 213);
    SlumpChartView& view = *chart;
    showSized(window, 620, 230);
    const RunReport report(seededReport(3000));
    view.showRun(report);
    for (NormalResultCode code : SlumpChartView::kMarkerOrder)
        view.setMarkerVisible(code, true);
    // A zoom that keeps most of the height. After it, the Sansyaku check makes sure the comparison
    // below covers at least some markers.
    view.zoomTo(QRectF(plotPoint(view, 0.1, 0.05), plotPoint(view, 0.5, 0.95)));
    settle();
    const QImage drawn = window.grab().toImage();
    QVERIFY(!view.shownMarkers(NormalSansyaku).empty());

    // The same markers as points of the series themselves, as Qt Charts draws a scatter series.
    for (NormalResultCode code : SlumpChartView::kMarkerOrder) {
        QList<QPointF> points;
        for (const ChartPoint& point : view.shownMarkers(code))
            points.append(QPointF(point.x, point.y));
        // Each code's shown markers go into its scatter series, and the view's marker item is
        // hidden, so the reference is drawn by Qt Charts.
        view.markerSeries(code)->replace(points);
        view.markerItem(code)->hide();
    }
    settle();
    const QImage reference = window.grab().toImage();
    QCOMPARE(drawn.size(), reference.size());
    // Positions a quarter of a pixel apart at most: only the soft edges of circles may differ.
    QCOMPARE(differingPixels(drawn, reference, 96), 0);
    // No channel may differ by more than 96 anywhere. Fewer than one pixel in 500 may differ by
    // more than 24. For the 620 × 230 window, that is under 285 pixels.
    QVERIFY(differingPixels(drawn, reference, 24) < drawn.width() * drawn.height() / 500);

    // Above the line, below the legend, each series over the ones before it.
    double z = 4;
    for (NormalResultCode code : SlumpChartView::kMarkerOrder) {
        QVERIFY(view.markerItem(code)->zValue() > z);
        z = view.markerItem(code)->zValue();
    }
    QVERIFY(z < view.chart()->legend()->zValue());
}

void ChartWidgetsTest::markersOfAFileWithAnyNumbersStayInTheView()
{
    // Game numbers that go down, repeat and reach the ends of the 32-bit range.
    const std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    const std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    PlayHistory history;
    for (const std::int32_t game : {100, 150, 160, -2000000000, kMin, 160, kMax, 200})
        for (NormalResultCode code : SlumpChartView::kMarkerOrder)
            history.append(normalGame(game, 1, code, std::array{kMax, kMin, 5}[history.records().size() % 3]));
    const RunReport report(std::move(history));
    SlumpChartView view;
    showSized(view, 597, 213);
    view.showRun(report);
    for (NormalResultCode code : SlumpChartView::kMarkerOrder)
        view.setMarkerVisible(code, true);
    // Two zooms: almost the whole plot, then its middle fifth. In both, every shown marker must
    // lie inside the axes despite the extreme game numbers and balances.
    for (const QRectF& zoom : {QRectF(plotPoint(view, 0.02, 0.02), plotPoint(view, 0.98, 0.98)),
                               QRectF(plotPoint(view, 0.4, 0.4), plotPoint(view, 0.6, 0.6))}) {
        view.zoomTo(zoom);
        settle();
        QVERIFY(!view.grab().isNull());
        for (NormalResultCode code : SlumpChartView::kMarkerOrder) {
            for (const ChartPoint& point : view.shownMarkers(code)) {
                QVERIFY(point.x >= view.axisX()->min() && point.x <= view.axisX()->max());
                QVERIFY(point.y >= view.axisY()->min() && point.y <= view.axisY()->max());
            }
        }
    }
    // After the double click, the X axis ends at 200, the game number of the last record, and not
    // at kMax, which appears earlier in the file.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, plotPoint(view, 0.5, 0.5));
    settle();
    QCOMPARE(view.axisX()->max(), 200.0);
    // The left axis reaches beyond 32 bits, and its labels say so.
    QVERIFY(view.axisY()->min() < kMin);
    QVERIFY(view.axisY()->max() > kMax);
    // Its end labels are whole: the room left of the plot holds their full text.
    const QFontMetricsF metrics(view.axisY()->labelsFont());
    for (const double end : {view.axisY()->min(), view.axisY()->max()}) {
        // Each end is printed as a whole number. Below kMin the label has at least eleven
        // characters, such as "-2147483649", and that text must fit left of the plot.
        const QString label = QString::number(static_cast<qint64>(end));
        QVERIFY2(metrics.horizontalAdvance(label) < view.chart()->plotArea().left(), qPrintable(label));
    }
    // The line holds its points by X, as the series keeps them.
    const std::vector<Point> line = lineOf(view);
    // The game numbers go down and repeat, yet the line's X values must not decrease.
    QVERIFY(std::is_sorted(line.begin(), line.end(), [](const Point& a, const Point& b) { return a.x < b.x; }));
}

void ChartWidgetsTest::oneRefreshPerUserAction_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("zoom") << "zoom";
    QTest::newRow("scroll") << "scroll";
    QTest::newRow("double click") << "double click";
    QTest::newRow("marker switched on") << "marker";
}

void ChartWidgetsTest::oneRefreshPerUserAction()
{
    QFETCH(QString, action);
    SlumpChartView view;
    showSized(view, 597, 213);
    const RunReport report(seededReport(5000));
    view.showRun(report);
    view.setMarkerVisible(NormalCherry2, true);
    view.zoomTo(QRectF(plotPoint(view, 0.2, 0.1), plotPoint(view, 0.7, 0.9)));
    settle();

    // The spy is created after the setup, so it counts only the line replacements caused by the
    // action below.
    const QSignalSpy lines(&view, &SlumpChartView::lineReplaced);
    const QPoint middle = plotPoint(view, 0.5, 0.5);
    if (action == "zoom") {
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, plotPoint(view, 0.3, 0.3));
        QTest::mouseMove(view.viewport(), middle);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, plotPoint(view, 0.6, 0.7));
    } else if (action == "scroll") {
        QTest::mousePress(view.viewport(), Qt::RightButton, {}, middle);
        // A right press and one move, with no release. The scroll is applied while the pointer
        // moves, and that must replace the line exactly once.
        QTest::mouseMove(view.viewport(), middle + QPoint(40, 20));
    } else if (action == "double click") {
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, middle);
    } else {
        view.setMarkerVisible(NormalYama, true);
    }
    // The line is reduced once for a change of both ranges, not once per axis, and not at all
    // for a marker switch.
    QCOMPARE(lines.count(), action == "marker" ? 0 : 1);
    // The marker switch refreshes its own markers without touching the line. The other actions
    // refresh the markers that were already on.
    QVERIFY(!view.shownMarkers(action == "marker" ? NormalYama : NormalCherry2).empty());
}

void ChartWidgetsTest::theFullViewIsTheSameAfterAZoomAndAResize()
{
    SlumpChartView view;
    showSized(view, 597, 213);
    const RunReport report(seededReport(20000));
    view.showRun(report);
    view.setMarkerVisible(NormalSansyaku, true);
    view.setMarkerVisible(NormalBig, true);
    settle();
    // The full-view line and markers of a 20000-game run, taken before any zoom, for comparison
    // after the double click.
    const std::vector<Point> line = lineOf(view);
    const std::vector<Point> sansyaku = markersOf(view, NormalSansyaku);
    const std::vector<Point> big = markersOf(view, NormalBig);

    view.zoomTo(QRectF(plotPoint(view, 0.2, 0.1), plotPoint(view, 0.4, 0.9)));
    QVERIFY(lineOf(view) != line);
    // REG is switched on only while zoomed, so its markers for the full view must be computed
    // after the double click and not kept from the zoomed range.
    view.setMarkerVisible(NormalReg, true);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, plotPoint(view, 0.5, 0.5));
    QCOMPARE(lineOf(view), line);
    QCOMPARE(markersOf(view, NormalSansyaku), sansyaku);
    QCOMPARE(markersOf(view, NormalBig), big);

    // A REG marker switched on while zoomed is thinned for the full view afresh.
    const SlumpLineIndex index(report.gameRows());
    const std::vector<ChartPoint> regs = markerPoints(report.gameRows(), NormalReg);
    // The lambda reads the axes and the plot size when it is called, so after the resize below it
    // gives the thinning for the new size.
    const auto expectedMarkers = [&view, &regs] {
        const QSizeF plot = view.chart()->plotArea().size();
        MarkerThinner thinner;
        std::vector<ChartPoint> kept;
        thinner.thin(regs,
                     {view.axisX()->min(), view.axisX()->max(), view.axisY()->min(), view.axisY()->max(),
                      static_cast<int>(std::ceil(plot.width())), static_cast<int>(std::ceil(plot.height()))},
                     kept);
        return kept;
    };
    QVERIFY(std::ranges::equal(view.shownMarkers(NormalReg), expectedMarkers()));

    // A new plot size draws the full view for that size.
    view.resize(451, 199);
    settle();
    std::vector<ChartPoint> expectedLine;
    // The line expected after the resize: the same X range, decimated for the new plot width.
    decimateSlumpLine(index, view.axisX()->min(), view.axisX()->max(),
                      static_cast<int>(std::ceil(view.chart()->plotArea().width())), expectedLine);
    std::vector<Point> expectedPoints;
    for (const ChartPoint& point : expectedLine)
        expectedPoints.push_back({static_cast<double>(point.x), static_cast<double>(point.y)});
    QCOMPARE(lineOf(view), expectedPoints);
    QVERIFY(std::ranges::equal(view.shownMarkers(NormalReg), expectedMarkers()));
}

// What is done to a view between startRun() and completeRun().
enum class Meanwhile {
    // Each value names what act() does to both views between the start of the run and the
    // comparison.
    Nothing,
    Zoom,
    Resize,
    Clear,
    OtherRun,
};

void ChartWidgetsTest::aLineReducedAsideEqualsTheLineReducedAtOnce_data()
{
    QTest::addColumn<Meanwhile>("meanwhile");
    QTest::newRow("nothing") << Meanwhile::Nothing;
    QTest::newRow("zoom") << Meanwhile::Zoom;
    QTest::newRow("resize") << Meanwhile::Resize;
    QTest::newRow("clear") << Meanwhile::Clear;
    QTest::newRow("other run") << Meanwhile::OtherRun;
}

// A long run's line is reduced on another thread between startRun() and completeRun(); whatever
// the view does meanwhile, it ends as a view given the same run at once and the same actions.
void ChartWidgetsTest::aLineReducedAsideEqualsTheLineReducedAtOnce()
{
    QFETCH(Meanwhile, meanwhile);
    const RunReport report(seededReport(240000));
    // The run must be long enough for startRun() to reduce the line on another thread. `other` is
    // a longer run used by the OtherRun case.
    QVERIFY(report.recordCount() >= SlumpChartView::kLineAsideFrom);
    const RunReport other(seededReport(250000));

    SlumpChartView aside;
    SlumpChartView atOnce;
    // Both views get the same size and the BIG switch before any run, so their only difference is
    // how they receive the run.
    for (SlumpChartView* view : {&aside, &atOnce}) {
        showSized(*view, 597, 213);
        view->setMarkerVisible(NormalBig, true);
    }
    const auto act = [&](SlumpChartView& view) {
        switch (meanwhile) {
        case Meanwhile::Nothing:
            break;
        case Meanwhile::Zoom:
            // The ranges are set while the aside reduction may still be running. completeRun()
            // must not bring back the full view afterwards.
            view.setRanges(50000, 60000, -500, 500);
            break;
        case Meanwhile::Resize:
            view.resize(451, 199);
            settle();
            break;
        case Meanwhile::Clear:
            view.clearRun();
            break;
        case Meanwhile::OtherRun:
            view.showRun(other);
            break;
        }
    };
    // The order matters. The aside view starts its run, is acted on, then completes. The other
    // view shows the run at once and is then acted on the same way.
    aside.startRun(report);
    act(aside);
    aside.completeRun();
    atOnce.showRun(report);
    act(atOnce);
    settle();

    QCOMPARE(lineOf(aside), lineOf(atOnce));
    QCOMPARE(markersOf(aside, NormalBig), markersOf(atOnce, NormalBig));
    // Only with nothing done in between is the aside line also checked against a direct decimation
    // for the full ranges and the current plot width.
    if (meanwhile == Meanwhile::Nothing) {
        const QSizeF plot = aside.chart()->plotArea().size();
        std::vector<ChartPoint> expected;
        decimateSlumpLine(SlumpLineIndex(report.gameRows()), aside.axisX()->min(), aside.axisX()->max(),
                          static_cast<int>(std::ceil(plot.width())), expected);
        QVERIFY(std::ranges::equal(aside.shownLine(), expected,
                                   [](const QPointF& a, const ChartPoint& b) { return a.x() == b.x && a.y() == b.y; }));
    }
    // The full view kept from the line reduced aside is the one drawn again after a zoom.
    for (SlumpChartView* view : {&aside, &atOnce}) {
        // A zoom followed by a reset must redraw the same full view on both views, including the
        // full view kept from the aside reduction.
        view->setRanges(1000, 2000, -100, 100);
        view->resetView();
    }
    QCOMPARE(lineOf(aside), lineOf(atOnce));
}

// The thread reads the view's run: a view destroyed before completeRun() waits for it.
void ChartWidgetsTest::aViewGoneBeforeItsLineIsTakenWaitsForIt()
{
    // Each pass destroys a view whose reduction was started but never completed. The test passes
    // if the destruction waits for that reduction and the loop ends without a crash.
    const RunReport report(seededReport(240000));
    for (int i = 0; i < 3; ++i) {
        SlumpChartView view;
        showSized(view, 597, 213);
        view.startRun(report);
    }
}

void ChartWidgetsTest::plotKeepsItsSizeWhenMarkersAreSwitched()
{
    SlumpChartView view;
    showSized(view, 597, 213);
    // With all six switches turned on one by one, then off, the plot area must keep the exact
    // rectangle it had with the plain line.
    const RunReport report(seededReport(10000));
    view.showRun(report);
    settle();
    const QRectF plot = view.chart()->plotArea();
    const QImage before = view.grab().toImage();
    for (NormalResultCode code : SlumpChartView::kMarkerOrder) {
        view.setMarkerVisible(code, true);
        settle();
        QCOMPARE(view.chart()->plotArea(), plot);
    }
    // The legend floats over the plot, inside the chart.
    const QRectF legend = view.chart()->legend()->geometry();
    // The legend overlaps the plot instead of taking space from it, and it stays inside the
    // chart's own rectangle.
    QVERIFY(legend.intersects(plot));
    QVERIFY(QRectF(QPointF(0, 0), view.chart()->size()).contains(legend));
    for (NormalResultCode code : SlumpChartView::kMarkerOrder) {
        view.setMarkerVisible(code, false);
        settle();
        QCOMPARE(view.chart()->plotArea(), plot);
    }
    // All off again: the picture of the plain line is back.
    QCOMPARE(differingPixels(view.grab().toImage(), before, 0), 0);
}

void ChartWidgetsTest::legendIsSizedFromTheShownEntries()
{
    SlumpChartView view;
    showSized(view, 597, 213);
    const RunReport report(smallRun());
    view.showRun(report);

    view.setMarkerVisible(NormalBig, true);
    settle();
    const QRectF big = view.chart()->legend()->geometry();
    view.setMarkerVisible(NormalBig, false);
    view.setMarkerVisible(NormalSansyaku, true);
    settle();
    const QRectF sansyaku = view.chart()->legend()->geometry();
    view.setMarkerVisible(NormalBig, true);
    settle();
    const QRectF both = view.chart()->legend()->geometry();

    // The BIG label alone gives a narrower legend than the Sansyaku one. Adding BIG to Sansyaku
    // keeps the width, so the widest label sets it, and it adds a row of height. The legend's top
    // is fixed at 5.
    QVERIFY(big.width() < sansyaku.width());
    QCOMPARE(both.width(), sansyaku.width());
    QVERIFY(both.height() > sansyaku.height());
    QCOMPARE(sansyaku.top(), 5.0);
    QVERIFY(both.right() <= view.chart()->size().width());
}

void ChartWidgetsTest::bonusChartShowsOneBarPerBonus()
{
    BonusChartView view;
    showSized(view, 597, 149);
    const RunReport report(smallRun());
    view.showRun(report);

    const std::span<const BonusBar> bars = view.bars();
    // smallRun gives three bars. The bonus carried over at game 0 gives none. The heights 3, 2 and
    // 5 are the gaps of the BIG at game 3, the REG at game 5 and the BIG at game 10.
    QCOMPARE(bars.size(), std::size_t{3});
    const std::vector<std::tuple<std::int64_t, std::int32_t, bool>> expected = {
        {1, 3, true}, {2, 2, false}, {3, 5, true}};
    for (std::size_t i = 0; i < bars.size(); ++i) {
        QCOMPARE(bars[i].number, std::get<0>(expected[i]));
        QCOMPARE(bars[i].height, std::get<1>(expected[i]));
        QCOMPARE(bars[i].isBig, std::get<2>(expected[i]));
        QCOMPARE(BonusChartView::barColor(bars[i]), bars[i].isBig ? kRed : kBlack);
    }
    QCOMPARE(view.title(), QStringLiteral("スランプグラフ"));
    QCOMPARE(view.axisX()->titleText(), QStringLiteral("ボーナス回数"));
    QCOMPARE(view.axisY()->titleText(), QStringLiteral("Play数"));
    QVERIFY(!view.chart()->legend()->isVisible());
    // The X axis reaches half a bar past the first and the last bar numbers, so 3 bars give
    // 0.5..3.5. The Y axis starts at 0.
    QCOMPARE(view.axisX()->min(), 0.5);
    QCOMPARE(view.axisX()->max(), 3.5);
    QCOMPARE(view.axisY()->min(), 0.0);
    QVERIFY(view.axisY()->max() >= 5);
}

void ChartWidgetsTest::bonusBarsArePaintedInTheirColours()
{
    BonusChartView view;
    showSized(view, 597, 149);
    const RunReport report(smallRun());
    view.showRun(report);
    settle();
    const QImage image = view.grab().toImage();
    const QRectF plot = plotInView(view);
    const double xMin = view.axisX()->min();
    const double xSpan = view.axisX()->max() - xMin;
    const double yMax = view.axisY()->max();
    const double ySpan = yMax - view.axisY()->min();
    // Inside each bar, a little above its foot, and between two bars.
    auto pixelAt = [&](double x, double y) {
        return image.pixelColor(
            QPointF(plot.left() + (x - xMin) / xSpan * plot.width(), plot.top() + (yMax - y) / ySpan * plot.height())
                .toPoint());
    };
    QCOMPARE(pixelAt(1, 1), kRed);
    QCOMPARE(pixelAt(2, 1), kBlack);
    QCOMPARE(pixelAt(3, 1), kRed);
    // (3, 4.5) is still inside the BIG bar of height 5. The last check lies above the REG bar of
    // height 2, and 1.5 falls between bars 1 and 2.
    QCOMPARE(pixelAt(3, 4.5), kRed);
    QVERIFY(pixelAt(1.5, 1) != kRed && pixelAt(1.5, 1) != kBlack);
    QVERIFY(pixelAt(2, 2.5) != kBlack); // above the REG bar of height 2
}

void ChartWidgetsTest::bonusChartOfARunWithoutBonus()
{
    BonusChartView view;
    showSized(view, 597, 149);
    const RunReport first(smallRun());
    view.showRun(first);
    const RunReport report(missOnlyRun());
    // A run without any bonus, shown after one with bars, leaves no bars, and the view still
    // paints.
    view.showRun(report);
    QVERIFY(view.bars().empty());
    QVERIFY(!view.grab().isNull());
}

void ChartWidgetsTest::bonusChartZoomsAndResetsLikeTheSlumpChart()
{
    BonusChartView view;
    showSized(view, 597, 149);
    const RunReport report(seededReport(20000));
    view.showRun(report);
    const double xMax = view.axisX()->max();
    // The full X range ends at the number of bonuses plus half a bar.
    QCOMPARE(xMax, static_cast<double>(report.bonusRows().size()) + 0.5);

    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, plotPoint(view, 0.4, 0.1));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, plotPoint(view, 0.6, 0.9));
    // The zoom keeps 40–60% of the width, so the new end must lie near the middle of the bar
    // numbers.
    QVERIFY(view.axisX()->max() < xMax / 2 + 30);
    QVERIFY(!view.grab().isNull());

    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, plotPoint(view, 0.5, 0.5));
    QCOMPARE(view.axisX()->min(), 0.5);
    QCOMPARE(view.axisX()->max(), xMax);
}

void ChartWidgetsTest::barMarksAreWholeAtTheEdges()
{
    // Wide numbers on the first and the last bar, which stand half a bar from the plot's edges.
    std::vector<std::int32_t> heights(40, 20);
    // The first bar is 183 tall, the last 10007, and bar 21 is 1068. The other 37 bars are 20
    // tall. The first and last marks must keep their own bars and texts.
    heights.front() = 183;
    heights.back() = 10007;
    heights[20] = 1068;
    BonusChartView view;
    showSized(view, 597, 149);
    const RunReport report(barsRun(heights));
    view.showRun(report);
    settle();

    const std::vector<BarMark> marks = view.marks();
    QVERIFY(marks.size() >= 3);
    QCOMPARE(marks.front().bar, std::size_t{0});
    QCOMPARE(marks.front().text, QStringLiteral("183"));
    QCOMPARE(marks.back().bar, heights.size() - 1);
    QCOMPARE(marks.back().text, QStringLiteral("10007"));
    const QRectF plot = plotInView(view);
    const QImage image = view.grab().toImage();
    for (const BarMark& mark : marks) {
        // The box is widened by one pixel to the right and bottom, because the outline is drawn on
        // those edges too, as the pixel checks below read it. The whole outline must then lie
        // inside the plot.
        QVERIFY2(plot.contains(mark.box.adjusted(0, 0, 1, 1)), qPrintable(mark.text));
        // Its whole outline is drawn: the left and right sides and the corners.
        const int middle = static_cast<int>(mark.box.center().y());
        QCOMPARE(image.pixelColor(static_cast<int>(mark.box.left()), middle), kBlack);
        QCOMPARE(image.pixelColor(static_cast<int>(mark.box.right()), middle), kBlack);
        QCOMPARE(image.pixelColor(mark.box.topLeft().toPoint()), kBlack);
        QCOMPARE(image.pixelColor(mark.box.bottomRight().toPoint()), kBlack);
    }
}

void ChartWidgetsTest::barMarksStandOverTheirOwnBars_data()
{
    // Bar n spans n ± 0.35. The view starts or ends inside bar 5 (index 4) or bar 16 (index 15).
    QTest::addColumn<double>("xMin");
    QTest::addColumn<double>("xMax");
    QTest::addColumn<bool>("cutBarMarked");
    // Bar 5 spans 4.65..5.35. A start at 5.3 leaves 0.05 of it visible. An end at 15.7 shows
    // 15.65..15.7 of bar 16. A start at 4.9 leaves 0.45 of bar 5's 0.7 visible.
    QTest::newRow("a sliver at the left axis") << 5.3 << 15.5 << false;
    QTest::newRow("a sliver at the right edge") << 5.5 << 15.7 << false;
    QTest::newRow("most of the bar at the left axis") << 4.9 << 15.5 << true;
}

void ChartWidgetsTest::barMarksStandOverTheirOwnBars()
{
    QFETCH(double, xMin);
    QFETCH(double, xMax);
    QFETCH(bool, cutBarMarked);
    // Every bar as tall as the next, so that no mark gives way to a taller bar's.
    std::vector<std::int32_t> heights(20, 100);
    heights[4] = 9999; // taller: its mark would win any overlap
    heights[15] = 9999;
    BonusChartView view;
    showSized(view, 597, 149);
    const RunReport report(barsRun(heights));
    view.showRun(report);
    // The range is set on the axis directly and not through the view's zoom, and the marks must
    // follow it.
    view.axisX()->setRange(xMin, xMax);
    settle();

    const std::vector<BarMark> marks = view.marks();
    QVERIFY(!marks.empty());
    const QRectF plot = plotInView(view);
    // The pixels per game of X. For example, a plot 500 wide showing 10.2 games gives about 49
    // pixels.
    const double pixelsPerBar = plot.width() / (xMax - xMin);
    bool cutBarHasMark = false;
    for (const BarMark& mark : marks) {
        const double number = static_cast<double>(mark.bar) + 1;
        // The visible part of the bar, clamped to the range. For example, with xMin 4.9, bar 5's
        // left edge becomes 4.9 and its right edge stays 5.35, so its middle is at 5.125.
        const double shownLeft = plot.left() + (std::max(number - 0.35, xMin) - xMin) * pixelsPerBar;
        const double shownRight = plot.left() + (std::min(number + 0.35, xMax) - xMin) * pixelsPerBar;
        // The middle of what shows of its bar lies under the mark.
        const double middle = (shownLeft + shownRight) / 2;
        // The mark must cover the middle of the visible part within a pixel either way.
        QVERIFY2(mark.box.left() <= middle + 1 && middle - 1 <= mark.box.right(), qPrintable(mark.text));
        cutBarHasMark = cutBarHasMark || mark.text == QStringLiteral("9999");
    }
    QCOMPARE(cutBarHasMark, cutBarMarked);
}

void ChartWidgetsTest::crowdedMarksKeepTheTallerBars_data()
{
    QTest::addColumn<std::vector<int>>("heights");
    QTest::addColumn<std::vector<int>>("unmarked");

    // 120 bars: about 4 pixels apart, so every mark is wider than the distance between bars.
    std::vector<int> tallBetweenShort(120, 3);
    tallBetweenShort[50] = 900;
    QTest::newRow("a tall bar among short ones keeps its mark") << tallBetweenShort << std::vector<int>{};
    std::vector<int> alternating;
    for (int i = 0; i < 30; ++i)
        alternating.push_back(i % 2 == 0 ? 900 : 10);
    QTest::newRow("marks side by side at different heights") << alternating << std::vector<int>{};
    // 120 bars at 500, with bar 61 (index 60) one higher. Its two neighbours, indexes 59 and 61,
    // must give up their marks to it.
    std::vector<int> level(120, 500);
    level[60] = 501;
    QTest::newRow("marks at one height: the taller bar wins") << level << std::vector<int>{59, 61};
}

void ChartWidgetsTest::crowdedMarksKeepTheTallerBars()
{
    QFETCH(std::vector<int>, heights);
    QFETCH(std::vector<int>, unmarked);

    BonusChartView view;
    showSized(view, 597, 149);
    const RunReport report(barsRun(std::vector<std::int32_t>(heights.begin(), heights.end())));
    view.showRun(report);
    settle();
    const std::vector<BarMark> marks = view.marks();

    std::vector<bool> marked(heights.size(), false);
    for (const BarMark& mark : marks)
        marked[mark.bar] = true;
    // No two marks may overlap once each box is widened by the pixel of its right and bottom
    // outline.
    for (std::size_t i = 0; i < marks.size(); ++i)
        for (std::size_t j = i + 1; j < marks.size(); ++j)
            QVERIFY(!marks[i].box.adjusted(0, 0, 1, 1).intersects(marks[j].box.adjusted(0, 0, 1, 1)));
    // The first tallest bar, by index. It must always be marked.
    const auto tallest = std::max_element(heights.begin(), heights.end()) - heights.begin();
    QVERIFY(marked[static_cast<std::size_t>(tallest)]);
    for (int bar : unmarked)
        QVERIFY2(!marked[static_cast<std::size_t>(bar)], qPrintable(QString::number(bar)));
    // Only the alternating row, of 30 bars, expects a mark on every bar.
    if (QTest::currentDataTag() == QLatin1String("marks side by side at different heights"))
        QCOMPARE(marks.size(), heights.size());
}

void ChartWidgetsTest::everyMarkOfASeededRunIsWholeAndTheTallestIsMarked()
{
    BonusChartView view;
    showSized(view, 597, 149);
    const RunReport report(seededReport(10000));
    view.showRun(report);
    settle();
    const std::vector<BarMark> marks = view.marks();
    const std::span<const BonusBar> bars = view.bars();
    QVERIFY(!marks.empty());
    const QRectF plot = plotInView(view);
    for (const BarMark& mark : marks) {
        QVERIFY(plot.contains(mark.box.adjusted(0, 0, 1, 1)));
        // Every mark shows its own bar's height and lies wholly inside the plot.
        QCOMPARE(mark.text, QString::number(bars[mark.bar].height));
    }
    // The first of the tallest bars, which must carry a mark.
    const auto tallest = std::max_element(bars.begin(), bars.end(),
                                          [](const BonusBar& a, const BonusBar& b) { return a.height < b.height; });
    const auto bar = static_cast<std::size_t>(tallest - bars.begin());
    QVERIFY(std::any_of(marks.begin(), marks.end(), [bar](const BarMark& mark) { return mark.bar == bar; }));
}

void ChartWidgetsTest::pieHasFiveSlicesEvenForZeroCounts_data()
{
    QTest::addColumn<bool>("smallWins");
    QTest::addColumn<QList<qreal>>("values");
    // smallRun has Cherry2 at games 1 and 9, and one each of Cherry4, Yama, Sansyaku and Replay.
    // In label order that gives 2, 1, 1, 1, 1. missOnlyRun gives five zeros.
    QTest::newRow("every small win") << true << QList<qreal>{2, 1, 1, 1, 1};
    QTest::newRow("no small win") << false << QList<qreal>{0, 0, 0, 0, 0};
}

void ChartWidgetsTest::pieHasFiveSlicesEvenForZeroCounts()
{
    QFETCH(bool, smallWins);
    QFETCH(QList<qreal>, values);

    KoyakuChartView view;
    showSized(view, 260, 173);
    const RunReport report(smallWins ? smallRun() : missOnlyRun());
    view.showRun(report);
    view.showRun(report); // a second display replaces the slices
    settle();

    const QStringList labels = {"2枚チェリー", "4枚チェリー", "山", "三尺玉", "リプレイ"};
    const QList<QColor> colours = {QColor(255, 0, 0), QColor(255, 0, 255), QColor(0, 128, 0), QColor(255, 255, 0),
                                   QColor(0, 0, 255)};
    // Always five slices after two displays, each keeping its label, its colour and a hidden slice
    // label, even when all values are 0.
    const QList<QPieSlice*> slices = view.koyakuSeries()->slices();
    QCOMPARE(slices.size(), 5);
    for (int i = 0; i < slices.size(); ++i) {
        QCOMPARE(slices[i]->label(), labels[i]);
        QCOMPARE(slices[i]->value(), values[i]);
        QCOMPARE(slices[i]->color(), colours[i]);
        QVERIFY(!slices[i]->isLabelVisible());
    }
    QCOMPARE(view.koyakuSeries()->objectName(), QStringLiteral("KoyakuSeries"));
    QVERIFY(view.chart()->title().isEmpty());
    // The legend lists all five labels, even in the all-zero row.
    QCOMPARE(legendEntries(view.chart()), labels);
    QVERIFY(!view.grab().isNull());
}

namespace {

// What a pie shows, slice by slice: label, value, share, angles, colour; then the legend's entries.
QStringList pieState(KoyakuChartView& view)
{
    QStringList state;
    // Percentages and angles are included, so two pies match only if their geometry matches too,
    // not just their values.
    for (QPieSlice* slice : view.koyakuSeries()->slices())
        state.append(QStringLiteral("%1 %2 %3 %4+%5 %6")
                         .arg(slice->label())
                         .arg(slice->value())
                         .arg(slice->percentage())
                         .arg(slice->startAngle())
                         .arg(slice->angleSpan())
                         .arg(slice->color().name()));
    state.append(legendEntries(view.chart()));
    return state;
}

PlayHistory smallWinsOnly(std::initializer_list<std::int32_t> results)
{
    PlayHistory history;
    std::int32_t game = 0;
    for (std::int32_t result : results) {
        ++game;
        history.append(normalGame(game, game, result, game));
    }
    return history;
}

} // namespace

void ChartWidgetsTest::aPieShownAgainEqualsAFreshOne_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("clearedBetween");
    // 0: every small win; 1: none; 2: cherries only; 3: replays only.
    QTest::newRow("every win, then none") << 0 << 1 << true;
    QTest::newRow("none, then every win") << 1 << 0 << true;
    QTest::newRow("cherries, then replays") << 2 << 3 << false;
    QTest::newRow("every win, then replays") << 0 << 3 << true;
    QTest::newRow("replays, then every win") << 3 << 0 << false;
}

void ChartWidgetsTest::aPieShownAgainEqualsAFreshOne()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, clearedBetween);
    // Index 0 is smallRun, 1 the run without wins, 2 cherries only, 3 replays only, as the data
    // rows number them.
    const std::array<RunReport, 4> reports = {RunReport(smallRun()), RunReport(missOnlyRun()),
                                              RunReport(smallWinsOnly({NormalCherry2, NormalCherry4, NormalCherry2})),
                                              RunReport(smallWinsOnly({NormalReplay, NormalReplay}))};

    KoyakuChartView again;
    showSized(again, 260, 173);
    again.showRun(reports[static_cast<std::size_t>(first)]);
    settle();
    // Some rows clear the pie between the two runs and some don't. Either way the second display
    // must match a pie that only ever showed the second run.
    if (clearedBetween)
        again.clearRun();
    again.showRun(reports[static_cast<std::size_t>(second)]);
    settle();

    KoyakuChartView fresh;
    showSized(fresh, 260, 173);
    fresh.showRun(reports[static_cast<std::size_t>(second)]);
    settle();

    // The same display with slices that the display itself makes, on a series emptied first.
    KoyakuChartView made;
    showSized(made, 260, 173);
    made.koyakuSeries()->clear();
    made.showRun(reports[static_cast<std::size_t>(second)]);
    settle();

    // And a view that gets its first display before it is first shown.
    KoyakuChartView late;
    late.resize(260, 173);
    late.showRun(reports[static_cast<std::size_t>(second)]);
    showSized(late, 260, 173);

    // The fresh view is the reference. The other three views must match it in slice state and in
    // every pixel.
    const QImage picture = fresh.grab().toImage();
    for (KoyakuChartView* view : {&again, &made, &late}) {
        QCOMPARE(pieState(*view), pieState(fresh));
        QCOMPARE(view->grab().toImage(), picture);
    }
}

void ChartWidgetsTest::aPieBeforeAnyRunShowsNothing()
{
    // No pie and no legend, as a series with no slices shows; clearRun() leaves it so.
    KoyakuChartView fresh;
    KoyakuChartView emptied;
    // This view's series is emptied before it is first shown, so its picture is that of a series
    // with no slices.
    emptied.koyakuSeries()->clear();
    for (KoyakuChartView* view : {&fresh, &emptied})
        showSized(*view, 260, 173);
    QVERIFY(legendEntries(fresh.chart()).isEmpty());
    QCOMPARE(fresh.grab().toImage(), emptied.grab().toImage());

    // clearRun() on a view that never showed a run. After a resize of both, it must still look
    // like the emptied view.
    fresh.clearRun();
    for (KoyakuChartView* view : {&fresh, &emptied})
        view->resize(300, 200);
    settle();
    QVERIFY(legendEntries(fresh.chart()).isEmpty());
    QCOMPARE(fresh.grab().toImage(), emptied.grab().toImage());
}

void ChartWidgetsTest::aClearedPieLooksEmptied()
{
    // clearRun() keeps the slices for the next display; what shows is what a series emptied of
    // its slices shows, before and after a resize.
    const RunReport report(smallRun());
    KoyakuChartView cleared;
    KoyakuChartView emptied;
    for (KoyakuChartView* view : {&cleared, &emptied}) {
        showSized(*view, 260, 173);
        view->showRun(report);
        settle();
    }
    cleared.clearRun();
    emptied.koyakuSeries()->clear();
    settle();
    QVERIFY(legendEntries(cleared.chart()).isEmpty());
    // The cleared view keeps its slices, yet it shows no legend entry and paints what the emptied
    // view paints.
    QCOMPARE(cleared.grab().toImage(), emptied.grab().toImage());

    for (KoyakuChartView* view : {&cleared, &emptied})
        view->resize(300, 200);
    settle();
    QCOMPARE(cleared.grab().toImage(), emptied.grab().toImage());

    // A new display after clearRun() must give the same slices and picture as a display on the
    // emptied series.
    cleared.showRun(report);
    emptied.showRun(report);
    settle();
    QCOMPARE(pieState(cleared), pieState(emptied));
    QCOMPARE(cleared.grab().toImage(), emptied.grab().toImage());
}

WINDOW_TEST_MAIN(ChartWidgetsTest)
#include "ChartWidgetsTest.moc"
