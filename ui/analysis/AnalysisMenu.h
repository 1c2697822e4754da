// The main window's 分析(&A) menu, between ファイル and ヘルプ: the setting estimate of the run on
// display, the machine's exact figures, many runs on every core, a hall's data table at once, the
// shown run's history as CSV
// and its charts as PNG files. The window tells it when a run is shown and when its history no
// longer holds the run on display.
#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include "analysis/SettingEstimate.h"

class HallTableWindow;
class ManyRunsDialog;
class PlayHistory;
class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class SettingEstimateWindow;
class TheoryWindow;
class QWidget;
class UserDialogs;

class AnalysisMenu : public QObject
{
    Q_OBJECT

public:
    // The parts of the main window the menu works with; they outlive it.
    struct WindowParts
    {
        QMenu& helpMenu;      // the menu goes in front of it
        QLabel& messagePanel; // where the menu's commands report, as the window's own do
        QWidget& slumpChart;  // the charts グラフ画像保存 saves: "_slump"
        QWidget& bonusChart;  // "_bonus"
        QWidget& koyakuChart; // "_koyaku"
    };

    // Adds the menu to window's menu bar in front of its help menu. history is the window's play
    // history, read by CSV出力; the pointer outlives the menu.
    static AnalysisMenu* install(QMainWindow& window, const WindowParts& parts, std::shared_ptr<UserDialogs> dialogs,
                                 const std::shared_ptr<PlayHistory>& history);

    // The history holds the run on display now (after a single run or an Open), with these counts.
    void runShown(const BonusCounts& counts);
    // The history is about to change, or has changed, without being shown.
    void forgetShownRun();

    QMenu* menu() const { return menu_; }
    QAction* estimateAction() const { return estimate_; }
    QAction* theoryAction() const { return theory_; }
    QAction* manyRunsAction() const { return manyRuns_; }
    QAction* hallTableAction() const { return hallTable_; }
    QAction* csvAction() const { return csv_; }
    QAction* graphsAction() const { return graphs_; }

    // The windows, once opened; nullptr before.
    SettingEstimateWindow* estimateWindow() const { return estimateWindow_; }
    TheoryWindow* theoryWindow() const { return theoryWindow_; }
    ManyRunsDialog* manyRunsDialog() const { return manyRunsDialog_; }
    HallTableWindow* hallTableWindow() const { return hallTableWindow_; }

public slots:
    void showEstimate();
    void showTheory();
    void showManyRuns();
    void showHallTable();
    void exportCsv();
    void saveGraphs();

private:
    AnalysisMenu(QMainWindow& window, const WindowParts& parts, std::shared_ptr<UserDialogs> dialogs,
                 const std::shared_ptr<PlayHistory>& history);
    void setMessage(const QString& text);
    // Once both windows with a prior are open, keeps their priors one.
    void linkPriors();

    QMainWindow& window_;
    WindowParts parts_;
    std::shared_ptr<UserDialogs> dialogs_;
    const std::shared_ptr<PlayHistory>& history_;
    QMenu* menu_ = nullptr;
    QAction* estimate_ = nullptr;
    QAction* theory_ = nullptr;
    QAction* manyRuns_ = nullptr;
    QAction* hallTable_ = nullptr;
    QAction* csv_ = nullptr;
    QAction* graphs_ = nullptr;
    SettingEstimateWindow* estimateWindow_ = nullptr;
    TheoryWindow* theoryWindow_ = nullptr;
    ManyRunsDialog* manyRunsDialog_ = nullptr;
    HallTableWindow* hallTableWindow_ = nullptr;

    // Counts of the run on display; nothing before the first.
    std::optional<BonusCounts> shownCounts_;
    // True while the history still holds the run on display.
    bool historyShown_ = false;
    QString csvFileName_;
    QString graphFileName_;
};
