/*
 * Builds the 分析 menu with its six commands. Each analysis window is created on first use, parented
 * to the main window, and reused afterwards. The commands also write the shown run's history as
 * CSV and save the three charts as PNG files. The main window calls runShown() and
 * forgetShownRun() to keep historyShown_ and shownCounts_ in step with what is on display.
 * exportCsv checks historyShown_ before writing, and the results of both file commands are
 * reported in the window's message panel.
 */
#include "ui/analysis/AnalysisMenu.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <utility>

#include "analysis/CsvFiles.h"
#include "record/PlayHistory.h"
#include "ui/UserDialogs.h"
#include "ui/analysis/GraphImages.h"
#include "ui/analysis/HallTableWindow.h"
#include "ui/analysis/ManyRunsDialog.h"
#include "ui/analysis/PriorEditor.h"
#include "ui/analysis/SaveChosenFile.h"
#include "ui/analysis/SettingEstimateWindow.h"
#include "ui/analysis/TheoryWindow.h"
#include "ui/analysis/WindowControls.h"

namespace {

const QString kPngFilter = QStringLiteral("PNG画像 (*.png)");
const QString kCsvSaved = QStringLiteral("CSVファイルに出力完了");
const QString kCsvFailed = QStringLiteral("CSVファイルに出力できませんでした。");
const QString kCsvFailedStatus = QStringLiteral("CSVファイルの出力に失敗しました");
const QString kNoShownHistory =
    QStringLiteral("出力するシミュレーション結果がありません。\n"
                   "表示中の結果の記録は、その後のシミュレーションで置き換えられています。"
                   "1回のシミュレーションを実行するか、シミュレーションファイルを開いてから出力してください。");
const QString kGraphsSaved = QStringLiteral("グラフ画像に保存完了");
const QString kGraphsFailed = QStringLiteral("グラフ画像を保存できませんでした。");
const QString kGraphsFailedStatus = QStringLiteral("グラフ画像の保存に失敗しました");

} // namespace

AnalysisMenu* AnalysisMenu::install(QMainWindow& window, const WindowParts& parts, std::shared_ptr<UserDialogs> dialogs,
                                    const std::shared_ptr<PlayHistory>& history)
{
    // The menu is parented to window, which deletes it as a QObject child; the caller does not
    // delete the returned pointer.
    return new AnalysisMenu(window, parts, std::move(dialogs), history);
}

AnalysisMenu::AnalysisMenu(QMainWindow& window, const WindowParts& parts, std::shared_ptr<UserDialogs> dialogs,
                           const std::shared_ptr<PlayHistory>& history)
    : QObject(&window)
    , window_(window)
    , parts_(parts)
    , dialogs_(std::move(dialogs))
    , history_(history)
    , csvFileName_(QStringLiteral("*.csv"))
    , graphFileName_(QStringLiteral("*.png"))
{
    setObjectName(QStringLiteral("AnalysisMenuCommands"));
    menu_ = new QMenu(QStringLiteral("分析(&A)"), &window);
    menu_->setObjectName(QStringLiteral("AnalysisMenu"));
    // Made after the form's font was handed to its controls: take it like the other menus.
    menu_->setFont(window.font());
    estimate_ = menu_->addAction(QStringLiteral("設定推測(&E)..."), this, &AnalysisMenu::showEstimate);
    theory_ = menu_->addAction(QStringLiteral("理論値(&T)..."), this, &AnalysisMenu::showTheory);
    manyRuns_ = menu_->addAction(QStringLiteral("多数回シミュレーション(&M)..."), this, &AnalysisMenu::showManyRuns);
    hallTable_ = menu_->addAction(QStringLiteral("台データ一括推測(&D)..."), this, &AnalysisMenu::showHallTable);
    menu_->addSeparator();
    csv_ = menu_->addAction(QStringLiteral("CSV出力(&C)..."), this, &AnalysisMenu::exportCsv);
    graphs_ = menu_->addAction(QStringLiteral("グラフ画像保存(&P)..."), this, &AnalysisMenu::saveGraphs);
    estimate_->setObjectName(QStringLiteral("AnalysisEstimateMenu"));
    theory_->setObjectName(QStringLiteral("AnalysisTheoryMenu"));
    manyRuns_->setObjectName(QStringLiteral("AnalysisManyRunsMenu"));
    hallTable_->setObjectName(QStringLiteral("AnalysisHallTableMenu"));
    csv_->setObjectName(QStringLiteral("AnalysisCsvMenu"));
    graphs_->setObjectName(QStringLiteral("AnalysisGraphMenu"));
    // Like 保存(&S): nothing to write before a run has been shown.
    csv_->setEnabled(false);
    graphs_->setEnabled(false);

    // Inserting before the help menu's action places 分析 directly in front of ヘルプ.
    window.menuBar()->insertMenu(parts_.helpMenu.menuAction(), menu_);
}

void AnalysisMenu::runShown(const BonusCounts& counts)
{
    // From here on the exports are enabled. If the estimate window is open it shows the new counts
    // at once; otherwise they are kept until showEstimate creates it.
    historyShown_ = true;
    shownCounts_ = counts;
    csv_->setEnabled(true);
    graphs_->setEnabled(true);
    if (estimateWindow_)
        estimateWindow_->showCounts(shownCounts_);
}

void AnalysisMenu::forgetShownRun()
{
    // The export actions stay enabled; exportCsv then answers with kNoShownHistory instead of
    // writing an unrelated history. saveGraphs does not look at this flag.
    historyShown_ = false;
}

void AnalysisMenu::showEstimate()
{
    // The window is created only once, so linkPriors and the first showCounts run once per window.
    if (!estimateWindow_) {
        estimateWindow_ = new SettingEstimateWindow(*dialogs_, &window_);
        linkPriors();
        estimateWindow_->showCounts(shownCounts_);
    }
    showOver(*estimateWindow_, window_);
}

void AnalysisMenu::showTheory()
{
    if (!theoryWindow_)
        theoryWindow_ = new TheoryWindow(&window_);
    showOver(*theoryWindow_, window_);
}

void AnalysisMenu::showManyRuns()
{
    if (!manyRunsDialog_)
        manyRunsDialog_ = new ManyRunsDialog(*dialogs_, &window_);
    showOver(*manyRunsDialog_, window_);
}

void AnalysisMenu::showHallTable()
{
    if (!hallTableWindow_) {
        hallTableWindow_ = new HallTableWindow(*dialogs_, &window_);
        // Called after either prior window is created, so whichever opens second makes the link,
        // exactly once.
        linkPriors();
    }
    showOver(*hallTableWindow_, window_);
}

void AnalysisMenu::linkPriors()
{
    if (!estimateWindow_ || !hallTableWindow_)
        return;
    // One prior: a change in either window shows in the other (an equal prior announces nothing).
    PriorEditor* estimate = estimateWindow_->priorEditor();
    PriorEditor* hall = hallTableWindow_->priorEditor();
    // On linking, the hall table takes the estimate window's prior, so the estimate window's
    // values win.
    hall->setPrior(estimate->prior());
    connect(estimate, &PriorEditor::priorChanged, hall, &PriorEditor::setPrior);
    connect(hall, &PriorEditor::priorChanged, estimate, &PriorEditor::setPrior);
}

void AnalysisMenu::exportCsv()
{
    // A run that is still shown but has an empty history is refused in the same way.
    if (!historyShown_ || history_->empty()) {
        dialogs_->showError(&window_, kNoShownHistory);
        return;
    }
    const SaveOutcome outcome = saveChosenFile(*dialogs_, &window_, csvFileName_, kCsvFilter, kCsvFailed,
                                               [this](const std::string& path) { writeHistoryCsvFile(path, *history_); });
    // A cancelled dialog leaves the message panel unchanged; a failure is reported in the panel as
    // well as in whatever saveChosenFile shows.
    if (outcome != SaveOutcome::Cancelled)
        setMessage(outcome == SaveOutcome::Saved ? kCsvSaved : kCsvFailedStatus);
}

void AnalysisMenu::saveGraphs()
{
    const std::optional<QString> chosen =
        dialogs_->chooseFile(&window_, FileDialogKind::Save, graphFileName_, kPngFilter);
    if (!chosen || chosen->isEmpty())
        return;
    // The chosen name is remembered and offered by the next 画像保存 dialog, even if a save below
    // fails.
    graphFileName_ = *chosen;
    const std::pair<QWidget&, QString> graphs[] = {{parts_.slumpChart, QStringLiteral("_slump")},
                                                   {parts_.bonusChart, QStringLiteral("_bonus")},
                                                   {parts_.koyakuChart, QStringLiteral("_koyaku")}};
    for (const auto& [chart, tag] : graphs) {
        // Each chart goes to its own file, derived from the one chosen name with the chart's tag.
        const QString path = taggedFileName(*chosen, tag);
        const QString failure = saveWidgetPng(chart, path);
        if (!failure.isEmpty()) {
            // Pictures saved before stay; the rest are not tried.
            dialogs_->showError(&window_, kGraphsFailed + QLatin1Char('\n') + failure);
            setMessage(kGraphsFailedStatus);
            return;
        }
    }
    setMessage(kGraphsSaved);
}

void AnalysisMenu::setMessage(const QString& text)
{
    // The panel is shared with the window's own commands, so the latest message from either
    // replaces the previous one.
    parts_.messagePanel.setText(text);
}
