// The small-win pie `KoyakuChart`: `KoyakuSeries` with one slice per small win (2枚チェリー,
// 4枚チェリー, 山, 三尺玉, リプレイ) as large as its count, listed by label in the legend.
#pragma once

#include <QChartView>

class QGraphicsItem;
class QPieSeries;
class RunReport;

class KoyakuChartView : public QChartView
{
    Q_OBJECT

public:
    explicit KoyakuChartView(QWidget* parent = nullptr);

    // Five slices from the report's small-win counts; a count of 0 still adds its slice. The
    // slices made with the view, or kept from the last display, are given the new counts when
    // their labels match. Before the first display the view shows no pie and no legend.
    void showRun(const RunReport& report);
    // Shows no pie and an empty legend until the next showRun(), which reuses the slices: the
    // series keeps them meanwhile, unseen.
    void clearRun();

    QPieSeries* koyakuSeries() const { return series_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeLegend();

    QPieSeries* series_ = nullptr;
    // Stands for the emptied legend while the pie is cleared.
    QGraphicsItem* emptyLegend_ = nullptr;
    // What the slices show: nothing before the first display; a run; or, after clearRun(),
    // nothing again but with the emptied legend's box, the slices kept for the next display.
    enum class Shown { nothing, run, cleared };
    Shown shown_ = Shown::nothing;
};
