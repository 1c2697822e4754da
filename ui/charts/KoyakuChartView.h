// The small-win pie `KoyakuChart`: `KoyakuSeries` with one slice per small win (2枚チェリー,
// 4枚チェリー, 山, 三尺玉, リプレイ) as large as its count, listed by label in the legend.
#pragma once

#include <QChartView>

class QPieSeries;
class RunReport;

class KoyakuChartView : public QChartView
{
    Q_OBJECT

public:
    explicit KoyakuChartView(QWidget* parent = nullptr);

    // Five slices from the report's small-win counts; a count of 0 still adds its slice.
    void showRun(const RunReport& report);
    void clearRun();

    QPieSeries* koyakuSeries() const { return series_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeLegend();

    QPieSeries* series_ = nullptr;
};
