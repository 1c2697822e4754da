// Drives 台データ一括推測 in the real main window offscreen: rows pasted from the clipboard, typed
// and opened; the prior changed and remembered; sorting; saving. Every figure is checked against
// dizaruvad-cli estimate --csv --next N for the same rows and prior, run in process.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <sstream>

#include <nlohmann/json.hpp>

#include "cli/CliCommands.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/WindowTest.h"
#include "tests/common/WindowTestProgram.h"
#include "ui/analysis/AnalysisMenu.h"
#include "ui/analysis/AnalysisText.h"
#include "ui/analysis/CopyableTable.h"
#include "ui/analysis/HallTableWindow.h"
#include "ui/analysis/PriorEditor.h"

using nlohmann::json;

namespace {

using W = HallTableWindow;

// dizaruvad-cli estimate --csv - with these arguments after it, on csv; its JSON rows.
json cliRows(const std::string& csv, const std::vector<std::string>& more)
{
    // Arguments begin with estimate reading its CSV from "-", which here is the stream `in`, and
    // asking for JSON. Callers append --next and --prior after them.
    std::vector<std::string> arguments = {"estimate", "--csv", "-", "--json"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    std::istringstream in(csv);
    std::ostringstream out, err;
    // On a failing run the empty array returned makes the row-count comparison in
    // expectTheCommandLinesFigures fail plainly, rather than handing empty output to json::parse.
    if (runCli(arguments, in, out, err) != 0) {
        qWarning("dizaruvad-cli failed: %s", err.str().c_str());
        return json::array();
    }
    return json::parse(out.str());
}

} // namespace

class HallTableTest : public WindowTest
{
    Q_OBJECT

private slots:
    // In QStandardPaths test mode the standard locations point to test directories, so the
    // QSettings written by these tests stay apart from the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        // The saved prior is removed before the window opens, so every test starts from the
        // uniform prior that theGivenPriorIsRemembered expects, whatever an earlier test stored.
        QSettings(QStringLiteral("Dizaruvad"), QStringLiteral("Dizaruvad")).remove(QStringLiteral("analysis/prior"));
        openWindow(1u);
        action("AnalysisHallTableMenu")->trigger();
        // hall and table are looked up afresh for each test, because closeWindow in cleanup takes
        // the previous window with it.
        hall = window->findChild<AnalysisMenu*>()->hallTableWindow();
        QVERIFY(hall && hall->isVisible());
        table = hall->table();
    }
    void cleanup()
    {
        // Any error dialog a test did not expect fails it here, so tests that provoke errors clear
        // dialogs->errors before they end.
        QVERIFY2(dialogs->errors.isEmpty(), qPrintable(dialogs->errors.join(QLatin1Char('\n'))));
        closeWindow();
    }

    void windowOpensFromTheMenuOverTheMainWindow();
    void pastedRowsShowTheCommandLinesFigures();
    void aLongPlayCountIsWorkedOutOffTheThread();
    void aRefusedPasteNamesItsCellsAndChangesNothing();
    void typedCountsAndThePriorChangeTheFigures();
    void theGivenPriorIsRemembered();
    void columnsSortByTheirNumbers();
    void savedAndOpenedFilesAreTheCommandLinesCsv();

private:
    void paste(const QString& text)
    {
        // The clipboard is filled first; Ctrl+V on the table then reads whatever text it holds.
        QApplication::clipboard()->setText(text);
        QTest::keyClick(table, Qt::Key_V, Qt::ControlModifier);
    }
    QString cell(int row, int column) const
    {
        // Cells never filled, such as those of a newly added row, have no item and read as an
        // empty string.
        const QTableWidgetItem* item = table->item(row, column);
        return item ? item->text() : QString();
    }
    // Types text into a cell through its editor, as a person does.
    void type(int row, int column, const QString& text)
    {
        // Focus and the current cell are set first so that editItem opens the editor on the cell
        // meant and the Return that follows reaches it.
        table->setFocus();
        table->setCurrentCell(row, column);
        table->editItem(table->item(row, column));
        // Editors closed before are hidden until they are deleted.
        QLineEdit* editor = nullptr;
        // Of the editors under the viewport, the last visible one is taken, since editors from
        // earlier edits may linger hidden.
        for (QLineEdit* open : table->viewport()->findChildren<QLineEdit*>())
            if (open->isVisible())
                editor = open;
        QVERIFY(editor);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The view takes the editor's text on the next turn of the event loop.
        QApplication::processEvents();
    }
    void setWeight(int setting, const QString& text)
    {
        // weightEdit takes the setting number itself, 1 to 6, not a zero-based index.
        QLineEdit* edit = hall->priorEditor()->weightEdit(setting);
        edit->setFocus();
        edit->setText(text);
        // Return commits the weight; a refused one puts the edit's previous text back.
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Every row's figures are the command line's for the rows' counts, the prior and Play数.
    void expectTheCommandLinesFigures();

    HallTableWindow* hall = nullptr;
    CopyableTable* table = nullptr;
};

void HallTableTest::expectTheCommandLinesFigures()
{
    // The header uses the names the command line reads, and the counts come from the cells' shown
    // text, so full-width input has already been turned into ASCII digits.
    std::string csv = "machine,games,big,reg\n";
    for (int row = 0; row < table->rowCount(); ++row)
        csv += cell(row, W::MachineColumn).toStdString() + "," + cell(row, W::GamesColumn).toStdString() + ","
               + cell(row, W::BigColumn).toStdString() + "," + cell(row, W::RegColumn).toStdString() + "\n";
    // The window's own Play数 and prior go along, the prior in PriorEditor's text form, for example
    // "1,1,1,1,0.5,0.25".
    const json rows = cliRows(csv, {"--next", std::to_string(hall->nextGames()), "--prior",
                                    PriorEditor::priorText(hall->priorEditor()->prior()).toStdString()});
    // Rows come back in the CSV's order, so row i of the table is compared with JSON row i.
    QCOMPARE(static_cast<int>(rows.size()), table->rowCount());
    for (int row = 0; row < table->rowCount(); ++row) {
        const json& r = rows[static_cast<std::size_t>(row)];
        // The six posterior columns follow each other from FirstSettingColumn, holding p1 to p6.
        for (int s = 0; s < 6; ++s)
            QCOMPARE(cell(row, W::FirstSettingColumn + s),
                     analysistext::percent(r["p" + std::to_string(s + 1)].get<double>(), 2));
        // A null most_likely means a tie, which the window shows as 同率; with 0 games all six
        // settings tie.
        QCOMPARE(cell(row, W::MostLikelyColumn),
                 r["most_likely"].is_null() ? QStringLiteral("同率") : QString::number(r["most_likely"].get<int>()));
        QCOMPARE(cell(row, W::HighSettingsColumn), analysistext::percent(r["p_high"].get<double>(), 2));
        QCOMPARE(cell(row, W::PayoutRateColumn), analysistext::percent(r["expected_payout_rate"].get<double>(), 2));
        // The window's 期待収支 is the command line's next_mean times 20, in the yen format.
        QCOMPARE(cell(row, W::BalanceColumn), analysistext::yen(r["next_mean"].get<double>() * 20));
        QCOMPARE(cell(row, W::ProfitColumn), analysistext::percent(r["next_p_profit"].get<double>(), 2));
    }
}

void HallTableTest::windowOpensFromTheMenuOverTheMainWindow()
{
    QCOMPARE(hall->windowTitle(), QStringLiteral("台データ一括推測"));
    QCOMPARE(hall->parentWidget(), window.get());
    QVERIFY(hall->isWindow());
    // The analysis window takes the main window's font and opens centred over it.
    QCOMPARE(hall->font(), window->font());
    QVERIFY(window->geometry().contains(hall->geometry().center()));
    QStringList captions;
    for (int c = 0; c < table->columnCount(); ++c)
        captions.append(table->horizontalHeaderItem(c)->text());
    // Columns 0 to 3 are the typed counts and columns 10 onwards the figures; the six setting
    // columns lie between, 4 + 6 = 10.
    QCOMPARE(captions.mid(0, 4), (QStringList{QStringLiteral("台番号"), QStringLiteral("G数"), QStringLiteral("BIG"),
                                              QStringLiteral("REG")}));
    QCOMPARE(captions.mid(10),
             (QStringList{QStringLiteral("最有力"), QStringLiteral("高設定(5・6)"), QStringLiteral("期待機械割"),
                          QStringLiteral("期待収支"), QStringLiteral("勝率")}));
    QCOMPARE(hall->playCountEdit()->text(), QStringLiteral("2000"));
    // The window must be active for the Escape below to reach it.
    QVERIFY(QTest::qWaitForWindowActive(hall));
    // Escape only hides the window; triggering the menu again shows the same object.
    QTest::keyClick(table, Qt::Key_Escape);
    QVERIFY(!hall->isVisible());
    action("AnalysisHallTableMenu")->trigger();
    QVERIFY(hall->isVisible());
    hall->findChild<QPushButton*>(QStringLiteral("CloseButton"))->click();
    QVERIFY(!hall->isVisible());
}

void HallTableTest::pastedRowsShowTheCommandLinesFigures()
{
    // From a web page: a header, full-width digits, thousands separators of every kind.
    paste(QStringLiteral("台番号\tG数\tBIG\tREG\r\n"
                         "１０１\t３，０００\t１４\t７\r\n"
                         "102\t\"8,000\"\t27\t14\r\n"
                         "103\t1 200\t2\t3\r\n"
                         "104\t0\t0\t0\r\n"));
    // The header line is dropped: five lines give four rows.
    QCOMPARE(table->rowCount(), 4);
    const QStringList expected[] = {
        {"101", "3000", "14", "7"}, {"102", "8000", "27", "14"}, {"103", "1200", "2", "3"}, {"104", "0", "0", "0"}};
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c)
            QCOMPARE(cell(row, c), expected[row][c]);
    expectTheCommandLinesFigures();
    QCOMPARE(cell(3, W::MostLikelyColumn), QStringLiteral("同率")); // no games: all six tie

    // A spreadsheet's rows without a header, comma-separated, go after them.
    // Ctrl+V on a button of the window pastes into the table too.
    QApplication::clipboard()->setText(QStringLiteral("105,5000,22,19\n106,900,3,1\n"));
    // Ctrl+V is handled across the window, so the two comma-separated rows are appended, 4 + 2 =
    // 6.
    QTest::keyClick(hall->findChild<QPushButton*>(QStringLiteral("HallAddRowButton")), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(table->rowCount(), 6);
    QCOMPARE(cell(5, W::GamesColumn), QStringLiteral("900"));
    expectTheCommandLinesFigures();

    // Play数 sets the next games of every row.
    hall->playCountEdit()->setText(QStringLiteral("500"));
    QTest::keyClick(hall->playCountEdit(), Qt::Key_Return);
    QCOMPARE(hall->nextGames(), 500);
    expectTheCommandLinesFigures();
    // 0 is outside the range 1 to 10000000: the error is shown and the edit goes back to the last
    // good value, 500.
    hall->playCountEdit()->setText(QStringLiteral("0"));
    QTest::keyClick(hall->playCountEdit(), Qt::Key_Return);
    QCOMPARE(dialogs->errors.value(0), QStringLiteral("Play数は、1以上10000000以下にしてください。"));
    QCOMPARE(hall->playCountEdit()->text(), QStringLiteral("500"));
    dialogs->errors.clear();
}

// A long Play数 leaves the window free while it is worked out: the posteriors at once, 期待収支
// and 勝率 when the distributions are done, and a cell typed meanwhile waits for them too.
void HallTableTest::aLongPlayCountIsWorkedOutOffTheThread()
{
    paste(QStringLiteral("101\t3000\t14\t7\n102\t8000\t27\t14\n"));
    hall->playCountEdit()->setText(QStringLiteral("400000"));
    QTest::keyClick(hall->playCountEdit(), Qt::Key_Return);
    // Enter starts the long work at once, and the window reports it as working from then on.
    QVERIFY(hall->isWorking());
    QVERIFY(hall->statusLabel()->text().endsWith(QStringLiteral("この先400000Gの期待収支と勝率を計算しています・・・")));
    // An edit made while the distributions are being worked out is kept and worked into the
    // figures once they are done.
    table->item(1, W::BigColumn)->setText(QStringLiteral("30"));
    for (int row = 0; row < 2; ++row) {
        // Posteriors fill at once; 期待収支 and 勝率 stay empty until the distributions arrive.
        QVERIFY(!cell(row, W::FirstSettingColumn).isEmpty());
        QVERIFY(cell(row, W::BalanceColumn).isEmpty());
        QVERIFY(cell(row, W::ProfitColumn).isEmpty());
    }

    // The timeout is 120 seconds, for 400000 games.
    QTRY_VERIFY_WITH_TIMEOUT(!hall->isWorking(), 120000);
    QVERIFY(!hall->statusLabel()->text().contains(QStringLiteral("計算しています")));
    QCOMPARE(cell(1, W::BigColumn), QStringLiteral("30"));
    expectTheCommandLinesFigures();
}

void HallTableTest::aRefusedPasteNamesItsCellsAndChangesNothing()
{
    paste(QStringLiteral("101\t3000\t14\t7\n"));
    QCOMPARE(table->rowCount(), 1);
    paste(QStringLiteral("G数\tBIG\tREG\n3000\t1.5\t7\n\nx\t-1\t\n500\t4\t2\n100\t60\t50\n"));
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(dialogs->errors.size(), 1);
    const QString message = dialogs->errors.front();
    for (const char* named : {"2行目 BIG「1.5」", "4行目 G数「x」", "4行目 BIG「-1」", "4行目 REG「」",
                              "6行目: BIG + REG (60 + 50) がG数 (100) より多くなっています"})
        QVERIFY2(message.contains(QString::fromUtf8(named)), qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("5行目")), qPrintable(message));
    dialogs->errors.clear();

    paste(QStringLiteral("台番号,BIG,REG\n1,2,3\n"));
    QVERIFY(dialogs->errors.value(0).contains(QStringLiteral("1行目: 見出しにG数の列がありません")));
    QCOMPARE(table->rowCount(), 1);
    dialogs->errors.clear();
}

void HallTableTest::typedCountsAndThePriorChangeTheFigures()
{
    paste(QStringLiteral("101\t3000\t14\t7\n102\t8000\t27\t14\n"));
    // A count typed in full-width digits is stored as ASCII, as pasted ones are.
    type(0, W::GamesColumn, QStringLiteral("４０００"));
    QCOMPARE(cell(0, W::GamesColumn), QStringLiteral("4000"));
    expectTheCommandLinesFigures();

    // A typed count that is no count comes back as it was.
    type(1, W::RegColumn, QStringLiteral("abc"));
    QCOMPARE(cell(1, W::RegColumn), QStringLiteral("14"));
    QCOMPARE(dialogs->errors.value(0), QStringLiteral("2行目のREG「abc」は、0以上の整数にしてください。"));
    dialogs->errors.clear();

    // A new row is worked out once its counts are there.
    QTest::mouseClick(hall->findChild<QPushButton*>(QStringLiteral("HallAddRowButton")), Qt::LeftButton);
    QCOMPARE(table->rowCount(), 3);
    QVERIFY(cell(2, W::FirstSettingColumn).isEmpty());
    QVERIFY(hall->statusLabel()->text().contains(QStringLiteral("3行目")));
    type(2, W::MachineColumn, QStringLiteral("103"));
    type(2, W::GamesColumn, QStringLiteral("1200"));
    type(2, W::BigColumn, QStringLiteral("2"));
    type(2, W::RegColumn, QStringLiteral("3"));
    // Figures appear only once all four counts of the row are typed.
    QVERIFY(!cell(2, W::FirstSettingColumn).isEmpty());
    expectTheCommandLinesFigures();

    // The prior is still uniform here, so any change in weights must move the high-setting share
    // of the row.
    const QString uniformHigh = cell(1, W::HighSettingsColumn);
    setWeight(5, QStringLiteral("0.5"));
    // A full-width weight is read as 0.25, as the prior text below shows.
    setWeight(6, QStringLiteral("０.２５"));
    QCOMPARE(PriorEditor::priorText(hall->priorEditor()->prior()), QStringLiteral("1,1,1,1,0.5,0.25"));
    QVERIFY(cell(1, W::HighSettingsColumn) != uniformHigh);
    expectTheCommandLinesFigures();

    // Refused weights: the good ones come back.
    const struct
    {
        int setting;
        QString text;
        QString error;
    } refused[] = {
        {3, QStringLiteral("x"), QStringLiteral("設定3の重み「x」は数値ではありません。0以上の数値にしてください。")},
        {2, QStringLiteral("-1"), QStringLiteral("設定2の重みは、0以上にしてください。")},
    };
    // Each refused weight is reported in its own words, and the edit returns to its previous 1.
    for (const auto& r : refused) {
        setWeight(r.setting, r.text);
        QCOMPARE(dialogs->errors.value(0), r.error);
        QCOMPARE(hall->priorEditor()->weightEdit(r.setting)->text(), QStringLiteral("1"));
        dialogs->errors.clear();
    }
    // With only setting 6 weighted, setting its weight to 0 would leave every weight at 0, so that
    // is refused and 6 returns to 1.
    hall->priorEditor()->setPrior({0, 0, 0, 0, 0, 1});
    setWeight(6, QStringLiteral("0"));
    QCOMPARE(dialogs->errors.value(0),
             QStringLiteral("設定の重みがすべて0です。少なくとも1つは0より大きくしてください。"));
    QCOMPARE(hall->priorEditor()->weightEdit(6)->text(), QStringLiteral("1"));
    dialogs->errors.clear();
    expectTheCommandLinesFigures();

    // Removing the selected row.
    table->setCurrentCell(0, W::MachineColumn);
    QTest::mouseClick(hall->findChild<QPushButton*>(QStringLiteral("HallRemoveRowButton")), Qt::LeftButton);
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(cell(0, W::MachineColumn), QStringLiteral("102"));
}

void HallTableTest::theGivenPriorIsRemembered()
{
    // The prior is uniform at the start because init removed the saved one.
    QCOMPARE(PriorEditor::priorText(hall->priorEditor()->prior()), QStringLiteral("1,1,1,1,1,1"));
    setWeight(1, QStringLiteral("2"));
    // Committing one weight writes the whole prior to QSettings at analysis/prior straight away.
    QCOMPARE(QSettings(QStringLiteral("Dizaruvad"), QStringLiteral("Dizaruvad"))
                 .value(QStringLiteral("analysis/prior"))
                 .toString(),
             QStringLiteral("2,1,1,1,1,1"));
    // The next start, or another window's editor, begins with it.
    ScriptedDialogs other;
    // A new editor with its own dialogs starts from the saved prior, not from the uniform one.
    PriorEditor editor(other);
    QCOMPARE(editor.weightEdit(1)->text(), QStringLiteral("2"));
    // The uniform button both resets the weights and saves them.
    editor.uniformButton()->click();
    QCOMPARE(PriorEditor::savedPrior(), (SettingPrior{1, 1, 1, 1, 1, 1}));
    // Weights that make no prior are not taken from the settings.
    QSettings(QStringLiteral("Dizaruvad"), QStringLiteral("Dizaruvad"))
        .setValue(QStringLiteral("analysis/prior"), QStringLiteral("0,0,0,0,0,0"));
    // Stored weights that are all 0 are ignored, and savedPrior falls back to the uniform prior.
    QCOMPARE(PriorEditor::savedPrior(), (SettingPrior{1, 1, 1, 1, 1, 1}));
}

void HallTableTest::columnsSortByTheirNumbers()
{
    // Machines 9, 10 and 100 sort differently as text ("10" < "100" < "9") and as numbers.
    paste(QStringLiteral("9\t900\t3\t1\n10\t10000\t40\t25\n100\t3000\t14\t7\n"));
    auto column = [&](int c) {
        QStringList texts;
        for (int row = 0; row < table->rowCount(); ++row)
            texts.append(cell(row, c));
        return texts;
    };
    const int games = W::GamesColumn;
    // The click lands 5 pixels inside the G数 section of the header, sorting by that column.
    QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(table->horizontalHeader()->sectionViewportPosition(games) + 5, 5));
    // The order of a first header click is read from the sort indicator, and the expected order
    // chosen to match it.
    const QStringList ascending = table->horizontalHeader()->sortIndicatorOrder() == Qt::AscendingOrder
                                      ? QStringList{"900", "3000", "10000"}
                                      : QStringList{"10000", "3000", "900"};
    QCOMPARE(column(games), ascending);
    table->sortByColumn(W::MachineColumn, Qt::AscendingOrder);
    // Numeric order, not text order, is expected for the machine numbers.
    QCOMPARE(column(W::MachineColumn), (QStringList{"9", "10", "100"}));
    table->sortByColumn(W::BalanceColumn, Qt::DescendingOrder);
    QStringList balances = column(W::BalanceColumn);
    for (int row = 1; row < table->rowCount(); ++row)
        QVERIFY(balances[row - 1].chopped(1).toDouble() >= balances[row].chopped(1).toDouble());
    expectTheCommandLinesFigures(); // each row kept its own figures
}

void HallTableTest::savedAndOpenedFilesAreTheCommandLinesCsv()
{
    // A machine name holding a comma is pasted quoted, to check it survives saving.
    paste(QStringLiteral("台番号\tG数\tBIG\tREG\nA-1\t3000\t14\t7\n\"角, 入口\"\t8000\t27\t14\n"));
    const QString saved = path(QStringLiteral("hall.csv"));
    dialogs->choose(saved);
    hall->findChild<QPushButton*>(QStringLiteral("HallSaveButton"))->click();
    // The saved file uses the command line's header and \n line endings, and quotes the field that
    // holds a comma.
    QCOMPARE(fileBytes(saved), QByteArray("machine,games,big,reg\nA-1,3000,14,7\n\"角, 入口\",8000,27,14\n"));

    // Read back as estimate --csv reads it, and by the window.
    std::ostringstream out, err;
    // The command line reads the saved file; its output row for the quoted machine begins with the
    // same quoted field.
    QCOMPARE(runCli({"estimate", "--csv", saved.toStdString()}, out, err), 0);
    QVERIFY(QString::fromStdString(out.str()).contains(QStringLiteral("\n\"角, 入口\",8000,27,14,")));
    // The table is emptied first so that the rows checked below can come only from the opened
    // file.
    table->setRowCount(0);
    QFile::copy(saved, path(QStringLiteral("other.csv")));
    {
        QFile file(path(QStringLiteral("other.csv")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is rewritten with columns in another order, an extra note column and \r\n line
        // endings; columns are matched by header name.
        file.write("note,games,big,reg,machine\r\nby the door,5000,22,19,107\r\n,1200,2,3,108\r\n");
    }
    dialogs->choose(path(QStringLiteral("other.csv")));
    hall->findChild<QPushButton*>(QStringLiteral("HallOpenButton"))->click();
    QCOMPARE(table->rowCount(), 2);
    // machine is the last column of the file, yet 107 lands in the machine column.
    QCOMPARE(cell(0, W::MachineColumn), QStringLiteral("107"));
    QCOMPARE(cell(1, W::GamesColumn), QStringLiteral("1200"));
    expectTheCommandLinesFigures();

    // Failures keep the table and say why, in the window's words.
    dialogs->choose(path(QStringLiteral("missing/hall.csv")));
    hall->findChild<QPushButton*>(QStringLiteral("HallSaveButton"))->click();
    QCOMPARE(dialogs->errors.value(0), QStringLiteral("CSVファイルに保存できませんでした。\nファイル: %1\n理由: "
                                                      "保存先のフォルダがありません。")
                                           .arg(path(QStringLiteral("missing/hall.csv"))));
    dialogs->choose(path(QStringLiteral("missing.csv")));
    hall->findChild<QPushButton*>(QStringLiteral("HallOpenButton"))->click();
    // Errors are not cleared between these failures, so this one is at index 1.
    QVERIFY(dialogs->errors.value(1).endsWith(QStringLiteral("理由: ファイルがありません。")));
    {
        QFile file(path(QStringLiteral("bad.csv")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("machine,games,big,reg\n1,100,2,1\n2,1000,x,1\n");
    }
    dialogs->choose(path(QStringLiteral("bad.csv")));
    hall->findChild<QPushButton*>(QStringLiteral("HallOpenButton"))->click();
    QVERIFY2(dialogs->errors.value(2).endsWith(QStringLiteral("理由: 3行目: big「x」が0以上の整数ではありません。")),
             qPrintable(dialogs->errors.value(2)));
    // A refused file leaves the two rows opened before untouched.
    QCOMPARE(table->rowCount(), 2);
    dialogs->errors.clear();
}

WINDOW_TEST_MAIN(HallTableTest)
#include "HallTableTest.moc"
