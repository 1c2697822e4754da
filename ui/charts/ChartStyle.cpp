/*
 * Gives the run charts a shared look: a fixed colour for each normal result, fonts chosen by
 * family and pixel size, and the set-up for value axes and chart frames. tickInterval picks the
 * spacing that axes set up here, which are left with dynamic ticks, later take. The two
 * stackedLegendSize overloads size a legend whose entries stack downwards, and the second builds
 * on the first.
 */
#include "ui/charts/ChartStyle.h"

#include <algorithm>
#include <cmath>

#include <QBrush>
#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QPen>
#include <QValueAxis>

QColor resultColor(NormalResultCode code)
{
    // Replay and Big share blue. Every other code, including any not listed here, falls through to
    // black.
    switch (code) {
    case NormalCherry2:
        return chartcolor::red;
    case NormalCherry4:
        return chartcolor::fuchsia;
    case NormalYama:
        return chartcolor::green;
    case NormalSansyaku:
        return chartcolor::yellow;
    case NormalReplay:
    case NormalBig:
        return chartcolor::blue;
    default:
        return chartcolor::black;
    }
}

QFont chartFont(const QString& family, int pixelSize)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    return font;
}

QFont titleFont()
{
    return chartFont(QStringLiteral("MS UI Gothic"), 12);
}

QFont axisFont()
{
    return chartFont(QStringLiteral("ＭＳ Ｐ明朝"), 11);
}

QFont formFont()
{
    return chartFont(QStringLiteral("ＭＳ Ｐゴシック"), 12);
}

double tickInterval(double span, double pixels, double labelGap, double smallest)
{
    // A zero, negative or NaN span or pixel count returns smallest, so log10 below never sees a
    // value that is not positive.
    if (!(span > 0) || !(pixels > 0))
        return smallest;
    // wanted is the span of values that labelGap pixels cover. For a span of 1000 over 300 pixels
    // with a gap of 40, wanted is 133.3 and power is 100; 1×100 falls short, so the step is 2×100
    // = 200.
    const double wanted = span * labelGap / pixels;
    const double power = std::pow(10.0, std::floor(std::log10(wanted)));
    // This default is used when wanted lies above 5×power, e.g. wanted 700 with power 100 gives
    // 1000.
    double step = 10 * power;
    for (double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= wanted) {
            step = factor * power;
            break;
        }
    }
    return std::max(step, smallest);
}

void setUpValueAxis(QValueAxis* axis, const QString& title)
{
    axis->setTitleText(title);
    axis->setTitleFont(axisFont());
    axis->setTitleBrush(QBrush(chartcolor::black));
    axis->setLabelsFont(axisFont());
    axis->setLabelsColor(chartcolor::black);
    // Whole numbers as 64-bit values: axis ranges of a file's 32-bit balances reach beyond
    // the 32 bits that "%d" reads.
    axis->setLabelFormat(QStringLiteral("%lld"));
    axis->setLinePenColor(chartcolor::black);
    axis->setGridLinePen(QPen(QColor(128, 128, 128), 1, Qt::DotLine));
    axis->setMinorTickCount(0);
    // A placeholder range from 0 to 1, with ticks every 1 from 0, stands until the chart sets its
    // own range and interval.
    axis->setRange(0, 1);
    axis->setTickInterval(1);
    axis->setTickAnchor(0);
    axis->setTickType(QValueAxis::TicksDynamic);
}

void setUpChart(QChart* chart)
{
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setDropShadowEnabled(false);
    chart->setBackgroundPen(Qt::NoPen);
    chart->setPlotAreaBackgroundVisible(false);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
}

QGraphicsSimpleTextItem* addLeftTitle(QChart* chart, const QString& text)
{
    auto* title = new QGraphicsSimpleTextItem(text, chart);
    title->setFont(titleFont());
    title->setBrush(chartcolor::black);
    title->setPos(8, 3);
    return title;
}

QSizeF stackedLegendSize(QLegend* legend, qsizetype entries)
{
    qreal left = 0;
    qreal top = 0;
    qreal right = 0;
    qreal bottom = 0;
    legend->layout()->getContentsMargins(&left, &top, &right, &bottom);
    // The preferred size is taken as one entry plus the margins, so taking the margins away leaves
    // a single entry. That entry's height is then multiplied by the number of entries.
    const QSizeF entry = legend->effectiveSizeHint(Qt::PreferredSize) - QSizeF(left + right, top + bottom);
    return {entry.width() + left + right, static_cast<qreal>(entries) * entry.height() + top + bottom};
}

QSizeF stackedLegendSize(QLegend* legend, const QStringList& labels, const QStringList& shown)
{
    // The preferred width is that of the widest entry, shown or not; entries differ only by
    // their label's width.
    const QFontMetricsF metrics(legend->font());
    const auto widest = [&metrics](const QStringList& texts) {
        qreal width = 0;
        for (const QString& text : texts)
            width = std::max(width, metrics.horizontalAdvance(text));
        return width;
    };
    const QSizeF all = stackedLegendSize(legend, shown.size());
    // If the full width is 120, the widest label is 80 and the widest shown label is 50, the width
    // is 120 − 80 + 50 = 90.
    return {std::ceil(all.width() - widest(labels) + widest(shown)), all.height()};
}
