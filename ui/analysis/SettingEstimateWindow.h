// 設定推測: which setting the run on display was most likely played at. Shows the run's G, BIG
// and REG counts with their observed odds beside each setting's exact odds, and the posterior
// per setting as a bar chart. Non-modal; the main window hands it each run it displays.
#pragma once

#include <optional>

#include <QWidget>

#include "analysis/SettingEstimate.h"

class CopyableTable;
class QBarSet;
class QChartView;
class QLabel;
class QStackedWidget;

class SettingEstimateWindow : public QWidget
{
    Q_OBJECT

public:
    explicit SettingEstimateWindow(QWidget* parent = nullptr);

    // Shows the estimate for these counts; nothing shown (the note) when empty.
    void showCounts(const std::optional<BonusCounts>& counts);

    const std::optional<SettingPosterior>& estimate() const { return estimate_; }
    CopyableTable* table() const { return table_; }
    QBarSet* posteriorBars() const { return bars_; }
    QChartView* chartView() const { return chartView_; }
    QLabel* countsLabel() const { return counts_; }
    QLabel* verdictLabel() const { return verdict_; }
    bool showsNote() const;

private:
    QStackedWidget* pages_;
    QLabel* note_;
    QLabel* counts_;
    CopyableTable* table_;
    QLabel* verdict_;
    QChartView* chartView_;
    QBarSet* bars_;
    std::optional<SettingPosterior> estimate_;
};
