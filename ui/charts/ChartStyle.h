// Colours, fonts and axis set-up shared by the charts of a run: the fixed palette of the
// series and the tick spacing that keeps axis labels apart at any zoom.
#pragma once

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include "model/Slot.h"

class QChart;
class QGraphicsSimpleTextItem;
class QLegend;
class QValueAxis;

namespace chartcolor {
inline const QColor red{255, 0, 0};
inline const QColor fuchsia{255, 0, 255};
inline const QColor green{0, 128, 0};
inline const QColor yellow{255, 255, 0};
inline const QColor blue{0, 0, 255};
inline const QColor black{0, 0, 0};
inline const QColor white{255, 255, 255};
inline const QColor silver{192, 192, 192};
} // namespace chartcolor

// Colour of the markers of a normal result and of its pie slice; black for results without one.
QColor resultColor(NormalResultCode code);

// The fonts the charts name; the application maps them onto installed fonts.
QFont chartFont(const QString& family, int pixelSize);
QFont titleFont(); // "MS UI Gothic"
QFont axisFont();  // "ＭＳ Ｐ明朝", axis labels, axis titles and the slump legend
QFont formFont();  // "ＭＳ Ｐゴシック", the window's font

// The distance between axis labels: 1, 2 or 5 times a power of ten, never below `smallest`,
// wide enough that labels on `pixels` of axis length stay at least `labelGap` pixels apart.
double tickInterval(double span, double pixels, double labelGap, double smallest);

// A value axis with a title, the axis font, whole-number labels and dotted grey grid lines.
void setUpValueAxis(QValueAxis* axis, const QString& title);

// A chart of the main window: no rounded corners or shadow, small margins, no animation.
void setUpChart(QChart* chart);

// A title drawn at the top left of the chart (Qt Charts only centres its own title).
QGraphicsSimpleTextItem* addLeftTitle(QChart* chart, const QString& text);

// The size of a legend whose `entries` entries stack downwards: its preferred size is that of its
// widest entry alone.
QSizeF stackedLegendSize(QLegend* legend, qsizetype entries);
// The same for a legend that lists only the entries labelled `shown` out of all it holds,
// `labels`: as wide as the widest shown entry.
QSizeF stackedLegendSize(QLegend* legend, const QStringList& labels, const QStringList& shown);
