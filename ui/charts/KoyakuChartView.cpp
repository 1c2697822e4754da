#include "ui/charts/KoyakuChartView.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QChart>
#include <QGraphicsItem>
#include <QGraphicsLayout>
#include <QLegend>
#include <QPainter>
#include <QPen>
#include <QPieSeries>
#include <QPieSlice>
#include <QString>

#include "report/RunReport.h"
#include "ui/charts/ChartStyle.h"

namespace {

// The legend's box with no entries, drawn as the legend draws its background (corners of 5
// pixels given relative to the size). It stands in the legend's place while the pie is cleared,
// so that the legend keeps its entries and their layout: laying them out again shapes every
// label's text anew.
class EmptyLegendBox final : public QGraphicsItem
{
public:
    EmptyLegendBox(const QLegend* legend, QGraphicsItem* parent) : QGraphicsItem(parent), legend_(legend) {}

    void setSize(const QSizeF& size)
    {
        prepareGeometryChange();
        size_ = size;
    }

    QRectF boundingRect() const override
    {
        const qreal pen = std::max<qreal>(legend_->pen().widthF(), 1);
        return QRectF(QPointF(), size_).adjusted(-pen, -pen, pen, pen);
    }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QRectF box(QPointF(), size_);
        const auto roundness = [](qreal side) { return 100 * 5 / std::max(1, static_cast<int>(side)); };
        painter->setPen(legend_->pen());
        painter->setBrush(legend_->brush());
        painter->drawRoundedRect(box, roundness(box.width()), roundness(box.height()), Qt::RelativeSize);
    }

private:
    const QLegend* legend_;
    QSizeF size_;
};

QString sliceLabel(const PieSlice& slice)
{
    return QString::fromUtf8(slice.label.data(), static_cast<qsizetype>(slice.label.size()));
}

// Replaces the series' slices with new ones for these labels and counts.
void makeSlices(QPieSeries* series, const std::array<PieSlice, kSmallWinCount>& slices)
{
    series->clear();
    for (std::size_t i = 0; i < slices.size(); ++i) {
        QPieSlice* slice = series->append(sliceLabel(slices[i]), static_cast<qreal>(slices[i].count));
        slice->setColor(resultColor(static_cast<NormalResultCode>(i)));
        // A pen equal to a new slice's default one would leave the border unset, and the theme
        // would make it white once the pie has its size (in a view not yet shown, later than
        // now): no pen first makes the black border the slice's own.
        slice->setPen(QPen(Qt::NoPen));
        slice->setPen(QPen(chartcolor::black, 1));
        slice->setLabelVisible(false);
    }
}

} // namespace

KoyakuChartView::KoyakuChartView(QWidget* parent) : QChartView(new QChart, parent)
{
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    QChart* pie = chart();
    setUpChart(pie);
    pie->setBackgroundBrush(palette().color(QPalette::Window));
    pie->setMargins(QMargins(2, 2, 2, 2));

    series_ = new QPieSeries(pie);
    series_->setObjectName(QStringLiteral("KoyakuSeries"));
    series_->setPieSize(0.9);
    pie->addSeries(series_);

    // A box just large enough for the five labels, right of the pie and centred beside it.
    QLegend* legend = pie->legend();
    legend->setAlignment(Qt::AlignLeft);
    legend->detachFromChart();
    legend->layout()->setContentsMargins(4, 4, 4, 4);
    legend->setFont(formFont());
    legend->setLabelColor(chartcolor::black);
    legend->setBackgroundVisible(true);
    legend->setBrush(chartcolor::white);
    legend->setPen(QPen(chartcolor::black));

    auto* emptyLegend = new EmptyLegendBox(legend, legend->parentItem());
    emptyLegend->setZValue(legend->zValue());
    emptyLegend->hide();
    emptyLegend_ = emptyLegend;

    // The five slices and their legend entries are made now, with no counts, so that the first
    // display only sets their values as any later one does. Until then they stay unseen: no pie
    // and no legend, as a series with no slices shows.
    series_->setOpacity(0);
    makeSlices(series_, RunReport().pieSlices());
    placeLegend();
}

void KoyakuChartView::showRun(const RunReport& report)
{
    const auto slices = report.pieSlices();

    // Slices and legend markers are costly to make (items, fonts, text layout): a display with
    // the same slices as the last one, or as those made with the view, only sets their values.
    // A series whose values add up to 0 keeps the angles of its last nonzero total, so such a
    // pie is made anew: its slices then all have no angle.
    const QList<QPieSlice*> kept = series_->slices();
    const bool sameSlices =
        std::equal(kept.begin(), kept.end(), slices.begin(), slices.end(),
                   [](const QPieSlice* slice, const PieSlice& wanted) { return slice->label() == sliceLabel(wanted); });
    const bool anyCount =
        std::any_of(slices.begin(), slices.end(), [](const PieSlice& slice) { return slice.count != 0; });
    if (!sameSlices || !anyCount) {
        makeSlices(series_, slices);
    } else {
        for (std::size_t i = 0; i < slices.size(); ++i)
            kept[static_cast<qsizetype>(i)]->setValue(static_cast<qreal>(slices[i].count));
    }
    if (shown_ != Shown::run) {
        shown_ = Shown::run;
        emptyLegend_->hide();
        series_->setOpacity(1);
    }
    placeLegend();
}

void KoyakuChartView::placeLegend()
{
    QLegend* legend = chart()->legend();
    const qsizetype entries = series_->count();
    if (shown_ == Shown::cleared || entries == 0) {
        legend->setVisible(false);
        emptyLegend_->hide();
        return;
    }
    // Before the first display the legend is laid out all the same, shown for that moment only
    // (a hidden legend lays out no entries): laying out the entries shapes their labels' text,
    // which the first display then finds done, as any later one does.
    legend->setVisible(true);
    const QSizeF size = stackedLegendSize(legend, entries);
    const QSizeF area = chart()->size();
    legend->setGeometry(QRectF(QPointF(area.width() - size.width() - 6, (area.height() - size.height()) / 2), size));
    legend->update();
    chart()->setMargins(QMargins(2, 2, static_cast<int>(std::ceil(size.width())) + 10, 2));
    legend->setVisible(shown_ == Shown::run);
}

void KoyakuChartView::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    placeLegend();
}

void KoyakuChartView::clearRun()
{
    // The slices stay for the next display and are only made transparent. What shows is what an
    // emptied series shows: no pie, and the legend's box shrunk to its margins where it stands.
    if (shown_ != Shown::run || series_->count() == 0)
        return;
    shown_ = Shown::cleared;
    series_->setOpacity(0);
    QLegend* legend = chart()->legend();
    if (legend->isVisible()) {
        qreal left = 0;
        qreal top = 0;
        qreal right = 0;
        qreal bottom = 0;
        legend->layout()->getContentsMargins(&left, &top, &right, &bottom);
        auto* emptyLegend = static_cast<EmptyLegendBox*>(emptyLegend_);
        emptyLegend->setSize(QSizeF(left + right, top + bottom));
        emptyLegend->setPos(legend->pos());
        emptyLegend->show();
        legend->hide();
    }
}
