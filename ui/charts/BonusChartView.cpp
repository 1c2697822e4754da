#include "ui/charts/BonusChartView.h"

#include <algorithm>
#include <cmath>

#include <QChart>
#include <QFontMetrics>
#include <QGraphicsObject>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLinearGradient>
#include <QPainter>
#include <QValueAxis>

#include "report/RunReport.h"
#include "ui/charts/ChartStyle.h"

namespace {

constexpr double kBarWidth = 0.7; // share of the distance between bars
constexpr int kMarkPixelHeight = 11;

QFont markFont()
{
    return chartFont(QStringLiteral("ＭＳ Ｐゴシック"), kMarkPixelHeight);
}

} // namespace

// Paints the visible bars and their marks inside the plot area.
class BonusChartView::BarsItem : public QGraphicsObject
{
public:
    BarsItem(const BonusChartView& view, QGraphicsItem* parent) : QGraphicsObject(parent), view_(view)
    {
        setFlag(QGraphicsItem::ItemClipsToShape);
        // Above the grid and the axes' lines, below the legend.
        setZValue(10);
    }

    // At whole pixels, so that bars and marks drawn at whole item coordinates fill whole pixels.
    void setPlotArea(const QRectF& area)
    {
        prepareGeometryChange();
        setPos(std::round(area.left()), std::round(area.top()));
        size_ = area.size();
    }

    QRectF boundingRect() const override { return {QPointF(0, 0), size_}; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

    // The marks drawn for the current ranges, in item coordinates, left to right.
    std::vector<BarMark> marks();

private:
    // The bars in view, [first, last); false when none is.
    bool prepare(std::size_t& first, std::size_t& last);
    void paintEachBar(QPainter* painter, std::size_t first, std::size_t last);
    void paintColumns(QPainter* painter, std::size_t first, std::size_t last);
    std::vector<BarMark> layOutMarks(std::size_t first, std::size_t last) const;
    // Item coordinates of a value, held a little beyond the plot in floating point, so that any
    // height a file holds stays a small, drawable number.
    double toX(double value) const { return std::clamp((value - xMin_) * xScale_, -2.0, size_.width() + 2); }
    double toY(double value) const { return std::clamp((yMax_ - value) * yScale_, -2.0, size_.height() + 2); }

    const BonusChartView& view_;
    QSizeF size_;
    double xMin_ = 0;
    double xScale_ = 1;
    double yMin_ = 0;
    double yMax_ = 0;
    double yScale_ = 1;
};

bool BonusChartView::BarsItem::prepare(std::size_t& first, std::size_t& last)
{
    const std::span<const BonusBar> bars = view_.bars();
    const QValueAxis* axisX = view_.axisX();
    const QValueAxis* axisY = view_.axisY();
    if (bars.empty() || size_.isEmpty() || !(axisX->max() > axisX->min()) || !(axisY->max() > axisY->min()))
        return false;
    xMin_ = axisX->min();
    xScale_ = size_.width() / (axisX->max() - xMin_);
    yMin_ = axisY->min();
    yMax_ = axisY->max();
    yScale_ = size_.height() / (yMax_ - yMin_);

    // Bars are numbered 1 ... n, so the visible ones are found by their number.
    const double half = kBarWidth / 2;
    const double firstNumber = std::max(1.0, std::ceil(axisX->min() - half));
    const double lastNumber = std::min<double>(static_cast<double>(bars.size()), std::floor(axisX->max() + half));
    if (firstNumber > lastNumber)
        return false;
    first = static_cast<std::size_t>(firstNumber) - 1;
    last = static_cast<std::size_t>(lastNumber);
    return true;
}

void BonusChartView::BarsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    std::size_t first = 0;
    std::size_t last = 0;
    if (!prepare(first, last))
        return;
    painter->save();
    painter->setClipRect(boundingRect());
    painter->setRenderHint(QPainter::Antialiasing, false);
    if (xScale_ >= 2)
        paintEachBar(painter, first, last);
    else
        paintColumns(painter, first, last);
    painter->restore();
}

std::vector<BarMark> BonusChartView::BarsItem::marks()
{
    std::size_t first = 0;
    std::size_t last = 0;
    if (!prepare(first, last) || xScale_ < 2)
        return {};
    return layOutMarks(first, last);
}

void BonusChartView::BarsItem::paintEachBar(QPainter* painter, std::size_t first, std::size_t last)
{
    const std::span<const BonusBar> bars = view_.bars();
    const double half = kBarWidth / 2;
    const double base = std::round(toY(0));
    const bool outlined = xScale_ * kBarWidth >= 5;
    painter->setPen(outlined ? QPen(chartcolor::white, 1) : QPen(Qt::NoPen));
    for (std::size_t i = first; i < last; ++i) {
        const BonusBar& bar = bars[i];
        const double left = std::round(toX(bar.number - half));
        const double right = std::max(left + 1, std::round(toX(bar.number + half)));
        const QRectF rect(QPointF(left, std::round(toY(bar.height))), QPointF(right, base));
        painter->setBrush(barColor(bar));
        painter->drawRect(rect);
    }

    painter->setFont(markFont());
    painter->setPen(QPen(chartcolor::black, 1));
    painter->setBrush(chartcolor::white);
    for (const BarMark& mark : layOutMarks(first, last)) {
        painter->drawRect(mark.box);
        painter->drawText(mark.box, Qt::AlignCenter, mark.text);
    }
}

// Each mark stands centred above its bar (below the end of a bar that goes down), moved inward
// where that would reach beyond the plot, so its whole number always shows. Where marks would
// overlap, the taller bar keeps its mark: marks are placed from the tallest bar down, each only
// where it touches none placed before.
std::vector<BarMark> BonusChartView::BarsItem::layOutMarks(std::size_t first, std::size_t last) const
{
    const std::span<const BonusBar> bars = view_.bars();
    const QFontMetrics metrics(markFont());
    const double height = metrics.height() + 1;

    std::vector<BarMark> candidates;
    for (std::size_t i = first; i < last; ++i) {
        const BonusBar& bar = bars[i];
        // Bars wholly above or below the view show nothing to mark.
        if (std::max<double>(bar.height, 0) < yMin_ || std::min<double>(bar.height, 0) > yMax_)
            continue;
        // A bar mostly cut off at the plot's edge gets no mark: moved inward to show whole, the
        // mark would stand over the next bar, which would then seem to have two.
        const double barWidth = kBarWidth * xScale_;
        const double barLeft = (bar.number - kBarWidth / 2 - xMin_) * xScale_;
        const double shownLeft = std::max(barLeft, 0.0);
        const double shownRight = std::min(barLeft + barWidth, size_.width());
        if (shownRight - shownLeft < barWidth / 2)
            continue;
        const QString text = QString::number(bar.height);
        const double width = metrics.horizontalAdvance(text) + 4;
        const double centre = toX(static_cast<double>(bar.number));
        const double top = bar.height >= 0 ? toY(bar.height) - height - 3 : toY(bar.height) + 3;
        // A pixel clear of the plot's edges; the outline takes one more pixel right and below.
        const double left = std::clamp(std::round(centre - width / 2), 1.0, std::max(1.0, size_.width() - width - 2));
        const double y = std::clamp(std::round(top), 1.0, std::max(1.0, size_.height() - height - 2));
        // Moved inward, a mark still stands over the part of its bar that shows.
        const double shownCentre = (shownLeft + shownRight) / 2;
        if (shownCentre < left || shownCentre > left + width)
            continue;
        candidates.push_back({i, text, QRectF(left, y, width, height)});
    }

    std::vector<std::size_t> order(candidates.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return bars[candidates[a].bar].height > bars[candidates[b].bar].height;
    });
    std::vector<bool> kept(candidates.size(), false);
    std::vector<QRectF> taken;
    for (std::size_t index : order) {
        const QRectF area = candidates[index].box.adjusted(0, 0, 1, 1);
        if (std::none_of(taken.begin(), taken.end(), [&area](const QRectF& other) { return other.intersects(area); })) {
            taken.push_back(area);
            kept[index] = true;
        }
    }

    std::vector<BarMark> marks;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (kept[i])
            marks.push_back(std::move(candidates[i]));
    return marks;
}

void BonusChartView::BarsItem::paintColumns(QPainter* painter, std::size_t first, std::size_t last)
{
    // Tallest BIG and REG bar of each pixel column.
    const std::span<const BonusBar> bars = view_.bars();
    const int columns = static_cast<int>(std::ceil(size_.width()));
    std::vector<std::int32_t> tallestBig(static_cast<std::size_t>(columns), 0);
    std::vector<std::int32_t> tallestReg(static_cast<std::size_t>(columns), 0);
    for (std::size_t i = first; i < last; ++i) {
        const BonusBar& bar = bars[i];
        const int column =
            std::clamp(static_cast<int>(std::floor(toX(static_cast<double>(bar.number)))), 0, columns - 1);
        std::int32_t& tallest =
            bar.isBig ? tallestBig[static_cast<std::size_t>(column)] : tallestReg[static_cast<std::size_t>(column)];
        tallest = std::max(tallest, bar.height);
    }
    const double base = std::round(toY(0));
    painter->setPen(Qt::NoPen);
    for (int column = 0; column < columns; ++column) {
        const std::int32_t big = tallestBig[static_cast<std::size_t>(column)];
        const std::int32_t reg = tallestReg[static_cast<std::size_t>(column)];
        // The taller first, so that the shorter stays visible in front of it.
        const auto draw = [&](std::int32_t height, const QColor& colour) {
            if (height > 0)
                painter->fillRect(QRectF(QPointF(column, std::round(toY(height))), QPointF(column + 1, base)), colour);
        };
        if (big >= reg) {
            draw(big, chartcolor::red);
            draw(reg, chartcolor::black);
        } else {
            draw(reg, chartcolor::black);
            draw(big, chartcolor::red);
        }
    }
}

BonusChartView::BonusChartView(QWidget* parent) : ZoomChartView(new QChart, parent)
{
    QChart* graph = chart();
    setUpChart(graph);
    // White at the top fading to silver at the bottom.
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, chartcolor::white);
    gradient.setColorAt(1, chartcolor::silver);
    graph->setBackgroundBrush(gradient);
    graph->setMargins(QMargins(4, 18, 12, 0));
    graph->legend()->hide();
    title_ = addLeftTitle(graph, QStringLiteral("スランプグラフ"));

    axisX_ = new QValueAxis(graph);
    setUpValueAxis(axisX_, QStringLiteral("ボーナス回数"));
    axisY_ = new QValueAxis(graph);
    setUpValueAxis(axisY_, QStringLiteral("Play数"));
    graph->addAxis(axisX_, Qt::AlignBottom);
    graph->addAxis(axisY_, Qt::AlignLeft);

    barsItem_ = new BarsItem(*this, graph);
    barsItem_->setObjectName(QStringLiteral("SlumpBSeries"));

    setZoomAxes(axisX_, axisY_);
    resetView();
}

std::vector<BarMark> BonusChartView::marks() const
{
    std::vector<BarMark> marks = barsItem_->marks();
    for (BarMark& mark : marks)
        mark.box = viewportTransform().mapRect(barsItem_->mapRectToScene(mark.box));
    return marks;
}

QColor BonusChartView::barColor(const BonusBar& bar)
{
    return bar.isBig ? chartcolor::red : chartcolor::black;
}

QString BonusChartView::title() const
{
    return title_->text();
}

void BonusChartView::showRun(const RunReport& report)
{
    const std::span<const BonusRow> rows = report.bonusRows();
    bars_.clear();
    bars_.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        bars_.push_back(bonusBarOf(i, rows[i]));
    resetView();
}

void BonusChartView::clearRun()
{
    bars_.clear();
    requestRefresh();
}

void BonusChartView::resetView()
{
    const RefreshHold hold(*this);
    const double count = static_cast<double>(std::max<std::size_t>(bars_.size(), 1));
    setXRange(0.5, count + 0.5);

    std::int32_t tallest = 0;
    for (const BonusBar& bar : bars_)
        tallest = std::max(tallest, bar.height);
    // Room above the tallest bar for its mark.
    const double plotHeight = std::max(40.0, plotSize().height());
    const double markShare = std::min(0.5, (QFontMetrics(markFont()).height() + 8) / plotHeight);
    const double top = std::max(1.0, tallest / (1 - markShare));
    const double step = tickInterval(top, plotHeight, kYLabelGap, 1);
    setYRange(0, std::ceil(top / step) * step);
    requestRefresh(); // the bars change even where the ranges do not
}

void BonusChartView::refresh()
{
    barsItem_->setPlotArea(chart()->plotArea());
    updateAxisTicks();
    barsItem_->update();
}
