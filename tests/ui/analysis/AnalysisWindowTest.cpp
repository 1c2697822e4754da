// Drives the 分析 menu of the real main window offscreen: each item, with dialogs answered through
// the scripted dialogs, and its numbers checked against the analysis module for the same file or
// seed; stopping and closing in the middle of a job.
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QBarSet>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QValueAxis>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <csignal>
#include <memory>
#include <sstream>

#include "analysis/CsvFiles.h"
#include "analysis/ManyRuns.h"
#include "analysis/PayoutRateInterval.h"
#include "analysis/SettingEstimate.h"
#include "analysis/Theory.h"
#include "model/Random.h"
#include "record/SimFile.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/WindowTest.h"
#include "tests/common/WindowTestProgram.h"
#include "ui/Unit1.h"
#include "ui/analysis/AnalysisMenu.h"
#include "ui/analysis/AnalysisText.h"
#include "ui/analysis/BalanceHistogram.h"
#include "ui/analysis/CopyableTable.h"
#include "ui/analysis/GraphImages.h"
#include "ui/analysis/ManyRunsDialog.h"
#include "ui/analysis/SettingEstimateWindow.h"
#include "ui/analysis/TheoryWindow.h"

namespace {

// The reference for the dialog's job: each run index from 0 to runs − 1 is played alone through
// playOneRun, in order. The result is empty when runs is 0 or less.
std::vector<RunRow> rowsPlayedOneByOne(const ManyRunsRequest& request)
{
    std::vector<RunRow> rows;
    for (std::int64_t run = 0; run < request.runs; ++run)
        rows.push_back(playOneRun(request, run));
    return rows;
}

// Waits, serving events, until the dialog's job has ended; false on timeout.
bool waitForJob(const ManyRunsDialog& dialog, int timeoutMs = 120000)
{
    QElapsedTimer clock;
    clock.start();
    // The check comes before the wait, so a job that has already ended returns true at once. Each
    // 5 ms qWait delivers the dialog's progress and completion events.
    while (dialog.isRunning()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// NaN never equals itself under ==, so two NaNs count as equal here. This matters for figures that
// are NaN with too few runs, such as the standard error of a single run.
bool sameDouble(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

} // namespace

// init and cleanup bracket every test function, so each one starts from a new main window opened
// with seed 4242. The file dialogs and error boxes are answered and recorded by the scripted
// dialogs.
class AnalysisWindowTest : public WindowTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menuSitsBetweenFileAndHelp();
    void estimateFollowsTheShownRun();
    void estimateOfAnOpenedFileIsTheFilesEstimate();
    void estimateOfATieNamesNoSetting();
    void analysisWindowsOpenOverTheMainWindowAndClose_data();
    void analysisWindowsOpenOverTheMainWindowAndClose();
    void theoryTableShowsTheExactFigures();
    void ctrlCCopiesTheSelectionAsTsv();
    void manyRunsEqualTheLibrarysRunsForTheSeed();
    void manyRunsSavesTheStatsCsvAndTheHistogram();
    void manyRunsRefusesBadInput_data();
    void manyRunsRefusesBadInput();
    void stopKeepsTheFinishedRuns();
    void closingTheDialogMidJobStopsIt();
    void closingTheProgramMidJobIsSafe();
    void csvExportWritesTheShownHistory();
    void csvExportRefusesAfterABatch();
    void failedCsvExportIsReportedAndKeepsTheOldFile();
    void graphImagesAreSavedAtTheChartsSizes();

    void taggedFileNames_data();
    void taggedFileNames();
    void histogramBinsEveryRun();
    void payoutRateIntervalOfAHandCase();

private:
    // Looked up by type on every call, because closingTheProgramMidJobIsSafe replaces the main
    // window.
    AnalysisMenu* menu() const { return window->findChild<AnalysisMenu*>(); }
    // Opens the 多数回シミュレーション dialog through its menu item and fills the four fields without
    // starting a job. Callers press start themselves.
    ManyRunsDialog* manyRuns(const QString& plays, const QString& runs, const QString& setting, const QString& seed);
};

void AnalysisWindowTest::init()
{
    openWindow(4242u);
}

void AnalysisWindowTest::cleanup()
{
    closeWindow();
}

ManyRunsDialog* AnalysisWindowTest::manyRuns(const QString& plays, const QString& runs, const QString& setting,
                                             const QString& seed)
{
    // The menu is asked for the dialog only after the action has been triggered.
    action("AnalysisManyRunsMenu")->trigger();
    ManyRunsDialog* dialog = menu()->manyRunsDialog();
    dialog->playCountEdit()->setText(plays);
    dialog->runCountEdit()->setText(runs);
    dialog->settingBox()->setCurrentText(setting);
    dialog->seedEdit()->setText(seed);
    return dialog;
}

void AnalysisWindowTest::menuSitsBetweenFileAndHelp()
{
    QStringList titles;
    for (const QAction* item : window->menuBar()->actions())
        titles.append(item->text());
    QCOMPARE(titles,
             (QStringList{QStringLiteral("ファイル(&F)"), QStringLiteral("分析(&A)"), QStringLiteral("ヘルプ(&H)")}));

    QStringList items;
    // Separators are recorded as "-", so the comparison fixes their position as well.
    for (const QAction* item : part<QMenu>("AnalysisMenu")->actions())
        items.append(item->isSeparator() ? QStringLiteral("-") : item->text());
    QCOMPARE(items, (QStringList{QStringLiteral("設定推測(&E)..."), QStringLiteral("理論値(&T)..."),
                                 QStringLiteral("多数回シミュレーション(&M)..."),
                                 QStringLiteral("台データ一括推測(&D)..."), QStringLiteral("-"),
                                 QStringLiteral("CSV出力(&C)..."), QStringLiteral("グラフ画像保存(&P)...")}));
    // Like 保存: nothing to write before a run is shown.
    QVERIFY(!action("AnalysisCsvMenu")->isEnabled());
    QVERIFY(!action("AnalysisGraphMenu")->isEnabled());
    // The first argument is the Play数 and the second the setting; one shown run enables both
    // commands.
    runOnce(QStringLiteral("100"), QStringLiteral("1"));
    QVERIFY(action("AnalysisCsvMenu")->isEnabled());
    QVERIFY(action("AnalysisGraphMenu")->isEnabled());
}

void AnalysisWindowTest::estimateFollowsTheShownRun()
{
    action("AnalysisEstimateMenu")->trigger();
    SettingEstimateWindow* estimate = menu()->estimateWindow();
    QVERIFY(estimate->isVisible());
    QVERIFY(estimate->showsNote());
    // Before any run the window shows its note and holds no estimate.
    QVERIFY(!estimate->estimate());

    for (const QString& setting : {QStringLiteral("6"), QStringLiteral("1")}) {
        runOnce(QStringLiteral("8000"), setting);
        QVERIFY(!estimate->showsNote());
        // The expected posterior is worked out again from the window's own play history with the
        // analysis library. The shown figures must equal it exactly.
        const SettingPosterior expected = estimateSetting(countBonuses(window->playHistory()));
        QVERIFY(estimate->estimate());
        const SettingPosterior& shown = *estimate->estimate();
        QCOMPARE(shown.counts.games, 8000);
        QCOMPARE(shown.counts.big, expected.counts.big);
        QCOMPARE(shown.counts.reg, expected.counts.reg);
        QVERIFY(shown.posterior == expected.posterior);
        QCOMPARE(shown.mostLikely, expected.mostLikely);

        CopyableTable* table = estimate->table();
        // Row 0 holds the observed odds. Rows 1 to 6 hold settings 1 to 6, which is why row s + 1
        // is read for setting index s.
        QCOMPARE(table->item(0, 0)->text(), analysistext::observedOdds(expected.counts.big, 8000));
        QCOMPARE(table->item(0, 1)->text(), analysistext::observedOdds(expected.counts.reg, 8000));
        const MachineTheory theory = machineTheory();
        for (int s = 0; s < 6; ++s) {
            QCOMPARE(table->item(s + 1, 0)->text(), analysistext::odds(theory.settings[s].bigProbability));
            QCOMPARE(table->item(s + 1, 3)->text(), analysistext::percent(expected.posterior[s], 4));
            // The bar carries the number the table shows.
            QCOMPARE(QString::number(estimate->posteriorBars()->at(s), 'f', 4) + QLatin1Char('%'),
                     table->item(s + 1, 3)->text());
            // mostLikely counts from 1 and s from 0, so only the bar of the most likely setting is
            // selected.
            QCOMPARE(estimate->posteriorBars()->isBarSelected(s), s + 1 == expected.mostLikely);
        }
        QVERIFY(estimate->verdictLabel()->text().contains(QStringLiteral("設定%1").arg(expected.mostLikely)));
        QVERIFY(estimate->countsLabel()->text().contains(QStringLiteral("BIG %1回").arg(expected.counts.big)));
    }
    // A probability's axis ends at 100 %.
    const auto* percentAxis = qobject_cast<QValueAxis*>(estimate->chartView()->chart()->axes(Qt::Vertical).front());
    QVERIFY(percentAxis);
    QCOMPARE(percentAxis->max(), 100.0);

    // A batch shows nothing, so the estimate stays with the run on display.
    const SettingPosterior before = *estimate->estimate();
    // The queued path answers the file dialog that the batch start raises.
    dialogs->choose(path(QStringLiteral("batch.sim")));
    part<QLineEdit>("SimNumEdit")->setText(QStringLiteral("2"));
    part<QLineEdit>("PlayNumEdit")->setText(QStringLiteral("500"));
    QTest::mouseClick(part<QPushButton>("StartButton"), Qt::LeftButton);
    QVERIFY(estimate->estimate()->posterior == before.posterior);
    QCOMPARE(estimate->estimate()->counts.games, before.counts.games);
}

void AnalysisWindowTest::estimateOfAnOpenedFileIsTheFilesEstimate()
{
    // A 12000-game run with a drawn setting is saved first. A different 300-game run then replaces
    // the display, so the estimate can only show 12000 games if it comes from the file.
    runOnce(QStringLiteral("12000"), QStringLiteral("?"));
    dialogs->choose(path(QStringLiteral("run.sim")));
    action("FileSaveMenu")->trigger();
    runOnce(QStringLiteral("300"), QStringLiteral("2"));

    // Opened before the window exists: the window starts with the file's estimate.
    dialogs->choose(path(QStringLiteral("run.sim")));
    action("FileOpenMenu")->trigger();
    action("AnalysisEstimateMenu")->trigger();
    const SettingEstimateWindow* estimate = menu()->estimateWindow();
    // The reference is read straight from the saved file.
    const SimFileContents file = readSimFile(path(QStringLiteral("run.sim")).toStdString());
    const SettingPosterior expected = estimateSetting(countBonuses(file.history));
    QVERIFY(estimate->estimate());
    QCOMPARE(estimate->estimate()->counts.games, 12000);
    QVERIFY(estimate->estimate()->posterior == expected.posterior);
    // Compared with sameDouble, so NaN on both sides counts as a match.
    QVERIFY(sameDouble(estimate->estimate()->expectedPayoutRate, expected.expectedPayoutRate));
}

void AnalysisWindowTest::estimateOfATieNamesNoSetting()
{
    action("AnalysisEstimateMenu")->trigger();
    SettingEstimateWindow* estimate = menu()->estimateWindow();
    // No games: every setting keeps its prior 1/6. Then one game, which settles it.
    estimate->showCounts(BonusCounts{0, 0, 0});
    QVERIFY(!estimate->showsNote());
    const QString tie = estimate->verdictLabel()->text();
    // With every posterior equal, the verdict names all six settings at 16.67 %, which is 1/6
    // rounded to two places, and every bar is selected.
    QVERIFY2(tie.startsWith(QStringLiteral("最も可能性が高い設定: 設定1・2・3・4・5・6が同率(各16.67%)　期待機械割: ")),
             qPrintable(tie));
    for (int s = 0; s < 6; ++s)
        QVERIFY(estimate->posteriorBars()->isBarSelected(s));

    // After one game with one BIG, the estimate must settle on setting 6 alone.
    estimate->showCounts(BonusCounts{1, 1, 0});
    const int single = estimate->estimate()->mostLikely;
    QCOMPARE(single, 6);
    QVERIFY2(estimate->verdictLabel()->text().startsWith(QStringLiteral("最も可能性が高い設定: 設定6(")),
             qPrintable(estimate->verdictLabel()->text()));
    for (int s = 0; s < 6; ++s)
        QCOMPARE(estimate->posteriorBars()->isBarSelected(s), s == 5);
}

void AnalysisWindowTest::analysisWindowsOpenOverTheMainWindowAndClose_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("byEscape");
    for (const char* command :
         {"AnalysisEstimateMenu", "AnalysisTheoryMenu", "AnalysisManyRunsMenu", "AnalysisHallTableMenu"}) {
        // Each command gets two rows: one closed with the 閉じる button and one with Esc.
        QTest::newRow(qPrintable(QStringLiteral("%1, 閉じる").arg(QLatin1String(command)))) << command << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, Esc").arg(QLatin1String(command)))) << command << true;
    }
}

// Without a window manager a window at the screen's corner with no button to close it could not
// be closed at all: each opens over the main window, owned by it, and closes by 閉じる or Esc.
void AnalysisWindowTest::analysisWindowsOpenOverTheMainWindowAndClose()
{
    QFETCH(QString, command);
    QFETCH(bool, byEscape);
    // Moving the main window off the origin lets a window left at (0, 0) be told apart from one
    // placed over it.
    window->move(200, 150);
    action(qPrintable(command))->trigger();
    // Starts from the active window if that is not the main window. Any visible top-level widget
    // owned by the main window then takes its place.
    QWidget* opened = QApplication::activeWindow() != window.get() ? QApplication::activeWindow() : nullptr;
    for (QWidget* candidate : QApplication::topLevelWidgets())
        if (candidate != window.get() && candidate->isVisible() && candidate->parentWidget() == window.get())
            opened = candidate;
    QVERIFY(opened);
    QVERIFY(opened->isVisible());
    QCOMPARE(opened->parentWidget(), window.get());
    // Over the main window, and kept on its screen however small that is.
    const QString where = QStringLiteral("%1,%2 %3x%4")
                              .arg(opened->x())
                              .arg(opened->y())
                              .arg(opened->width())
                              .arg(opened->height());
    // Three conditions: the window covers the main window's centre, its top-left corner is on the
    // available screen, and it is not at (0, 0) unless it is wider than the screen.
    QVERIFY2(opened->frameGeometry().contains(window->frameGeometry().center()), qPrintable(where));
    QVERIFY2(window->screen()->availableGeometry().contains(opened->frameGeometry().topLeft()), qPrintable(where));
    QVERIFY2(opened->pos() != QPoint(0, 0) || window->screen()->availableGeometry().width() < opened->width(),
             qPrintable(where));
    // The window must use the same font family as the main window.
    QCOMPARE(opened->font().family(), window->font().family());

    if (byEscape) {
        // As a user presses it: to the focused control of the window in front.
        QVERIFY(QTest::qWaitForWindowActive(opened));
        // The key goes to the focused widget, or to the window itself when nothing has focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : opened, Qt::Key_Escape);
    } else {
        QPushButton* close = nullptr;
        for (QPushButton* button : opened->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("閉じる"))
                close = button;
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
    }
    QVERIFY(!opened->isVisible());
}

// Every cell of the six rows is built with the same analysistext formatters the window is expected
// to use, so a change of precision or suffix fails the comparison.
void AnalysisWindowTest::theoryTableShowsTheExactFigures()
{
    action("AnalysisTheoryMenu")->trigger();
    TheoryWindow* theoryWindow = menu()->theoryWindow();
    QVERIFY(theoryWindow->isVisible());
    const MachineTheory theory = machineTheory();
    const CopyableTable* table = theoryWindow->settingsTable();
    QCOMPARE(table->rowCount(), 6);
    for (int s = 0; s < 6; ++s) {
        const SettingTheory& t = theory.settings[s];
        const QStringList expected = {analysistext::odds(t.bigProbability),
                                      analysistext::odds(t.regProbability),
                                      analysistext::odds(t.bigProbability + t.regProbability),
                                      analysistext::odds(t.smallWins.cherry2),
                                      analysistext::odds(t.smallWins.cherry4),
                                      analysistext::odds(t.smallWins.yama),
                                      analysistext::odds(t.smallWins.sansyaku),
                                      analysistext::odds(t.smallWins.replay),
                                      analysistext::percent(t.payoutRate, 2),
                                      analysistext::signedFixed(t.medalsPer1000Games, 2) + QStringLiteral("枚"),
                                      analysistext::signedFixed(t.yenPer1000Games, 0) + QStringLiteral("円")};
        QStringList shown;
        for (int c = 0; c < table->columnCount(); ++c)
            shown.append(table->item(s, c)->text());
        QCOMPARE(shown, expected);
        // Read-only.
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    }
    const CopyableTable* bonuses = theoryWindow->bonusTable();
    // Row 0 is BIG and row 1 is REG. BIG's net medals are shown to two decimals, REG's to none.
    QCOMPARE(bonuses->item(0, 0)->text(), QString::number(theory.big.games, 'f', 2));
    QCOMPARE(bonuses->item(0, 3)->text(), analysistext::signedFixed(theory.big.netMedals, 2));
    QCOMPARE(bonuses->item(1, 3)->text(), analysistext::signedFixed(theory.reg.netMedals, 0));
}

void AnalysisWindowTest::ctrlCCopiesTheSelectionAsTsv()
{
    action("AnalysisTheoryMenu")->trigger();
    CopyableTable* table = menu()->theoryWindow()->settingsTable();
    table->clearSelection();
    // Rows 1 to 2 and columns 0 to 2 give two lines of three tab-separated cells, each line ending
    // in a newline.
    table->setRangeSelected(QTableWidgetSelectionRange(1, 0, 2, 2), true);
    // Clearing the clipboard first keeps a stale text from passing the comparison.
    QApplication::clipboard()->clear();
    table->setFocus();
    QTest::keySequence(table, QKeySequence::Copy);
    const QString expected = table->item(1, 0)->text() + '\t' + table->item(1, 1)->text() + '\t'
                             + table->item(1, 2)->text() + '\n' + table->item(2, 0)->text() + '\t'
                             + table->item(2, 1)->text() + '\t' + table->item(2, 2)->text() + '\n';
    QCOMPARE(QApplication::clipboard()->text(), expected);

    // Two separate cells: the cells between them are copied empty, so columns stay in place.
    table->clearSelection();
    table->setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 0), true);
    // Selecting cells (0, 0) and (0, 2) leaves column 1 unselected, so the line has two tabs
    // between the two values.
    table->setRangeSelected(QTableWidgetSelectionRange(0, 2, 0, 2), true);
    QTest::keySequence(table, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), table->item(0, 0)->text() + "\t\t" + table->item(0, 2)->text() + '\n');
}

void AnalysisWindowTest::manyRunsEqualTheLibrarysRunsForTheSeed()
{
    ManyRunsDialog* dialog =
        manyRuns(QStringLiteral("3000"), QStringLiteral("120"), QStringLiteral("?"), QStringLiteral("987654321"));
    QTest::mouseClick(dialog->startButton(), Qt::LeftButton);
    // Right after the click the job is already running, with start disabled and stop enabled, so
    // the job goes on after the click returns.
    QVERIFY(dialog->isRunning());
    QVERIFY(!dialog->startButton()->isEnabled());
    QVERIFY(dialog->stopButton()->isEnabled());
    QVERIFY(waitForJob(*dialog));
    QVERIFY(dialogs->errors.isEmpty());

    ManyRunsRequest request;
    request.games = 3000;
    request.runs = 120;
    // kDrawnSetting is what the setting box's "?" is expected to mean.
    request.setting = kDrawnSetting;
    request.seed = 987654321u;
    const std::vector<RunRow> expected = rowsPlayedOneByOne(request);
    QVERIFY(dialog->outcome());
    const ManyRunsResult& result = dialog->outcome()->result;
    QVERIFY(!result.cancelled);
    // Every row must equal the one-by-one play exactly, however the job divides the runs.
    QVERIFY(result.rows == expected);

    const StatsSummary summary = summarizeRuns(expected);
    const StatsSummary& shown = result.summary;
    QVERIFY(shown.balanceYen.percentiles == summary.balanceYen.percentiles);
    QVERIFY(shown.runsPerSetting == summary.runsPerSetting);
    QVERIFY(sameDouble(shown.payoutRate, summary.payoutRate));
    const PayoutRateInterval payout = payoutRateInterval(expected);
    // Only the lower bound of the interval is compared here; the label check below uses all three
    // figures.
    QVERIFY(sameDouble(dialog->outcome()->payout.low, payout.low));

    const QString text = dialog->summaryLabel()->text();
    QVERIFY2(text.contains(QStringLiteral("シード 987654321")), qPrintable(text));
    QVERIFY(
        text.contains(QStringLiteral("P(収支 > 0): %1").arg(analysistext::percent(summary.probabilityOfProfit, 2))));
    QVERIFY(text.contains(QStringLiteral("平均機械割: %1 (95%区間 %2 〜 %3)")
                              .arg(analysistext::percent(payout.rate, 2), analysistext::percent(payout.low, 2),
                                   analysistext::percent(payout.high, 2))));
    QVERIFY(text.contains(QStringLiteral("設定6 %1回").arg(summary.runsPerSetting[5])));
    const CopyableTable* table = dialog->table();
    QCOMPARE(table->item(0, 0)->text(), QString::number(summary.balanceYen.mean, 'f', 2));
    for (std::size_t p = 0; p < kSummaryPercentiles.size(); ++p) {
        // Percentile p is on table row 5 + p. The lowest point is shown times 20, that is, in yen
        // at 20 yen a medal.
        QCOMPARE(table->item(static_cast<int>(5 + p), 0)->text(), QString::number(summary.balanceYen.percentiles[p]));
        QCOMPARE(table->item(static_cast<int>(5 + p), 1)->text(), QString::number(summary.lowest.percentiles[p] * 20));
        QCOMPARE(table->item(static_cast<int>(5 + p), 2)->text(), QString::number(summary.longestGap.percentiles[p]));
    }
    QCOMPARE(dialog->progressBar()->value(), dialog->progressBar()->maximum());
    // When the job ends, the progress bar is full and the label counts all 120 runs.
    QVERIFY(dialog->progressLabel()->text().startsWith(QStringLiteral("120 / 120 回完了")));
}

void AnalysisWindowTest::manyRunsSavesTheStatsCsvAndTheHistogram()
{
    ManyRunsDialog* dialog =
        manyRuns(QStringLiteral("2000"), QStringLiteral("50"), QStringLiteral("4"), QStringLiteral("5"));
    // There is nothing to save before a job has finished.
    QVERIFY(!dialog->saveCsvButton()->isEnabled());
    QTest::mouseClick(dialog->startButton(), Qt::LeftButton);
    QVERIFY(waitForJob(*dialog));

    ManyRunsRequest request;
    request.games = 2000;
    request.runs = 50;
    request.setting = 4;
    request.seed = 5u;
    std::ostringstream csv;
    // The reference CSV comes from the same request played one run at a time. The saved file must
    // match it byte for byte.
    writeStatsCsv(csv, rowsPlayedOneByOne(request));
    dialogs->choose(path(QStringLiteral("stats.csv")));
    QTest::mouseClick(dialog->saveCsvButton(), Qt::LeftButton);
    QCOMPARE(dialogs->requests.back().filter, QStringLiteral("CSVファイル (*.csv)"));
    QCOMPARE(fileBytes(path(QStringLiteral("stats.csv"))), QByteArray::fromStdString(csv.str()));

    dialogs->choose(path(QStringLiteral("histogram.png")));
    QTest::mouseClick(dialog->savePngButton(), Qt::LeftButton);
    const QImage picture(path(QStringLiteral("histogram.png")), "PNG");
    QVERIFY(!picture.isNull());
    // The PNG has the size of a grab of the histogram view.
    QCOMPARE(picture.size(), dialog->histogramView()->grab().size());

    // A folder that does not exist: the error box, no file.
    dialogs->choose(path(QStringLiteral("missing/stats.csv")));
    QTest::mouseClick(dialog->saveCsvButton(), Qt::LeftButton);
    // The failed save gives exactly one error box.
    QCOMPARE(dialogs->errors.size(), 1);
    QVERIFY(dialogs->errors.front().startsWith(QStringLiteral("CSVファイルに保存できませんでした。")));
}

void AnalysisWindowTest::manyRunsRefusesBadInput_data()
{
    QTest::addColumn<QString>("plays");
    QTest::addColumn<QString>("runs");
    QTest::addColumn<QString>("seed");
    QTest::addColumn<QString>("error");
    // The rows probe each bound from just outside, along with empty and non-numeric text. Each
    // expects one exact message.
    QTest::newRow("plays 0") << "0"
                             << "10"
                             << ""
                             << "Play数は、1以上にしてください。";
    QTest::newRow("plays text") << "abc"
                                << "10"
                                << ""
                                << "'abc' は整数ではありません";
    QTest::newRow("runs 0") << "10"
                            << "0"
                            << ""
                            << "試行回数は、1以上16777216以下にしてください。";
    QTest::newRow("runs too many") << "10"
                                   << "16777217"
                                   << ""
                                   << "試行回数は、1以上16777216以下にしてください。";
    // With 10000000 plays, the largest accepted run count drops to 262143, so the limit depends on
    // the Play数.
    QTest::newRow("runs too many for long runs") << "10000000"
                                                 << "262144"
                                                 << ""
                                                 << "試行回数は、1以上262143以下にしてください。";
    QTest::newRow("runs empty") << "10"
                                << ""
                                << ""
                                << "'' は整数ではありません";
    // A blank seed is accepted. -1, 4294967296 and "x1" all fall outside 0 to 4294967295 and get
    // the same message.
    QTest::newRow("seed negative") << "10"
                                   << "10"
                                   << "-1"
                                   << "シードは、空欄か、0以上4294967295以下の整数にしてください。";
    QTest::newRow("seed too big") << "10"
                                  << "10"
                                  << "4294967296"
                                  << "シードは、空欄か、0以上4294967295以下の整数にしてください。";
    QTest::newRow("seed text") << "10"
                               << "10"
                               << "x1"
                               << "シードは、空欄か、0以上4294967295以下の整数にしてください。";
}

void AnalysisWindowTest::manyRunsRefusesBadInput()
{
    QFETCH(QString, plays);
    QFETCH(QString, runs);
    QFETCH(QString, seed);
    QFETCH(QString, error);
    ManyRunsDialog* dialog = manyRuns(plays, runs, QStringLiteral("1"), seed);
    QTest::mouseClick(dialog->startButton(), Qt::LeftButton);
    // Exactly one error with exactly this text. No job starts and no outcome is kept.
    QCOMPARE(dialogs->errors, QStringList{error});
    QVERIFY(!dialog->isRunning());
    QVERIFY(dialog->startButton()->isEnabled());
    QVERIFY(!dialog->outcome());
}

void AnalysisWindowTest::stopKeepsTheFinishedRuns()
{
    // Far more than the test waits for: 中止 ends it.
    ManyRunsDialog* dialog =
        manyRuns(QStringLiteral("100000"), QStringLiteral("1000000"), QStringLiteral("3"), QStringLiteral("11"));
    QTest::mouseClick(dialog->startButton(), Qt::LeftButton);
    // Gives the job time to report progress before the label is matched.
    QTest::qWait(400);
    // Runs done of all, games per second, time left.
    const QRegularExpression progress(QStringLiteral("^\\d+ / 1000000 回完了　[0-9,]+ G/秒　残り .+$"));
    QVERIFY2(progress.match(dialog->progressLabel()->text()).hasMatch(), qPrintable(dialog->progressLabel()->text()));
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(dialog->stopButton(), Qt::LeftButton);
    // Stop is disabled as soon as it is pressed, so it cannot be pressed twice.
    QVERIFY(!dialog->stopButton()->isEnabled());
    QVERIFY(waitForJob(*dialog, 20000));
    const qint64 stopMs = clock.elapsed();
    qInfo("中止 to results shown: %lld ms", static_cast<long long>(stopMs));
    // The job stops within 100 ms; the bound leaves room for a loaded machine.
    QVERIFY2(stopMs < 2000, qPrintable(QString::number(stopMs)));

    QVERIFY(dialog->outcome());
    const ManyRunsResult& result = dialog->outcome()->result;
    QVERIFY(result.cancelled);
    // Fewer runs than requested are kept.
    QVERIFY(result.rows.size() < 1000000u);
    // Every kept run is whole: the same as playing it alone.
    for (std::size_t i = 0; i < std::min<std::size_t>(result.rows.size(), 8); ++i)
        QVERIFY(result.rows[i] == playOneRun(result.request, result.rows[i].run));
    QVERIFY(dialog->progressLabel()->text().contains(QStringLiteral("中止")));
    QVERIFY(dialog->startButton()->isEnabled());
    QVERIFY(dialogs->errors.isEmpty());
}

void AnalysisWindowTest::closingTheDialogMidJobStopsIt()
{
    ManyRunsDialog* dialog =
        manyRuns(QStringLiteral("100000"), QStringLiteral("1000000"), QStringLiteral("1"), QStringLiteral("3"));
    QTest::mouseClick(dialog->startButton(), Qt::LeftButton);
    QTest::qWait(200);
    // Closing the dialog while the job runs hides it. The job then ends as cancelled.
    dialog->close();
    QVERIFY(!dialog->isVisible());
    QVERIFY(waitForJob(*dialog, 20000));
    QVERIFY(dialog->outcome()->result.cancelled);

    // Esc closes it as well.
    dialog->show();
    QTest::mouseClick(dialog->startButton(), Qt::LeftButton);
    QVERIFY(dialog->isRunning());
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    QVERIFY(waitForJob(*dialog, 20000));
    QVERIFY(dialog->outcome()->result.cancelled);
    // Opened again: the runs that finished are there, and a new job can start.
    action("AnalysisManyRunsMenu")->trigger();
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->startButton()->isEnabled());
}

void AnalysisWindowTest::closingTheProgramMidJobIsSafe()
{
    ManyRunsDialog* dialog =
        manyRuns(QStringLiteral("100000"), QStringLiteral("1000000"), QStringLiteral("?"), QStringLiteral("8"));
    QTest::mouseClick(dialog->startButton(), Qt::LeftButton);
    QTest::qWait(200);
    QVERIFY(dialog->isRunning());
    QElapsedTimer clock;
    clock.start();
    // Destroying the main window while the job runs must return within the bound below.
    window.reset();
    qInfo("main window destroyed mid-job in %lld ms", static_cast<long long>(clock.elapsed()));
    // A hang guard, not a speed figure: the exact figure of 10^6 games being worked out beside the
    // runs is finished first (a second or two on a machine busy with other tests).
    QVERIFY(clock.elapsed() < 10000);
    // A new window with the same scripted dialogs, so cleanup has a window to close.
    window = std::make_unique<TMainForm>(dialogs);
}

void AnalysisWindowTest::csvExportWritesTheShownHistory()
{
    runOnce(QStringLiteral("1500"), QStringLiteral("5"));
    dialogs->choose(path(QStringLiteral("history.csv")));
    action("AnalysisCsvMenu")->trigger();
    // The first export asks with a save dialog offering "*.csv".
    QCOMPARE(dialogs->requests.back().kind, FileDialogKind::Save);
    QCOMPARE(dialogs->requests.back().fileName, QStringLiteral("*.csv"));
    QCOMPARE(message(), QStringLiteral("CSVファイルに出力完了"));
    std::ostringstream expected;
    // The expected bytes come from the history of the 1500-game run shown at this point.
    writeHistoryCsv(expected, window->playHistory());
    QCOMPARE(fileBytes(path(QStringLiteral("history.csv"))), QByteArray::fromStdString(expected.str()));

    // The dialog offers the name chosen last; a cancel writes nothing.
    dialogs->cancel();
    action("AnalysisCsvMenu")->trigger();
    // The cancelled request offered the path chosen before, and the cancel raises no error.
    QCOMPARE(dialogs->requests.back().fileName, path(QStringLiteral("history.csv")));
    QVERIFY(dialogs->errors.isEmpty());

    // Open shows a file: its history is exported.
    dialogs->choose(path(QStringLiteral("run.sim")));
    action("FileSaveMenu")->trigger();
    runOnce(QStringLiteral("200"), QStringLiteral("1"));
    // run.sim holds the 1500-game run. After another run is shown, opening the file must make the
    // export equal the first one.
    dialogs->choose(path(QStringLiteral("run.sim")));
    action("FileOpenMenu")->trigger();
    dialogs->choose(path(QStringLiteral("opened.csv")));
    action("AnalysisCsvMenu")->trigger();
    QCOMPARE(fileBytes(path(QStringLiteral("opened.csv"))), QByteArray::fromStdString(expected.str()));
}

void AnalysisWindowTest::csvExportRefusesAfterABatch()
{
    runOnce(QStringLiteral("400"), QStringLiteral("2"));
    dialogs->choose(path(QStringLiteral("batch.sim")));
    part<QLineEdit>("SimNumEdit")->setText(QStringLiteral("2"));
    QTest::mouseClick(part<QPushButton>("StartButton"), Qt::LeftButton);
    // The queued path is used by the batch's file dialog.
    QVERIFY(dialogs->errors.isEmpty());
    // The display still shows the single run, but the history holds the batch's last run.
    action("AnalysisCsvMenu")->trigger();
    QCOMPARE(dialogs->errors.size(), 1);
    QVERIFY(dialogs->errors.front().startsWith(QStringLiteral("出力するシミュレーション結果がありません。")));
    // No answer is left pending and no batch.csv appears.
    QCOMPARE(dialogs->pendingAnswers(), 0);
    QVERIFY(!QFile::exists(path(QStringLiteral("batch.csv"))));
}

void AnalysisWindowTest::failedCsvExportIsReportedAndKeepsTheOldFile()
{
    runOnce(QStringLiteral("300"), QStringLiteral("1"));
    {
        QFile old(path(QStringLiteral("keep.csv")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Known old bytes, to show later that the failed export left the file untouched.
        old.write("old contents\n");
    }
    // A file-size limit far below the CSV's size: the write fails part-way.
    {
        // With SIGXFSZ ignored, going over the limit makes the write fail instead of ending the
        // process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limited = saved;
        // Only the soft limit is lowered, to 64 bytes.
        limited.rlim_cur = 64;
        setrlimit(RLIMIT_FSIZE, &limited);
        dialogs->choose(path(QStringLiteral("keep.csv")));
        action("AnalysisCsvMenu")->trigger();
        // The limit and the signal handler are restored right after the export and before any
        // check, so a failed check cannot leave them in force.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    }
    // The file and the reason, in the words a failed 保存 uses.
    QCOMPARE(dialogs->errors,
             QStringList{QStringLiteral("CSVファイルに出力できませんでした。\nファイル: ")
                         + path(QStringLiteral("keep.csv")) + QStringLiteral("\n理由: ファイルが大きすぎます。")});
    QCOMPARE(message(), QStringLiteral("CSVファイルの出力に失敗しました"));
    // The old bytes survive the failed write.
    QCOMPARE(fileBytes(path(QStringLiteral("keep.csv"))), QByteArray("old contents\n"));

    // A folder that does not exist: reported the same way.
    dialogs->errors.clear();
    dialogs->choose(path(QStringLiteral("no/such/folder.csv")));
    action("AnalysisCsvMenu")->trigger();
    QCOMPARE(dialogs->errors, QStringList{QStringLiteral("CSVファイルに出力できませんでした。\nファイル: ")
                                          + path(QStringLiteral("no/such/folder.csv"))
                                          + QStringLiteral("\n理由: 保存先のフォルダがありません。")});
    // Hidden files are listed too. The folder holds only keep.csv, so neither failed export left
    // any file behind.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("keep.csv")});
}

void AnalysisWindowTest::graphImagesAreSavedAtTheChartsSizes()
{
    runOnce(QStringLiteral("3000"), QStringLiteral("6"));
    dialogs->choose(path(QStringLiteral("graph.png")));
    action("AnalysisGraphMenu")->trigger();
    // Three pictures are saved after a single file dialog.
    QCOMPARE(dialogs->requests.size(), 1u);
    QCOMPARE(message(), QStringLiteral("グラフ画像に保存完了"));
    const std::pair<const char*, const char*> files[] = {
        {"SlumpChart", "graph_slump.png"}, {"SlumpChart2", "graph_bonus.png"}, {"KoyakuChart", "graph_koyaku.png"}};
    for (const auto& [chart, name] : files) {
        QImageReader reader(path(QString::fromLatin1(name)));
        QCOMPARE(reader.format(), QByteArray("png"));
        const QWidget* widget = part<QWidget>(chart);
        // The image size is the widget's size in device pixels.
        QCOMPARE(reader.size(), widget->size() * widget->devicePixelRatioF());
    }
    QVERIFY(dialogs->errors.isEmpty());

    // A folder that does not exist: one error box, in the words a failed 保存 uses, no picture.
    dialogs->choose(path(QStringLiteral("missing/graph.png")));
    action("AnalysisGraphMenu")->trigger();
    // The one error names the first tagged file, graph_slump.png.
    QCOMPARE(dialogs->errors, QStringList{QStringLiteral("グラフ画像を保存できませんでした。\nファイル: ")
                                          + path(QStringLiteral("missing/graph_slump.png"))
                                          + QStringLiteral("\n理由: 保存先のフォルダがありません。")});
    QCOMPARE(message(), QStringLiteral("グラフ画像の保存に失敗しました"));
}

void AnalysisWindowTest::taggedFileNames_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("tagged");
    // The tag goes before the first dot of the file name, as in a.b.png becoming a_slump.b.png.
    // Dots in folder names are ignored, and a name that is only ".png" gets the tag in front.
    QTest::newRow("extension") << "graph.png"
                               << "graph_slump.png";
    QTest::newRow("none") << "graph"
                          << "graph_slump";
    QTest::newRow("two dots") << "a.b.png"
                              << "a_slump.b.png";
    QTest::newRow("dotted folder") << "/tmp/x.d/graph"
                                   << "/tmp/x.d/graph_slump";
    QTest::newRow("hidden") << "/tmp/.png"
                            << "/tmp/_slump.png";
}

void AnalysisWindowTest::taggedFileNames()
{
    QFETCH(QString, base);
    QFETCH(QString, tagged);
    QCOMPARE(taggedFileName(base, QStringLiteral("_slump")), tagged);
}

void AnalysisWindowTest::histogramBinsEveryRun()
{
    std::vector<RunRow> rows;
    // Balances are in medals, from −1000 to 1500, two runs sharing 1500.
    for (const int balance : {-1000, -999, 0, 1, 250, 1500, 1500})
        rows.push_back(RunRow{.balance = balance});
    const BalanceHistogram h = balanceHistogram(rows);
    // 2501 possible medal balances in 50 bins: 51 medals (1020 yen) per bin.
    QCOMPARE(h.width, 1020);
    // −1000 medals is −20000 yen, and it falls in the first bin.
    QVERIFY(h.start <= -20000 && h.start + h.width > -20000);
    QVERIFY(h.counts.size() <= 51u);
    std::int64_t total = 0;
    for (const std::int64_t count : h.counts)
        total += count;
    QCOMPARE(total, 7);
    // Both runs at 1500 land in the last bin.
    QCOMPARE(h.counts.back(), 2);
    // Every balance falls in the bin its value says.
    for (const RunRow& row : rows) {
        const std::int64_t yen = 20 * row.balance;
        // A run's bin is its yen balance less the start, divided by the width.
        const std::int64_t bin = (yen - h.start) / h.width;
        QVERIFY(h.counts[static_cast<std::size_t>(bin)] > 0);
    }
    const BalanceHistogram one = balanceHistogram(std::vector<RunRow>{RunRow{.balance = -7}});
    // One run of −7 medals gives a single bin one medal (20 yen) wide, starting at −7 × 20 = −140.
    QCOMPARE(one.width, 20);
    QCOMPARE(one.counts, std::vector<std::int64_t>{1});
    QCOMPARE(one.start, -140);
    // No runs give no bins.
    QVERIFY(balanceHistogram({}).counts.empty());
}

void AnalysisWindowTest::payoutRateIntervalOfAHandCase()
{
    // Bets 300 and 100, payouts 330 and 90: R = 420 / 400 = 1.05; residuals 330 − 315 = 15 and
    // 90 − 105 = −15; SE = √((225 + 225) / (2 · 1)) / 200 = 15 / 200 = 0.075.
    const std::vector<RunRow> rows = {RunRow{.balance = 30, .bet = 300}, RunRow{.balance = -10, .bet = 100}};
    const PayoutRateInterval interval = payoutRateInterval(rows);
    QCOMPARE(interval.rate, 1.05);
    QVERIFY(std::abs(interval.se - 0.075) < 1e-15);
    // Two runs: Student's t with one degree of freedom, 12.7062047361747.
    QVERIFY(std::abs(interval.low - (1.05 - 12.7062047361747 * 0.075)) < 1e-12);
    QVERIFY(std::abs(interval.high - (1.05 + 12.7062047361747 * 0.075)) < 1e-12);
    // One run leaves the standard error undefined, and no runs leave the rate undefined; both are
    // NaN.
    QVERIFY(std::isnan(payoutRateInterval(std::vector<RunRow>{rows[0]}).se));
    QVERIFY(std::isnan(payoutRateInterval({}).rate));
    // The interval's rate equals the summary's payout rate for the same rows.
    QCOMPARE(payoutRateInterval(rows).rate, summarizeRuns(rows).payoutRate);
}

WINDOW_TEST_MAIN(AnalysisWindowTest)
#include "AnalysisWindowTest.moc"
