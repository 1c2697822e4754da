// 設定推測: which setting a machine is most likely on, and what its next games hold. G数, BIG
// and REG boxes start from the run on display and can be edited, so that a player can type what a
// hall's data counter shows; the window shows their observed odds beside each setting's exact
// odds, the posterior per setting (from the prior weights the player believes of the hall) as a
// bar chart, and この先の見込み: the exact distribution of the
// balance over the next Play数 games of a machine whose setting is drawn by the posterior.
// Non-modal; the main window hands it each run it displays.
#pragma once

#include <array>
#include <optional>

#include <QWidget>

#include "analysis/BalanceDistribution.h"
#include "analysis/SettingEstimate.h"

class CopyableTable;
class PriorEditor;
class QBarSet;
class QChartView;
class QLabel;
class QLineEdit;
class QLineSeries;
class QStackedWidget;
class QValueAxis;
class SettingDistributionsJob;
class UserDialogs;

class SettingEstimateWindow : public QWidget
{
    Q_OBJECT

public:
    // dialogs shows the refusal of a bad prior weight.
    explicit SettingEstimateWindow(UserDialogs& dialogs, QWidget* parent = nullptr);

    // Fills the count boxes with these counts and shows their estimate; empties them (the note)
    // when there are none.
    void showCounts(const std::optional<BonusCounts>& counts);

    const std::optional<SettingPosterior>& estimate() const { return estimate_; }
    // The exact outlook of the next games shown; empty while there is no estimate.
    const std::optional<BalanceDistribution>& outlook() const { return outlook_; }
    CopyableTable* table() const { return table_; }
    QBarSet* posteriorBars() const { return bars_; }
    QChartView* chartView() const { return chartView_; }
    QLabel* countsLabel() const { return counts_; }
    QLabel* verdictLabel() const { return verdict_; }
    QLineEdit* gamesEdit() const { return gamesEdit_; }
    QLineEdit* bigEdit() const { return bigEdit_; }
    QLineEdit* regEdit() const { return regEdit_; }
    QLineEdit* nextGamesEdit() const { return nextGamesEdit_; }
    // 期待収支, P(収支 > 0) and the 5 to 95 % range of the next games, as shown.
    QLabel* outlookLabel() const { return outlookText_; }
    QChartView* outlookChartView() const { return outlookView_; }
    // True while a long Play数 is being worked out off the window's thread.
    bool isWorkingOutOutlook() const;
    // The prior weights of settings 1 to 6 the posterior starts from, kept between starts.
    PriorEditor* priorEditor() const { return priorEditor_; }
    bool showsNote() const;

private:
    void updateEstimate();
    void showNote(const QString& text);
    void updateOutlook();
    void drawOutlook(const std::array<BalanceDistribution, 6>& perSetting);

    QLineEdit* gamesEdit_;
    QLineEdit* bigEdit_;
    QLineEdit* regEdit_;
    PriorEditor* priorEditor_;
    QStackedWidget* pages_;
    QLabel* note_;
    QLabel* counts_;
    CopyableTable* table_;
    QLabel* verdict_;
    QChartView* chartView_;
    QBarSet* bars_;
    QLineEdit* nextGamesEdit_;
    QLabel* outlookText_;
    QChartView* outlookView_;
    std::array<QLineSeries*, 6> settingLines_{};
    QLineSeries* mixtureLine_ = nullptr;
    QValueAxis* outlookX_ = nullptr;
    QValueAxis* outlookY_ = nullptr;
    std::optional<SettingPosterior> estimate_;
    std::optional<BalanceDistribution> outlook_;
    // The six settings' distributions for the Play数 typed.
    SettingDistributionsJob* job_;
};
