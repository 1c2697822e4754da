#include "SlumpChartView.h"

#include <algorithm>
#include <cmath>

#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLinearGradient>
#include <QPen>
#include <QScatterSeries>
#include <QValueAxis>

#include "ChartStyle.h"
#include "RunReport.h"

namespace {

// The legend's place in the chart, from the chart's top left corner.
constexpr QPointF kLegendPosition{520, 5};
// Room at the top for the title and the hint label beside it.
constexpr QMargins kPlotMargins{4, 22, 12, 0};
constexpr qreal kMarkerSize = 9;
// The range before any run is shown.
constexpr double kInitialXMin = 0;
constexpr double kInitialXMax = 24;

QString markerName(NormalResultCode code)
{
    switch (code) {
    case NormalCherry2:
        return QStringLiteral("Cherry2");
    case NormalCherry4:
        return QStringLiteral("Cherry4");
    case NormalYama:
        return QStringLiteral("Yama");
    case NormalSansyaku:
        return QStringLiteral("Sansyaku");
    case NormalBig:
        return QStringLiteral("BIG");
    case NormalReg:
        return QStringLiteral("REG");
    default:
        return {};
    }
}

void setLegendMarkersVisible(QLegend* legend, QAbstractSeries* series, bool visible)
{
    for (QLegendMarker* marker : legend->markers(series))
        marker->setVisible(visible);
}

} // namespace

SlumpChartView::SlumpChartView(QWidget* parent)
    : ZoomChartView(new QChart, parent)
{
    QChart* graph = chart();
    setUpChart(graph);
    // Silver at the top fading to white at the bottom, behind a clear plot area.
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, chartcolor::silver);
    gradient.setColorAt(1, chartcolor::white);
    graph->setBackgroundBrush(gradient);
    graph->setMargins(kPlotMargins);
    title_ = addLeftTitle(graph, QStringLiteral("スランプグラフ"));

    axisX_ = new QValueAxis(graph);
    setUpValueAxis(axisX_, QStringLiteral("play"));
    axisY_ = new QValueAxis(graph);
    setUpValueAxis(axisY_, QStringLiteral("Medal"));
    graph->addAxis(axisX_, Qt::AlignBottom);
    graph->addAxis(axisY_, Qt::AlignLeft);

    slumpSeries_ = new QLineSeries(graph);
    slumpSeries_->setObjectName(QStringLiteral("SlumpSeries"));
    slumpSeries_->setName(QStringLiteral("SlumpSeries"));
    slumpSeries_->setPen(QPen(chartcolor::red, 2));
    graph->addSeries(slumpSeries_);
    slumpSeries_->attachAxis(axisX_);
    slumpSeries_->attachAxis(axisY_);

    for (std::size_t i = 0; i < kMarkerOrder.size(); ++i) {
        Marker& marker = markers_[i];
        marker.code = kMarkerOrder[i];
        auto* series = new QScatterSeries(graph);
        series->setObjectName(markerName(marker.code));
        series->setName(markerName(marker.code));
        series->setMarkerShape(QScatterSeries::MarkerShapeCircle);
        series->setMarkerSize(kMarkerSize);
        series->setColor(resultColor(marker.code));
        // Outlined in their own colour: black rims would turn dense markers into a black band.
        series->setBorderColor(resultColor(marker.code));
        graph->addSeries(series);
        series->attachAxis(axisX_);
        series->attachAxis(axisY_);
        series->setVisible(false);
        marker.series = series;
    }

    QLegend* legend = graph->legend();
    legend->setFont(axisFont());
    legend->setLabelColor(chartcolor::black);
    legend->setAlignment(Qt::AlignLeft);
    legend->detachFromChart();
    legend->layout()->setContentsMargins(4, 4, 4, 4);
    legend->setBackgroundVisible(true);
    legend->setBrush(chartcolor::white);
    legend->setPen(QPen(chartcolor::black));
    legend->setZValue(100);
    setLegendMarkersVisible(legend, slumpSeries_, false);
    for (const Marker& marker : markers_)
        setLegendMarkersVisible(legend, marker.series, false);
    placeLegend();

    connect(axisX_, &QValueAxis::rangeChanged, this, &SlumpChartView::refresh);
    connect(axisY_, &QValueAxis::rangeChanged, this, &SlumpChartView::refresh);
    connect(graph, &QChart::plotAreaChanged, this, &SlumpChartView::refresh);
    setZoomAxes(axisX_, axisY_);
    resetView();
}

SlumpChartView::~SlumpChartView()
{
    // The chart outlives this part of the object; its signals must not reach refresh().
    disconnect(axisX_, nullptr, this, nullptr);
    disconnect(axisY_, nullptr, this, nullptr);
    disconnect(chart(), nullptr, this, nullptr);
}

void SlumpChartView::showRun(const RunReport& report)
{
    clearRun();
    if (report.empty())
        return;
    rows_ = report.gameRows();
    line_.assign(rows_);
    gameCount_ = report.gameCount();
    resetView();
}

void SlumpChartView::clearRun()
{
    rows_ = {};
    line_.clear();
    gameCount_ = 0;
    for (Marker& marker : markers_) {
        marker.points = {};
        marker.pointsFound = false;
    }
    refresh();
}

void SlumpChartView::resetView()
{
    // Both ranges change before the series are filled once for them.
    holdRefresh_ = true;
    if (gameCount_ > 1)
        setXRange(1, gameCount_);
    else if (gameCount_ == 1)
        setXRange(0.5, 1.5); // one game: 1 ... 1 would be an empty range
    else
        setXRange(kInitialXMin, kInitialXMax);

    if (line_.empty()) {
        setYRange(-10, 10);
    } else {
        // Out to the next labels beyond the lowest and highest balance.
        const double low = line_.minY();
        const double high = std::max<double>(line_.maxY(), low + 1);
        const double step = tickInterval(high - low, plotSize().height(), kYLabelGap, 1);
        setYRange(std::floor(low / step) * step, std::ceil(high / step) * step);
    }
    holdRefresh_ = false;
    refresh();
}

QScatterSeries* SlumpChartView::markerSeries(NormalResultCode code) const
{
    const Marker* marker = markerOf(code);
    return marker ? marker->series : nullptr;
}

QString SlumpChartView::title() const
{
    return title_->text();
}

void SlumpChartView::setMarkerVisible(NormalResultCode code, bool visible)
{
    Marker* marker = markerOf(code);
    if (!marker)
        return;
    marker->visible = visible;
    marker->series->setVisible(visible);
    setLegendMarkersVisible(chart()->legend(), marker->series, visible);
    refreshMarker(*marker, plotWindow());
    placeLegend();
}

bool SlumpChartView::isMarkerVisible(NormalResultCode code) const
{
    const Marker* marker = markerOf(code);
    return marker && marker->visible;
}

SlumpChartView::Marker* SlumpChartView::markerOf(NormalResultCode code)
{
    for (Marker& marker : markers_)
        if (marker.code == code)
            return &marker;
    return nullptr;
}

const SlumpChartView::Marker* SlumpChartView::markerOf(NormalResultCode code) const
{
    return const_cast<SlumpChartView*>(this)->markerOf(code);
}

PlotWindow SlumpChartView::plotWindow() const
{
    const QSizeF plot = plotSize();
    return {axisX_->min(),
            axisX_->max(),
            axisY_->min(),
            axisY_->max(),
            std::max(1, static_cast<int>(std::ceil(plot.width()))),
            std::max(1, static_cast<int>(std::ceil(plot.height())))};
}

void SlumpChartView::refresh()
{
    if (holdRefresh_)
        return;
    updateAxisTicks();
    const PlotWindow window = plotWindow();

    decimateSlumpLine(line_, window.xMin, window.xMax, window.width, points_);
    seriesPoints_.clear();
    seriesPoints_.reserve(static_cast<qsizetype>(points_.size()));
    for (const ChartPoint& point : points_)
        seriesPoints_.append(QPointF(point.x, point.y));
    slumpSeries_->replace(seriesPoints_);

    for (Marker& marker : markers_)
        refreshMarker(marker, window);
}

void SlumpChartView::refreshMarker(Marker& marker, const PlotWindow& window)
{
    if (!marker.visible || line_.empty()) {
        if (marker.series->count() > 0)
            marker.series->clear();
        return;
    }
    if (!marker.pointsFound) {
        marker.points = markerPoints(rows_, marker.code);
        marker.pointsFound = true;
    }
    thinner_.thin(marker.points, window, points_);
    seriesPoints_.clear();
    seriesPoints_.reserve(static_cast<qsizetype>(points_.size()));
    for (const ChartPoint& point : points_)
        seriesPoints_.append(QPointF(point.x, point.y));
    marker.series->replace(seriesPoints_);
}

void SlumpChartView::placeLegend()
{
    QLegend* legend = chart()->legend();
    const auto shown = std::count_if(markers_.begin(), markers_.end(), [](const Marker& marker) { return marker.visible; });
    legend->setVisible(shown > 0);
    if (shown == 0) {
        chart()->setMargins(kPlotMargins);
        return;
    }
    const QSizeF size = stackedLegendSize(legend, shown);
    // At its place unless that would cut it off at the chart's right edge.
    const qreal x = std::min(kLegendPosition.x(), chart()->size().width() - size.width() - 2);
    legend->setGeometry(QRectF(QPointF(x, kLegendPosition.y()), size));
    legend->update();
    // The plot keeps clear of the legend, so that no point hides under it.
    QMargins margins = kPlotMargins;
    margins.setRight(std::max(margins.right(), static_cast<int>(std::ceil(chart()->size().width() - x)) + 4));
    chart()->setMargins(margins);
}

void SlumpChartView::resizeEvent(QResizeEvent* event)
{
    ZoomChartView::resizeEvent(event);
    placeLegend();
}
