#include "ui/charts/SlumpChartView.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QChart>
#include <QGraphicsItem>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QScatterSeries>
#include <QThreadPool>
#include <QValueAxis>

#include "platform/UsableCores.h"
#include "report/RunReport.h"
#include "ui/charts/ChartStyle.h"

namespace {

// The legend's place in the chart, from the chart's top left corner.
constexpr QPointF kLegendPosition{520, 5};
// Room at the top for the title and the hint label beside it. The legend floats over the plot,
// so the plot keeps its size whichever markers are shown.
constexpr QMargins kPlotMargins{4, 22, 12, 0};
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

// An item of the chart's own laid over the plot area, whose corner is its origin.
class PlotAreaItem : public QGraphicsItem
{
public:
    using QGraphicsItem::QGraphicsItem;

    void setPlotArea(const QRectF& area)
    {
        if (area.topLeft() != pos() || area.size() != size_) {
            prepareGeometryChange();
            setPos(area.topLeft());
            size_ = area.size();
        }
    }

protected:
    QSizeF size_; // the plot area's
};

} // namespace

// Draws the line through points given in plot coordinates inside the plot area, with the pen of
// its series, one segment after the other as a line series draws its points.
class SlumpChartView::LineItem : public PlotAreaItem
{
public:
    LineItem(const QLineSeries& series, QGraphicsItem* parent) : PlotAreaItem(parent), pen_(series.pen())
    {
        setAcceptedMouseButtons(Qt::NoButton);
    }

    void setPoints(std::vector<QPointF> points)
    {
        points_ = std::move(points);
        update();
    }

    // The plot and the half pixel around it that the clip may take in.
    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), size_).adjusted(-1, -1, 1, 1); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        if (points_.size() < 2)
            return;
        painter->save();
        painter->setClipRect(clipRect());
        painter->setPen(pen_);
        painter->setBrush(Qt::NoBrush);
        for (std::size_t i = 1; i < points_.size(); ++i)
            painter->drawLine(points_[i - 1], points_[i]);
        painter->restore();
    }

private:
    // The plot area, widened to the whole pixels its fractional edges cut: a line along an edge
    // stays whole, and none is drawn beyond the pixels of the plot.
    QRectF clipRect() const
    {
        QRectF clip(QPointF(0, 0), size_);
        const double x1 = pos().x() - static_cast<int>(pos().x());
        const double y1 = pos().y() - static_cast<int>(pos().y());
        const double x2 = (size_.width() + 0.5) - static_cast<int>(size_.width() + 0.5);
        const double y2 = (size_.height() + 0.5) - static_cast<int>(size_.height() + 0.5);
        clip.adjust(-x1, -y1, std::max(x1, x2), std::max(y1, y2));
        return clip;
    }

    QPen pen_;
    std::vector<QPointF> points_;
};

// Draws the markers of one series inside the plot area: one circle per marker in the series'
// colours, as a scatter series draws its points, but from a picture of the circle made once for
// each quarter-pixel offset, so that a few thousand markers take one quick pass.
class SlumpChartView::MarkersItem : public PlotAreaItem
{
public:
    MarkersItem(const QScatterSeries& series, QGraphicsItem* parent)
        : PlotAreaItem(parent)
        , pen_(series.pen())
        , brush_(series.brush())
        , radius_(series.markerSize() / 2)
    {
        hide();
    }

    // Centres in item coordinates.
    void setCentres(std::vector<QPointF> centres)
    {
        // A scatter series sets its circles' corners half their outlined size before the point,
        // which puts each circle half the outline's width up and left of it; so do these.
        const double shift = pen_.style() == Qt::NoPen ? 0 : pen_.widthF() / 2;
        for (QPointF& centre : centres)
            centre -= QPointF(shift, shift);
        centres_ = std::move(centres);
        update();
    }

    QRectF boundingRect() const override { return {QPointF(0, 0), size_}; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        if (centres_.empty())
            return;
        painter->save();
        // The markers stay inside the plot, as the series' points are clipped to it.
        painter->setClipRect(boundingRect());
        const QTransform device = painter->deviceTransform();
        if (device.type() > QTransform::TxTranslate || !painter->testRenderHint(QPainter::Antialiasing)) {
            // A scaled picture (a printer, a zoomed grab): the circles themselves.
            painter->setPen(pen_);
            painter->setBrush(brush_);
            for (const QPointF& centre : centres_)
                painter->drawEllipse(centre, radius_, radius_);
        } else {
            // Each picture goes to whole device pixels, the one whose circle lies nearest the
            // marker's own offset within its pixel.
            const int half = spriteSize() / 2;
            for (const QPointF& centre : centres_) {
                const QPointF at = device.map(centre);
                const double x = std::floor(at.x());
                const double y = std::floor(at.y());
                int phaseX = static_cast<int>(std::lround((at.x() - x) * kPhases));
                int phaseY = static_cast<int>(std::lround((at.y() - y) * kPhases));
                const double left = x - half + phaseX / kPhases;
                const double top = y - half + phaseY / kPhases;
                phaseX %= kPhases;
                phaseY %= kPhases;
                painter->drawImage(centre + QPointF(left - at.x(), top - at.y()), sprite(phaseX, phaseY));
            }
        }
        painter->restore();
    }

private:
    static constexpr int kPhases = 4;

    int spriteSize() const { return static_cast<int>(std::ceil(2 * radius_ + pen_.widthF())) + 4; }

    // The circle centred a phase of a pixel right of and below the middle of its picture.
    const QImage& sprite(int phaseX, int phaseY)
    {
        QImage& image = sprites_[static_cast<std::size_t>(phaseY * kPhases + phaseX)];
        if (image.isNull()) {
            const int size = spriteSize();
            image = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(pen_);
            painter.setBrush(brush_);
            const QPointF centre(size / 2 + static_cast<double>(phaseX) / kPhases,
                                 size / 2 + static_cast<double>(phaseY) / kPhases);
            painter.drawEllipse(centre, radius_, radius_);
        }
        return image;
    }

    QPen pen_;
    QBrush brush_;
    double radius_;
    std::vector<QPointF> centres_;
    std::array<QImage, kPhases * kPhases> sprites_;
};

SlumpChartView::SlumpChartView(QWidget* parent) : ZoomChartView(new QChart, parent)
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
    // Where the series would draw it: at 4 among the chart's layers, above the axes and grid. Qt
    // Charts does not document its layers; the value is what its series take in Qt 6.4, and
    // markersLookAsTheSeriesWouldDrawThem and theLineLooksAsTheSeriesWouldDrawIt fail at a layer
    // that draws differently from the series (a line over or under the wrong items).
    lineItem_ = new LineItem(*slumpSeries_, graph);
    lineItem_->setZValue(4);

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
        // Drawn above the line and below the legend (which stands at 100), each series above
        // the one before.
        marker.item = new MarkersItem(*series, graph);
        marker.item->setZValue(4.5 + 0.01 * static_cast<double>(i));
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

    setZoomAxes(axisX_, axisY_);
    resetView();
}

SlumpChartView::~SlumpChartView()
{
    dropLineAside(); // the thread reads line_
}

void SlumpChartView::showRun(const RunReport& report)
{
    lineAsideWanted_ = false;
    showRunRows(report);
}

void SlumpChartView::startRun(const RunReport& report)
{
    lineAsideWanted_ = report.recordCount() >= kLineAsideFrom && usableCores() >= 2;
    showRunRows(report);
}

void SlumpChartView::completeRun()
{
    lineAsideWanted_ = false;
    if (lineAside_)
        requestRefresh(); // takes the line and draws it
}

void SlumpChartView::showRunRows(const RunReport& report)
{
    const RefreshHold hold(*this);
    clearRun();
    if (report.empty())
        return;
    rows_ = report.gameRows();
    line_.assign(rows_, report.slumpLineScan());
    gameCount_ = report.gameCount();
    resetView();
}

// Starts the reduction of the full view's line on a thread of the pool, which the view's own
// thread joins when it takes the line; the pool may have no thread free, or start it late.
void SlumpChartView::startLineAside(const PlotWindow& window)
{
    lineAside_ = std::make_shared<SharedLineReduction>(line_, window.xMin, window.xMax, window.width);
    lineAsideWindow_ = window;
    QThreadPool::globalInstance()->tryStart([reduction = lineAside_] { reduction->reduce(); });
}

// Finishes the line reduced aside and keeps it as the full view's, unless the full view has
// changed since it was started. A reduction that failed (out of memory) leaves the line to be
// reduced afresh on this thread, where a failure passes on as it always has.
void SlumpChartView::takeLineAside()
{
    if (!lineAside_)
        return;
    const std::shared_ptr<SharedLineReduction> reduction = std::move(lineAside_);
    if (!reduction->finish(points_)) {
        lineAsideWanted_ = false;
        return;
    }
    if (lineAsideWindow_ != fullWindow_)
        return;
    fullLine_.clear();
    fullLine_.reserve(points_.size());
    for (const ChartPoint& point : points_)
        fullLine_.emplace_back(point.x, point.y);
    fullLineKept_ = true;
}

void SlumpChartView::dropLineAside() noexcept
{
    if (lineAside_)
        lineAside_->abandon();
    lineAside_.reset();
}

void SlumpChartView::clearRun()
{
    dropLineAside(); // before the rows it reads go
    rows_ = {};
    line_.clear();
    gameCount_ = 0;
    for (Marker& marker : markers_) {
        marker.points = {};
        marker.pointsFound = false;
    }
    forgetFullView();
    requestRefresh();
}

void SlumpChartView::forgetFullView()
{
    fullWindow_ = {};
    fullLineKept_ = false;
    fullLine_.clear();
    for (Marker& marker : markers_) {
        marker.fullView = {};
        marker.fullViewKept = false;
    }
}

void SlumpChartView::resetView()
{
    // Both ranges change before the chart is refreshed once for them.
    const RefreshHold hold(*this);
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
    fullRanges_ = plotWindow();
    requestRefresh(); // a new run shows new points even where the ranges stay
}

QGraphicsItem* SlumpChartView::lineItem() const
{
    return lineItem_;
}

QScatterSeries* SlumpChartView::markerSeries(NormalResultCode code) const
{
    const Marker* marker = markerOf(code);
    return marker ? marker->series : nullptr;
}

std::span<const ChartPoint> SlumpChartView::shownMarkers(NormalResultCode code) const
{
    const Marker* marker = markerOf(code);
    return marker ? std::span<const ChartPoint>(marker->shown) : std::span<const ChartPoint>();
}

QGraphicsItem* SlumpChartView::markerItem(NormalResultCode code) const
{
    const Marker* marker = markerOf(code);
    return marker ? marker->item : nullptr;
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
    const PlotWindow window = plotWindow();
    // fullWindow_ is only ever a full view's window.
    refreshMarker(*marker, window, window == fullWindow_);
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
    takeLineAside();
    updateAxisTicks();
    const PlotWindow window = plotWindow();
    // The full view is kept for the plot's size it was drawn at.
    const bool fullView = window.xMin == fullRanges_.xMin && window.xMax == fullRanges_.xMax
                          && window.yMin == fullRanges_.yMin && window.yMax == fullRanges_.yMax;
    if (fullView && window != fullWindow_) {
        forgetFullView();
        fullWindow_ = window;
    }

    if (fullView && fullLineKept_) {
        shownLine_ = fullLine_;
    } else if (fullView && lineAsideWanted_) {
        startLineAside(window);
        shownLine_.clear(); // until the line reduced aside is taken
    } else {
        decimateSlumpLine(line_, window.xMin, window.xMax, window.width, points_);
        shownLine_.clear();
        shownLine_.reserve(points_.size());
        for (const ChartPoint& point : points_)
            shownLine_.emplace_back(point.x, point.y);
        if (fullView) {
            fullLine_ = shownLine_;
            fullLineKept_ = true;
        }
    }
    showLine(window);

    for (Marker& marker : markers_)
        refreshMarker(marker, window, fullView);
}

void SlumpChartView::showLine(const PlotWindow& window)
{
    // Where the chart puts a point of its series: the plot's corner plus the value's offset.
    const QRectF plot = chart()->plotArea();
    lineItem_->setPlotArea(plot);
    const double xScale = plot.width() / (window.xMax - window.xMin);
    const double yScale = plot.height() / (window.yMax - window.yMin);
    std::vector<QPointF> points;
    points.reserve(shownLine_.size());
    for (const QPointF& point : shownLine_)
        points.emplace_back((point.x() - window.xMin) * xScale, (point.y() - window.yMin) * -yScale + plot.height());
    lineItem_->setPoints(std::move(points));
    emit lineReplaced();
}

void SlumpChartView::refreshMarker(Marker& marker, const PlotWindow& window, bool fullView)
{
    marker.item->setVisible(marker.visible);
    if (!marker.visible || line_.empty()) {
        marker.shown.clear();
        marker.item->setCentres({});
        return;
    }
    if (!marker.pointsFound) {
        marker.points = MarkerSeries(markerPoints(rows_, marker.code));
        marker.pointsFound = true;
    }
    if (fullView && marker.fullViewKept) {
        marker.shown = marker.fullView;
    } else {
        thinner_.thin(marker.points, window, marker.shown);
        if (fullView) {
            marker.fullView = marker.shown;
            marker.fullViewKept = true;
        }
    }

    // Where the chart puts a point of its series: the plot's corner plus the value's offset.
    const QRectF plot = chart()->plotArea();
    marker.item->setPlotArea(plot);
    const double xScale = plot.width() / (window.xMax - window.xMin);
    const double yScale = plot.height() / (window.yMax - window.yMin);
    std::vector<QPointF> centres;
    centres.reserve(marker.shown.size());
    for (const ChartPoint& point : marker.shown)
        centres.emplace_back((point.x - window.xMin) * xScale, (window.yMax - point.y) * yScale);
    marker.item->setCentres(std::move(centres));
}

void SlumpChartView::placeLegend()
{
    QLegend* legend = chart()->legend();
    QStringList labels;
    QStringList shown;
    for (const Marker& marker : markers_) {
        labels.append(marker.series->name());
        if (marker.visible)
            shown.append(marker.series->name());
    }
    legend->setVisible(!shown.isEmpty());
    if (shown.isEmpty())
        return;
    const QSizeF size = stackedLegendSize(legend, labels, shown);
    // At its place over the plot unless that would cut it off at the chart's right edge.
    const qreal x = std::min(kLegendPosition.x(), chart()->size().width() - size.width() - 2);
    legend->setGeometry(QRectF(QPointF(x, kLegendPosition.y()), size));
    legend->update();
}

void SlumpChartView::resizeEvent(QResizeEvent* event)
{
    ZoomChartView::resizeEvent(event);
    placeLegend();
}
