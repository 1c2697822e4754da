#include "KoyakuChartView.h"

#include <cmath>

#include <QChart>
#include <QGraphicsLayout>
#include <QLegend>
#include <QPen>
#include <QPieSeries>
#include <QPieSlice>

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
    clearRun();
    const auto slices = report.pieSlices();
    for (std::size_t i = 0; i < slices.size(); ++i) {
        const QString label = QString::fromUtf8(slices[i].label.data(), static_cast<qsizetype>(slices[i].label.size()));
        QPieSlice* slice = series_->append(label, static_cast<qreal>(slices[i].count));
        slice->setColor(resultColor(static_cast<NormalResultCode>(i)));
        slice->setBorderColor(chartcolor::black);
        slice->setBorderWidth(1);
        slice->setLabelVisible(false);
    }
    placeLegend();
}

void KoyakuChartView::placeLegend()
{
    QLegend* legend = chart()->legend();
    const qsizetype entries = series_->count();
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
    series_->clear();
}
