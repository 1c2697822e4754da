// 多数回シミュレーション: many runs of Play数 games on every core, with their balance histogram,
// probability of profit, payout rate, percentiles, needed cash and longest gap. The job runs off
// the GUI thread; 中止 stops it keeping the runs that finished, and closing the dialog or the
// program stops it safely.
#pragma once

#include <memory>
#include <optional>

#include <QDialog>
#include <QString>

#include "ui/analysis/ManyRunsTask.h"

class CopyableTable;
class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QProgressBar;
class QPushButton;
class QTimer;
class UserDialogs;

class ManyRunsDialog : public QDialog
{
    Q_OBJECT

public:
    ManyRunsDialog(UserDialogs& dialogs, QWidget* parent = nullptr);
    ~ManyRunsDialog() override;

    // The inputs and buttons, by the captions of their labels.
    QLineEdit* playCountEdit() const { return playCount_; }
    QLineEdit* runCountEdit() const { return runCount_; }
    QComboBox* settingBox() const { return setting_; }
    QLineEdit* seedEdit() const { return seed_; }
    QPushButton* startButton() const { return start_; }
    QPushButton* stopButton() const { return stop_; }
    QPushButton* saveCsvButton() const { return saveCsv_; }
    QPushButton* savePngButton() const { return savePng_; }
    QProgressBar* progressBar() const { return progressBar_; }
    QLabel* progressLabel() const { return progressLabel_; }
    QLabel* summaryLabel() const { return summary_; }
    CopyableTable* table() const { return table_; }
    QChartView* histogramView() const { return histogram_; }
    // The exact distribution over the histogram, in expected runs per bin; none before a job
    // with an exact answer has ended.
    QLineSeries* exactLine() const { return exactLine_; }
    // Its counts on every bin it reaches, the line's points before thinning; they add up to the
    // runs done.
    const ExpectedBinCounts& exactCounts() const { return exactCounts_; }

    bool isRunning() const { return task_ != nullptr; }
    // The job shown last; nothing before the first one ends.
    const std::optional<ManyRunsTask::Outcome>& outcome() const { return outcome_; }

public slots:
    void startJob();
    void stopJob();
    void saveCsv();
    void savePng();
    // Closes the dialog; a running job is stopped as by 中止.
    void reject() override;

signals:
    // Emitted when a job has ended and its results are shown.
    void jobFinished();

private:
    void poll();
    void showProgress(const ManyRunsProgress& progress);
    void showOutcome();
    void showHistogram(const ManyRunsTask::Outcome& outcome);
    void clearResults();
    void setRunning(bool running);
    std::optional<ManyRunsRequest> requestFromInputs();

    UserDialogs& dialogs_;
    QLineEdit* playCount_;
    QLineEdit* runCount_;
    QComboBox* setting_;
    QLineEdit* seed_;
    QPushButton* start_;
    QPushButton* stop_;
    QPushButton* saveCsv_;
    QPushButton* savePng_;
    QProgressBar* progressBar_;
    QLabel* progressLabel_;
    QLabel* summary_;
    CopyableTable* table_;
    QChartView* histogram_;
    QLineSeries* exactLine_ = nullptr;
    ExpectedBinCounts exactCounts_;
    QTimer* pollTimer_;
    QString csvFileName_;
    QString pngFileName_;

    std::unique_ptr<ManyRunsTask> task_;
    std::optional<ManyRunsTask::Outcome> outcome_;
};
