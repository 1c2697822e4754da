// The bonus graph `SlumpChart2`: one bar `SlumpBSeries` per bonus at X = 1, 2, ... as high as the
// normal games it took to win it, red for a BIG and black for a REG, each marked with its value.
//
// The bars are painted straight from their list for the visible range only: a run of ten
// million games wins some sixty thousand bonuses, which as one graphics item each would make
// every zoom slow. Where bars are narrower than a pixel each pixel column shows its tallest BIG
// and REG bar. Marks stay whole inside the plot and over their own bar (a bar mostly cut off at
// the plot's edge has none); where they would overlap, the taller bar's mark is kept.
#pragma once

#include <span>
#include <vector>

#include <QColor>
#include <QRectF>
#include <QString>

#include "report/BonusRows.h"
#include "ui/charts/ZoomChartView.h"

class QGraphicsSimpleTextItem;
class QValueAxis;
class RunReport;

// The mark of a bar as drawn: its bar's index, its text and its box.
struct BarMark
{
    std::size_t bar;
    QString text;
    QRectF box;
};

class BonusChartView : public ZoomChartView
{
    Q_OBJECT

public:
    explicit BonusChartView(QWidget* parent = nullptr);

    // Shows one bar per bonus row of report and the full view of them.
    void showRun(const RunReport& report);
    // Removes every bar; the axes keep their range.
    void clearRun();

    // Bottom axis around bars 1 ... n, left axis from 0 with room for the tallest bar's mark.
    void resetView() override;

    std::span<const BonusBar> bars() const { return bars_; }
    static QColor barColor(const BonusBar& bar);
    // The marks drawn for the current ranges, left to right, their boxes in view coordinates.
    // None where bars are drawn narrower than two pixels.
    std::vector<BarMark> marks() const;

    QValueAxis* axisX() const { return axisX_; }
    QValueAxis* axisY() const { return axisY_; }
    QString title() const;

private:
    class BarsItem;

    void refresh() override;

    std::vector<BonusBar> bars_;
    QValueAxis* axisX_ = nullptr;
    QValueAxis* axisY_ = nullptr;
    QGraphicsSimpleTextItem* title_ = nullptr;
    BarsItem* barsItem_ = nullptr;
};
