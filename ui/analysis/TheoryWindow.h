// 理論値: the machine's exact long-run figures per setting, from its tables alone, in two
// read-only tables whose selection Ctrl+C copies as tab-separated text; and 収支分布, the exact
// distribution of a run's final balance after Play数 games at each setting, drawn and tabled.
#pragma once

#include <array>
#include <cstdint>

#include <QWidget>

#include "analysis/BalanceDistribution.h"

class CopyableTable;
class QChartView;
class QLabel;
class QLineEdit;
class SettingDistributionsJob;

class TheoryWindow : public QWidget
{
    Q_OBJECT

public:
    explicit TheoryWindow(QWidget* parent = nullptr);

    // Settings 1 to 6 by row: BIG, REG and combined odds, each small win's odds, payout rate,
    // medals and yen per 1000 games.
    CopyableTable* settingsTable() const { return settings_; }
    // BIG and REG by row: average games, small-win games, net medals.
    CopyableTable* bonusTable() const { return bonuses_; }

    // 収支分布: Play数, the chart (one line per setting), the table beside it (settings 1 to 6 by
    // row: mean, standard deviation, P(収支 > 0), 5 %, 50 % and 95 % points, in yen) and the line
    // that refuses a bad Play数.
    QWidget* distributionPanel() const { return panel_; }
    QLineEdit* playCountEdit() const { return playCount_; }
    QChartView* distributionView() const { return chart_; }
    CopyableTable* distributionTable() const { return distribution_; }
    QLabel* distributionMessage() const { return message_; }
    // The games the chart and table show.
    std::int64_t distributionGames() const { return shownGames_; }
    // True while a long Play数 is being worked out off the window's thread.
    bool isWorking() const;

public slots:
    // Draws the distributions for the Play数 typed, or says why not and keeps the last drawing.
    void showDistribution();

private:
    // Draws at once for short runs; long ones are drawn when the job has worked them out.
    void drawDistributions(std::int64_t games);
    void showDistributions(std::int64_t games, const std::array<BalanceDistribution, 6>& all);

    CopyableTable* settings_;
    CopyableTable* bonuses_;
    QWidget* panel_;
    QLineEdit* playCount_;
    QChartView* chart_;
    CopyableTable* distribution_;
    QLabel* message_;
    SettingDistributionsJob* job_;
    std::int64_t shownGames_ = 0;
};
