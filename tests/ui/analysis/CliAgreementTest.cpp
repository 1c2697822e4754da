// The 分析 menu shows the command line's numbers: for the same file or seed, each figure of the
// windows equals what dizaruvad-cli prints, digit for digit, and the files it writes are the
// command line's bytes.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "cli/CliCommands.h"
#include "model/Random.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/WindowTest.h"
#include "tests/common/WindowTestProgram.h"
#include "ui/Unit1.h"
#include "ui/analysis/AnalysisMenu.h"
#include "ui/analysis/CopyableTable.h"
#include "ui/analysis/HallTableWindow.h"
#include "ui/analysis/ManyRunsDialog.h"
#include "ui/analysis/PriorEditor.h"
#include "ui/analysis/SettingEstimateWindow.h"
#include "ui/analysis/TheoryWindow.h"

using nlohmann::json;

namespace {

// Runs dizaruvad-cli in-process; its stdout, or a test failure.
QString cli(const std::vector<std::string>& arguments)
{
    std::ostringstream out, err;
    const int code = runCli(arguments, out, err);
    // A nonzero exit code logs the CLI's stderr and returns an empty string. A caller's
    // json::parse then throws on empty input, and the text lookups find nothing, so the test fails
    // there instead of comparing against stale output.
    if (code != 0)
        qWarning("dizaruvad-cli failed: %s", err.str().c_str());
    return code == 0 ? QString::fromStdString(out.str()) : QString();
}

// The whitespace-separated cells of the CLI text line starting with `first`.
QStringList cliRow(const QString& text, const QString& first)
{
    // Splitting on runs of whitespace with SkipEmptyParts drops the empty cell that leading
    // indentation would give. For example, "  3   12.5%  ..." yields ["3", "12.5%", ...], so cell
    // 0 is the row's label.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QStringList cells = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (!cells.isEmpty() && cells.front() == first)
            return cells;
    }
    // Only the first line whose label matches is returned; no match gives an empty list. Callers
    // use value(), which returns an empty QString on an empty list, so a missing row fails the
    // comparison rather than crashing.
    return {};
}

} // namespace

// Each private slot is one test. Qt runs init before it and cleanup after it, so every test gets a
// freshly opened main window.
class CliAgreementTest : public WindowTest
{
    Q_OBJECT

private slots:
    void init() { openWindow(777u); }
    void cleanup()
    {
        // Any error a scripted dialog recorded during the slot fails the test, and this check runs
        // before the window is closed.
        QVERIFY(dialogs->errors.isEmpty());
        closeWindow();
    }

    void estimateIsTheCommandLinesForTheFile()
    {
        // The run is saved to a file so that the command line is given exactly the data the window
        // analyses.
        runAndSave(QStringLiteral("20000"), QStringLiteral("?"), QStringLiteral("run.sim"));
        window->findChild<QAction*>(QStringLiteral("AnalysisEstimateMenu"))->trigger();
        const SettingEstimateWindow* estimate = menu()->estimateWindow();
        const std::string file = path(QStringLiteral("run.sim")).toStdString();

        // With --json the CLI prints the numbers themselves. QCOMPARE on doubles uses Qt's fuzzy
        // comparison, while the integer counts must match exactly.
        const json printed = json::parse(cli({"estimate", file, "--json"}).toStdString());
        QCOMPARE(printed["games"].get<std::int64_t>(), estimate->estimate()->counts.games);
        QCOMPARE(printed["big"].get<std::int64_t>(), estimate->estimate()->counts.big);
        QCOMPARE(printed["reg"].get<std::int64_t>(), estimate->estimate()->counts.reg);
        QCOMPARE(printed["most_likely"].get<int>(), estimate->estimate()->mostLikely);
        // The posterior array has one entry per setting: index 0 is setting 1, index 5 is setting
        // 6.
        for (int s = 0; s < 6; ++s)
            QCOMPARE(printed["posterior"][s].get<double>(), estimate->estimate()->posterior[s]);
        QCOMPARE(printed["expected_payout_rate"].get<double>(), estimate->estimate()->expectedPayoutRate);

        // The texts: the posterior column, the observed odds, the verdict.
        const QString text = cli({"estimate", file});
        // Table rows 1 to 6 hold settings 1 to 6, and column 3 holds the posterior text. The CLI
        // row for setting s carries that text in its second cell.
        for (int s = 1; s <= 6; ++s)
            QCOMPARE(estimate->table()->item(s, 3)->text(), cliRow(text, QString::number(s)).value(1));
        // The BIG count must appear next to the window's text from table cell (0, 0), in the form
        // the CLI prints.
        QVERIFY2(text.contains(QStringLiteral("BIG %1 (%2)")
                                   .arg(estimate->estimate()->counts.big)
                                   .arg(estimate->table()->item(0, 0)->text())),
                 qPrintable(text));
        // Capture 1 is the single-digit setting and capture 2 the percentage text with its "%".
        // Both must appear in the window's verdict in the form 設定N(P%).
        const QRegularExpressionMatch verdict =
            QRegularExpression(QStringLiteral("Most likely setting: (\\d) \\(([0-9.]+%)\\)")).match(text);
        QVERIFY(verdict.hasMatch());
        QVERIFY(estimate->verdictLabel()->text().contains(
            QStringLiteral("設定%1(%2)").arg(verdict.captured(1), verdict.captured(2))));
        // The captured payout rate keeps its "%", so the label must carry the same digits and
        // sign.
        const QRegularExpressionMatch rate =
            QRegularExpression(QStringLiteral("Expected payout rate: ([0-9.]+%)")).match(text);
        QVERIFY(estimate->verdictLabel()->text().contains(rate.captured(1)));
    }

    // Counts typed as a hall's data counter shows them, and the next games of that machine.
    void typedCountsAndTheirOutlookAreTheCommandLines()
    {
        // The window is opened before any run, so with empty count boxes it shows a note instead
        // of an estimate.
        window->findChild<QAction*>(QStringLiteral("AnalysisEstimateMenu"))->trigger();
        SettingEstimateWindow* estimate = menu()->estimateWindow();
        QVERIFY(estimate->showsNote());
        QTest::keyClicks(estimate->gamesEdit(), QStringLiteral("3000"));
        QTest::keyClicks(estimate->bigEdit(), QStringLiteral("14"));
        QTest::keyClicks(estimate->regEdit(), QStringLiteral("7"));
        // selectAll makes the typed 5000 replace whatever the next-games box already holds instead
        // of appending to it; Return then commits the value.
        estimate->nextGamesEdit()->selectAll();
        QTest::keyClicks(estimate->nextGamesEdit(), QStringLiteral("5000"));
        QTest::keyClick(estimate->nextGamesEdit(), Qt::Key_Return);
        // Once all three counts are valid, the note gives way to an estimate.
        QVERIFY(!estimate->showsNote());

        const json posterior =
            json::parse(cli({"estimate", "--games", "3000", "--big", "14", "--reg", "7", "--json"}).toStdString());
        for (int s = 0; s < 6; ++s)
            QCOMPARE(posterior["posterior"][s].get<double>(), estimate->estimate()->posterior[s]);
        QVERIFY(estimate->countsLabel()->text().contains(QStringLiteral("BIG 14回")));

        // 期待収支, P(収支 > 0) and the 5 to 95 % range as outlook prints them for the same counts.
        const QString text = cli({"outlook", "--games", "5000", "--observed", "3000,14,7"});
        // The outlook text has two lines starting with "balance (yen)". The first matching line
        // fills yenRow and any later one fills percentileYen.
        QStringList yenRow;
        QStringList percentileYen;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            const QStringList cells = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            // mid(2) drops the two words of the row name, "balance" and "(yen)", leaving only the
            // figures.
            if (line.startsWith(QStringLiteral("balance (yen)")))
                (yenRow.isEmpty() ? yenRow : percentileYen) = cells.mid(2);
        }
        // yenRow holds two figures, and its first is the 期待収支 the window shows. percentileYen
        // holds nine, and cells 1 and 7 are the ends of the shown range.
        QCOMPARE(yenRow.size(), 2);
        QCOMPARE(percentileYen.size(), 9);
        const QRegularExpressionMatch profit = QRegularExpression(QStringLiteral("P\\(収支 > 0\\): ([0-9.]+)")).match(text);
        QVERIFY(profit.hasMatch());
        const QString shown = estimate->outlookLabel()->text();
        QVERIFY2(shown.contains(QStringLiteral("期待収支: %1円").arg(yenRow[0])), qPrintable(shown + text));
        // The CLI prints the probability as a fraction while the window shows a percentage with
        // two decimals; for example, 0.6123 becomes "61.23".
        QVERIFY2(shown.contains(QStringLiteral("P(収支 > 0): %1%")
                                    .arg(QString::number(profit.captured(1).toDouble() * 100, 'f', 2))),
                 qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("%1円 〜 %2円").arg(percentileYen[1], percentileYen[7])),
                 qPrintable(shown));
        // The outlook covers the number of games typed in the next-games box, not the observed
        // 3000.
        QCOMPARE(estimate->outlook()->games, 5000);

        // A prior the player believes of the hall: the posterior and the outlook follow it.
        for (int s = 1; s <= 6; ++s) {
            QLineEdit* weight = estimate->priorEditor()->weightEdit(s);
            // Settings 1 to 4 get weight 0.25 and settings 5 and 6 get 1, matching the --prior
            // list given to the CLI below. Return commits each box.
            weight->setText(s >= 5 ? QStringLiteral("1") : QStringLiteral("0.25"));
            QTest::keyClick(weight, Qt::Key_Return);
        }
        const json withPrior = json::parse(cli({"estimate", "--games", "3000", "--big", "14", "--reg", "7", "--prior",
                                                "0.25,0.25,0.25,0.25,1,1", "--json"})
                                               .toStdString());
        for (int s = 0; s < 6; ++s)
            QCOMPARE(withPrior["posterior"][s].get<double>(), estimate->estimate()->posterior[s]);
        const json outlookWithPrior = json::parse(cli({"outlook", "--games", "5000", "--observed", "3000,14,7",
                                                       "--prior", "0.25,0.25,0.25,0.25,1,1", "--json"})
                                                      .toStdString());
        // These two are checked within an absolute tolerance instead of with QCOMPARE: 1e-9 for
        // the mean in yen and 1e-12 for the probability.
        QVERIFY(std::abs(outlookWithPrior["mean"].get<double>() - estimate->outlook()->mean) < 1e-9);
        QVERIFY(std::abs(outlookWithPrior["p_profit"].get<double>() - estimate->outlook()->probabilityOfProfit) < 1e-12);
        // One prior for every window, kept for the next start.
        window->findChild<QAction*>(QStringLiteral("AnalysisHallTableMenu"))->trigger();
        // The hall table window opens with the prior already set in the estimate window.
        QCOMPARE(menu()->hallTableWindow()->priorEditor()->prior(), estimate->priorEditor()->prior());
        // A change made in the hall table's editor reaches the estimate window's editor and the
        // saved prior alike.
        menu()->hallTableWindow()->priorEditor()->setPrior({1, 1, 1, 1, 1, 1});
        QCOMPARE(estimate->priorEditor()->prior(), (SettingPrior{1, 1, 1, 1, 1, 1}));
        QCOMPARE(PriorEditor::savedPrior(), (SettingPrior{1, 1, 1, 1, 1, 1}));

        // Counts no machine can give: a note instead of an estimate, and no outlook.
        estimate->bigEdit()->setText(QStringLiteral("2995"));
        QVERIFY(estimate->showsNote());
        QVERIFY(!estimate->outlook());
        // A non-numeric count also brings back the note.
        estimate->bigEdit()->setText(QStringLiteral("x"));
        QVERIFY(estimate->showsNote());
        // A shown run fills the boxes again.
        window->findChild<QLineEdit*>(QStringLiteral("PlayNumEdit"))->setText(QStringLiteral("800"));
        window->findChild<QPushButton*>(QStringLiteral("StartButton"))->click();
        QCOMPARE(estimate->gamesEdit()->text(), QStringLiteral("800"));
        QVERIFY(!estimate->showsNote());
        QVERIFY(estimate->outlook());
    }

    void theoryIsTheCommandLines()
    {
        window->findChild<QAction*>(QStringLiteral("AnalysisTheoryMenu"))->trigger();
        const CopyableTable* table = menu()->theoryWindow()->settingsTable();
        const QString text = cli({"theory"});
        for (int s = 1; s <= 6; ++s) {
            const QStringList row = cliRow(text, QString::number(s));
            // Setting, BIG, REG, Bonus, Cherry2, Cherry4, Yama, Sansyaku, Replay, Medals, Yen, Payout.
            QCOMPARE(row.size(), 12);
            QStringList shown;
            for (int c = 0; c < 8; ++c)
                shown.append(table->item(s - 1, c)->text());
            QCOMPARE(shown, row.mid(1, 8));
            QCOMPARE(table->item(s - 1, 8)->text(), row[11]);
            QCOMPARE(table->item(s - 1, 9)->text(), row[9] + QStringLiteral("枚"));
            QCOMPARE(table->item(s - 1, 10)->text(), row[10] + QStringLiteral("円"));
        }
        // Row 0 of the bonus table is BIG and row 1 is REG. Columns 0, 1 and 3 carry the texts the
        // CLI prints in its bonus summary.
        const CopyableTable* bonuses = menu()->theoryWindow()->bonusTable();
        QVERIFY(text.contains(
            QStringLiteral("BIG: %1 games on average (%2 small-win games), net %3 medals")
                .arg(bonuses->item(0, 0)->text(), bonuses->item(0, 1)->text(), bonuses->item(0, 3)->text())));
        QVERIFY(text.contains(QStringLiteral("REG: %1 games, net %2 medals")
                                  .arg(bonuses->item(1, 0)->text(), bonuses->item(1, 3)->text())));
    }

    void manyRunsAreTheCommandLinesStatsForTheSeed()
    {
        window->findChild<QAction*>(QStringLiteral("AnalysisManyRunsMenu"))->trigger();
        ManyRunsDialog* dialog = menu()->manyRunsDialog();
        // The dialog's inputs mirror the CLI arguments below: 2500 games, 90 runs, setting "?",
        // seed 31337.
        dialog->playCountEdit()->setText(QStringLiteral("2500"));
        dialog->runCountEdit()->setText(QStringLiteral("90"));
        dialog->settingBox()->setCurrentText(QStringLiteral("?"));
        dialog->seedEdit()->setText(QStringLiteral("31337"));
        QTest::mouseClick(dialog->startButton(), Qt::LeftButton);
        // The runs go on in the background, so the test polls until the dialog stops running, for
        // up to 120 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isRunning(), 120000);
        // The file name is queued in the scripted dialogs before the click, so the save prompt is
        // answered without a real dialog.
        dialogs->choose(path(QStringLiteral("window.csv")));
        QTest::mouseClick(dialog->saveCsvButton(), Qt::LeftButton);

        const QString csv = path(QStringLiteral("cli.csv"));
        const json printed = json::parse(cli({"stats", "--games", "2500", "--runs", "90", "--setting", "?", "--seed",
                                              "31337", "--csv", csv.toStdString(), "--json", "--quiet"})
                                             .toStdString());
        // The dialog's CSV must be byte for byte the file the CLI wrote for the same seed.
        QCOMPARE(fileBytes(path(QStringLiteral("window.csv"))), fileBytes(csv));
        const StatsSummary& shown = dialog->outcome()->result.summary;
        // The seed is echoed in the JSON, which shows the CLI ran with the seed the dialog was
        // given.
        QCOMPARE(printed["seed"].get<std::uint32_t>(), 31337u);
        QCOMPARE(printed["probability_of_profit"].get<double>(), shown.probabilityOfProfit);
        QCOMPARE(printed["payout_rate"].get<double>(), shown.payoutRate);
        QCOMPARE(printed["balance_yen"]["mean"].get<double>(), shown.balanceYen.mean);
        for (int s = 0; s < 6; ++s)
            QCOMPARE(printed["runs_per_setting"][s].get<std::int64_t>(), shown.runsPerSetting[s]);

        // The table's percentiles and the summary's texts carry the command line's digits.
        const QString text =
            cli({"stats", "--games", "2500", "--runs", "90", "--setting", "?", "--seed", "31337", "--quiet"});
        const CopyableTable* table = dialog->table();
        int rowsCompared = 0;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            if (!line.startsWith(QStringLiteral("balance (yen)")) && !line.startsWith(QStringLiteral("longest gap")))
                continue;
            const QStringList cells = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            // Balance figures sit in table column 0 and longest-gap figures in column 2. The gap
            // row's name has three words (for example "longest gap (games)") against two for
            // balance, so three cells are skipped instead of two.
            const int column = line.startsWith(QStringLiteral("balance")) ? 0 : 2;
            const int skip = column == 0 ? 2 : 3; // the row's name takes two or three words
            // A five-figure line fills table rows 0 to 4. A nine-figure line holds percentiles and
            // fills rows 5 to 13.
            if (cells.size() == skip + 5) {       // mean, sd, se, 95% low, 95% high
                for (int r = 0; r < 5; ++r)
                    QCOMPARE(table->item(r, column)->text(), cells[skip + r]);
            } else {
                QCOMPARE(cells.size(), skip + 9);
                for (int p = 0; p < 9; ++p)
                    QCOMPARE(table->item(5 + p, column)->text(), cells[skip + p]);
            }
            ++rowsCompared;
        }
        // Each of the two quantities has a summary line and a percentile line, so four lines must
        // have been compared.
        QCOMPARE(rowsCompared, 4);
        const QRegularExpressionMatch profit =
            QRegularExpression(QStringLiteral("P\\(balance > 0\\): 0\\.(\\d\\d)(\\d\\d)")).match(text);
        QVERIFY(profit.hasMatch());
        // The four digits after "0." become a percentage. toInt drops a leading zero, so "0.0734"
        // becomes "7" + "." + "34" + "%" = "7.34%".
        const QString percent =
            QString::number(profit.captured(1).toInt()) + QLatin1Char('.') + profit.captured(2) + '%';
        QVERIFY2(dialog->summaryLabel()->text().contains(QStringLiteral("P(収支 > 0): ") + percent),
                 qPrintable(dialog->summaryLabel()->text()));
        const QRegularExpressionMatch payout =
            QRegularExpression(QStringLiteral("Payout rate: ([0-9.]+%)")).match(text);
        // The payout rate keeps its "%" and must appear in the summary after 平均機械割.
        QVERIFY(dialog->summaryLabel()->text().contains(QStringLiteral("平均機械割: ") + payout.captured(1)));
    }

    void csvExportIsTheCommandLinesExport()
    {
        // Unlike the other runs, this one uses a fixed setting, 3, over 4000 games.
        runAndSave(QStringLiteral("4000"), QStringLiteral("3"), QStringLiteral("run.sim"));
        // The target path is queued before the menu is triggered, because the export asks for a
        // file name at once.
        dialogs->choose(path(QStringLiteral("window.csv")));
        window->findChild<QAction*>(QStringLiteral("AnalysisCsvMenu"))->trigger();
        cli({"export", path(QStringLiteral("run.sim")).toStdString(), "--out",
             path(QStringLiteral("cli.csv")).toStdString()});
        const QByteArray bytes = fileBytes(path(QStringLiteral("window.csv")));
        // More than 10 bytes per game on average shows that the export wrote the whole run, not
        // just a header.
        QVERIFY(bytes.size() > 4000 * 10);
        QCOMPARE(bytes, fileBytes(path(QStringLiteral("cli.csv"))));
    }

private:
    // The analysis menu is looked up as a child of the window each time it is needed.
    AnalysisMenu* menu() const { return window->findChild<AnalysisMenu*>(); }
    void runAndSave(const QString& plays, const QString& setting, const QString& name)
    {
        window->findChild<QLineEdit*>(QStringLiteral("PlayNumEdit"))->setText(plays);
        // The setting is typed into the combo box's editable text, so "?" can be given as well as
        // a number.
        window->findChild<QComboBox*>(QStringLiteral("FlevelComboBox"))->setEditText(setting);
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("StartButton")), Qt::LeftButton);
        // The save menu prompts for a file name, so the path must be queued before the trigger.
        dialogs->choose(path(name));
        window->findChild<QAction*>(QStringLiteral("FileSaveMenu"))->trigger();
    }
};

// WINDOW_TEST_MAIN supplies the program's main function for running this test class.
WINDOW_TEST_MAIN(CliAgreementTest)
#include "CliAgreementTest.moc"
