#include "KoyakuChartView.h"

#include <algorithm>
#include <cmath>

#include <QChart>
#include <QGraphicsLayout>
#include <QLegend>
#include <QPen>
#include <QPieSeries>
#include <QPieSlice>
#include <QStringList>

#include "ChartStyle.h"
#include "RunReport.h"

KoyakuChartView::KoyakuChartView(QWidget* parent)
    : QChartView(new QChart, parent)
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
}

void KoyakuChartView::showRun(const RunReport& report)
{
    const auto slices = report.pieSlices();
    QStringList labels;
    labels.reserve(static_cast<qsizetype>(slices.size()));
    for (const PieSlice& slice : slices)
        labels.append(QString::fromUtf8(slice.label.data(), static_cast<qsizetype>(slice.label.size())));

    // Slices and legend markers are costly to make (items, fonts, text layout): a display with
    // the same slices as the last one only sets their values. A series whose values add up to 0
    // keeps the angles of its last nonzero total, so such a pie is made anew: its slices then
    // all have no angle.
    const QList<QPieSlice*> kept = series_->slices();
    const bool sameSlices = std::equal(kept.begin(), kept.end(), labels.begin(), labels.end(),
                                       [](const QPieSlice* slice, const QString& label) { return slice->label() == label; });
    const bool anyCount = std::any_of(slices.begin(), slices.end(), [](const PieSlice& slice) { return slice.count != 0; });
    if (!sameSlices || !anyCount) {
        series_->clear();
        for (qsizetype i = 0; i < labels.size(); ++i) {
            QPieSlice* slice = series_->append(labels[i], static_cast<qreal>(slices[static_cast<std::size_t>(i)].count));
            slice->setColor(resultColor(static_cast<NormalResultCode>(i)));
            slice->setBorderColor(chartcolor::black);
            slice->setBorderWidth(1);
            slice->setLabelVisible(false);
        }
    } else {
        for (qsizetype i = 0; i < labels.size(); ++i)
            kept[i]->setValue(static_cast<qreal>(slices[static_cast<std::size_t>(i)].count));
    }
    if (!series_->isVisible()) {
        chart()->legend()->setMinimumSize(QSizeF(-1, -1));
        series_->setVisible(true);
    }
    placeLegend();
}

void KoyakuChartView::placeLegend()
{
    QLegend* legend = chart()->legend();
    const qsizetype entries = series_->isVisible() ? series_->count() : 0;
    legend->setVisible(entries > 0);
    if (entries == 0)
        return;
    const QSizeF size = stackedLegendSize(legend, entries);
    const QSizeF area = chart()->size();
    legend->setGeometry(QRectF(QPointF(area.width() - size.width() - 6, (area.height() - size.height()) / 2), size));
    legend->update();
    chart()->setMargins(QMargins(2, 2, static_cast<int>(std::ceil(size.width())) + 10, 2));
}

void KoyakuChartView::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    placeLegend();
}

void KoyakuChartView::clearRun()
{
    // Hidden, not removed: the next display reuses the slices. A hidden series shows no slice and
    // no legend entry; the legend box shrinks to its margins where it stands, as it does when its
    // entries are removed.
    if (!series_->isVisible())
        return;
    series_->setVisible(false);
    QLegend* legend = chart()->legend();
    qreal left = 0;
    qreal top = 0;
    qreal right = 0;
    qreal bottom = 0;
    legend->layout()->getContentsMargins(&left, &top, &right, &bottom);
    // Hidden entries still count in the legend's own minimum: the empty size is set as the
    // minimum until the next display.
    const QSizeF empty(left + right, top + bottom);
    legend->setMinimumSize(empty);
    legend->resize(empty);
}
