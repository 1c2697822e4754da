// The exact balance distributions of the analysis windows, driven as a person would: 理論値's
// 収支分布 (table and chart for Play数, bad Play数 refused) and the exact line and figures beside
// 多数回シミュレーション's runs, each figure checked against dizaruvad-cli outlook in-process.
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QTest>
#include <QValueAxis>

#include <cmath>
#include <numeric>
#include <sstream>

#include <nlohmann/json.hpp>

#include "cli/CliCommands.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/WindowTest.h"
#include "tests/common/WindowTestProgram.h"
#include "ui/Unit1.h"
#include "ui/analysis/AnalysisMenu.h"
#include "ui/analysis/AnalysisText.h"
#include "ui/analysis/CopyableTable.h"
#include "ui/analysis/ManyRunsDialog.h"
#include "ui/analysis/SettingEstimateWindow.h"
#include "ui/analysis/TheoryWindow.h"

using nlohmann::json;

namespace {

// outlook --games N --setting S --json, run in-process.
json outlook(std::int64_t games, const std::string& setting)
{
    std::ostringstream out, err;
    const int code = runCli({"outlook", "--games", std::to_string(games), "--setting", setting, "--json"}, out, err);
    if (code != 0)
        qWarning("dizaruvad-cli failed: %s", err.str().c_str());
    return code == 0 ? json::parse(out.str()) : json();
}

// A row of the 収支分布 table as the command line's figures give it, in yen to the digits shown.
QStringList outlookRow(const json& printed)
{
    return {QString::number(printed["mean"].get<double>() * 20, 'f', 2),
            QString::number(printed["sd"].get<double>() * 20, 'f', 2),
            analysistext::percent(printed["p_profit"].get<double>(), 2),
            QString::number(printed["percentiles"]["5"].get<std::int64_t>() * 20),
            QString::number(printed["percentiles"]["50"].get<std::int64_t>() * 20),
            QString::number(printed["percentiles"]["95"].get<std::int64_t>() * 20)};
}

QStringList tableRow(const CopyableTable* table, int row)
{
    QStringList cells;
    for (int column = 0; column < table->columnCount(); ++column)
        cells.append(table->item(row, column)->text());
    return cells;
}

QStringList tableTexts(const CopyableTable* table)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts += tableRow(table, row);
    return texts;
}

} // namespace

class ExactDistributionTest : public WindowTest
{
    Q_OBJECT

private slots:
    void init() { openWindow(2468u); }
    void cleanup() { closeWindow(); }

    void theoryDistributionIsTheCommandLinesOutlook()
    {
        TheoryWindow* theory = openTheory();
        QCOMPARE(theory->playCountEdit()->text(), QStringLiteral("8000"));
        checkAgainstOutlook(theory, 8000);

        // A new Play数 redraws: at Enter at once, and after a pause in typing.
        theory->playCountEdit()->setText(QStringLiteral("1234"));
        QTest::keyClick(theory->playCountEdit(), Qt::Key_Return);
        checkAgainstOutlook(theory, 1234);
        theory->playCountEdit()->setText(QStringLiteral("20000"));
        QTRY_COMPARE(theory->distributionGames(), 20000);
        checkAgainstOutlook(theory, 20000);
        QVERIFY(theory->distributionMessage()->text().isEmpty());

        // A long run is worked out off the window's thread, the last drawing shown meanwhile.
        theory->playCountEdit()->setText(QStringLiteral("400000"));
        QTest::keyClick(theory->playCountEdit(), Qt::Key_Return);
        QVERIFY(theory->isWorking());
        QCOMPARE(theory->distributionMessage()->text(), QStringLiteral("400000ゲームの分布を計算しています・・・"));
        QCOMPARE(theory->distributionGames(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(theory->distributionGames(), 400000, 120000);
        QVERIFY(!theory->isWorking());
        QVERIFY(theory->distributionMessage()->text().isEmpty());
        checkAgainstOutlook(theory, 400000);

        // Ctrl+C copies the table as tab-separated text, as the window's other tables.
        CopyableTable* table = theory->distributionTable();
        table->selectAll();
        QApplication::clipboard()->clear();
        table->setFocus();
        QTest::keySequence(table, QKeySequence::Copy);
        QString expected;
        for (int row = 0; row < table->rowCount(); ++row)
            expected += tableRow(table, row).join(QLatin1Char('\t')) + QLatin1Char('\n');
        QCOMPARE(QApplication::clipboard()->text(), expected);
    }

    void closingMidWorkIsSafe()
    {
        TheoryWindow* theory = openTheory();
        theory->playCountEdit()->setText(QStringLiteral("3000000"));
        QTest::keyClick(theory->playCountEdit(), Qt::Key_Return);
        QVERIFY(theory->isWorking());
        // The main window takes its windows with it; the work ends first.
        window.reset();
        window = std::make_unique<TMainForm>(dialogs);
    }

    // この先の見込み of 設定推測 waits for a pause in typing, and works a long Play数 out off the
    // window's thread: typing 1000000 key by key works out nothing on the way, and the window goes on.
    void outlookOfALongPlayCountIsWorkedOutOffTheThread()
    {
        action("AnalysisEstimateMenu")->trigger();
        SettingEstimateWindow* estimate = menu()->estimateWindow();
        estimate->showCounts(BonusCounts{3000, 14, 7});
        QCOMPARE(estimate->outlook()->games, 2000);
        const SettingPosterior posterior = *estimate->estimate();

        estimate->nextGamesEdit()->selectAll();
        QTest::keyClicks(estimate->nextGamesEdit(), QStringLiteral("1000000"));
        QCOMPARE(estimate->outlook()->games, 2000);
        QVERIFY(!estimate->isWorkingOutOutlook());
        QTRY_VERIFY(estimate->isWorkingOutOutlook());
        QCOMPARE(estimate->outlookLabel()->text(), QStringLiteral("この先1000000Gの収支の分布を計算しています・・・"));
        QTRY_VERIFY_WITH_TIMEOUT(estimate->outlook() && estimate->outlook()->games == 1000000, 120000);
        QVERIFY(!estimate->isWorkingOutOutlook());
        QVERIFY(estimate->outlookLabel()->text().startsWith(QStringLiteral("この先1000000Gの期待収支: ")));

        // New counts mix the same distributions again at once.
        estimate->showCounts(BonusCounts{3000, 7, 14});
        QVERIFY(!estimate->isWorkingOutOutlook());
        QCOMPARE(estimate->outlook()->games, 1000000);
        QVERIFY(estimate->estimate()->posterior != posterior.posterior);

        // Enter works out at once what is typed, without waiting for the pause.
        estimate->nextGamesEdit()->setText(QStringLiteral("1500"));
        QTest::keyClick(estimate->nextGamesEdit(), Qt::Key_Return);
        QCOMPARE(estimate->outlook()->games, 1500);
    }

    void badPlayCountIsRefusedAndKeepsTheDrawing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString range = QStringLiteral("Play数は、1以上10000000以下にしてください。");
        QTest::newRow("empty") << "" << QStringLiteral("Play数を入力してください。");
        QTest::newRow("blanks") << "  " << QStringLiteral("Play数を入力してください。");
        QTest::newRow("text") << "abc" << QStringLiteral("'abc' は整数ではありません");
        QTest::newRow("decimal") << "12.5" << QStringLiteral("'12.5' は整数ではありません");
        QTest::newRow("zero") << "0" << range;
        QTest::newRow("negative") << "-5" << range;
        QTest::newRow("above the most") << "10000001" << range;
        QTest::newRow("beyond 64 bits") << "123456789012345678901234" << range;
    }

    void badPlayCountIsRefusedAndKeepsTheDrawing()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        TheoryWindow* theory = openTheory();
        theory->playCountEdit()->setText(QStringLiteral("3000"));
        QTest::keyClick(theory->playCountEdit(), Qt::Key_Return);
        const QStringList before = tableTexts(theory->distributionTable());
        const qsizetype points = lines(theory).front()->count();

        theory->playCountEdit()->setText(typed);
        QTest::keyClick(theory->playCountEdit(), Qt::Key_Return);
        QCOMPARE(theory->distributionMessage()->text(), message + QStringLiteral("(3000ゲームの分布を表示中)"));
        QCOMPARE(theory->distributionGames(), 3000);
        QCOMPARE(tableTexts(theory->distributionTable()), before);
        QCOMPARE(lines(theory).size(), 6);
        QCOMPARE(lines(theory).front()->count(), points);
        QVERIFY(dialogs->errors.isEmpty());

        // A good Play数 again clears the message.
        theory->playCountEdit()->setText(QStringLiteral("2999"));
        QTest::keyClick(theory->playCountEdit(), Qt::Key_Return);
        QVERIFY(theory->distributionMessage()->text().isEmpty());
        QCOMPARE(theory->distributionGames(), 2999);
    }

    void manyRunsShowTheExactDistribution_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::newRow("setting 2") << "2";
        QTest::newRow("setting 6") << "6";
        QTest::newRow("hidden: the equal mixture") << "?";
    }

    void manyRunsShowTheExactDistribution()
    {
        QFETCH(QString, setting);
        ManyRunsDialog* dialog = runJob(QStringLiteral("500"), QStringLiteral("200"), setting);
        QVERIFY(dialog->outcome());
        QVERIFY(dialog->outcome()->exact);

        const json printed = outlook(500, setting.toStdString());
        QCOMPARE(dialog->outcome()->exact->mean, printed["mean"].get<double>());
        QCOMPARE(dialog->outcome()->exact->probabilityOfProfit, printed["p_profit"].get<double>());
        const StatsSummary& s = dialog->outcome()->result.summary;
        const QString text = dialog->summaryLabel()->text();
        QVERIFY2(text.contains(QStringLiteral("P(収支 > 0): %1　理論値 %2")
                                   .arg(analysistext::percent(s.probabilityOfProfit, 2),
                                        analysistext::percent(printed["p_profit"].get<double>(), 2))),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("平均収支: %1　理論値 %2")
                                   .arg(analysistext::yen(s.balanceYen.mean),
                                        analysistext::yen(printed["mean"].get<double>() * 20))),
                 qPrintable(text));

        // The line: runs expected per bin of the histogram, adding up to the runs done.
        const QLineSeries* line = dialog->exactLine();
        QVERIFY(line);
        QVERIFY(dialog->histogramView()->chart()->series().contains(const_cast<QLineSeries*>(line)));
        const std::vector<double>& counts = dialog->exactCounts().counts;
        QCOMPARE(line->count(), static_cast<qsizetype>(counts.size()));
        double drawn = 0;
        for (const QPointF& point : line->points())
            drawn += point.y();
        QVERIFY2(std::abs(drawn - 200) < 1e-6, qPrintable(QString::number(drawn, 'g', 17)));
        QVERIFY(std::abs(std::accumulate(counts.begin(), counts.end(), 0.0) - 200) < 1e-6);
        // Each point sits at its bin's centre, on the histogram's grid.
        const BalanceHistogram& h = dialog->outcome()->histogram;
        const double firstCentre =
            static_cast<double>(h.start) + (static_cast<double>(dialog->exactCounts().firstBin) + 0.5) * h.width;
        QCOMPARE(line->at(0).x(), firstCentre);
        QCOMPARE(line->at(1).x() - line->at(0).x(), static_cast<double>(h.width));
        // The axis is tall enough for the line's peak.
        const auto* axisY = qobject_cast<QValueAxis*>(dialog->histogramView()->chart()->axes(Qt::Vertical).front());
        QVERIFY(axisY->max() >= *std::max_element(counts.begin(), counts.end()));
    }

    void failedCsvSaveIsToldInJapanese()
    {
        ManyRunsDialog* dialog = runJob(QStringLiteral("300"), QStringLiteral("20"), QStringLiteral("1"));
        const QString target = path(QStringLiteral("missing/stats.csv"));
        dialogs->choose(target);
        QTest::mouseClick(dialog->saveCsvButton(), Qt::LeftButton);
        QCOMPARE(
            dialogs->errors,
            QStringList{QStringLiteral(
                            "CSVファイルに保存できませんでした。\nファイル: %1\n理由: 保存先のフォルダがありません。")
                            .arg(target)});
    }

private:
    AnalysisMenu* menu() const { return window->findChild<AnalysisMenu*>(); }

    TheoryWindow* openTheory()
    {
        action("AnalysisTheoryMenu")->trigger();
        return menu()->theoryWindow();
    }

    static QList<QLineSeries*> lines(const TheoryWindow* theory)
    {
        QList<QLineSeries*> found;
        for (QAbstractSeries* series : theory->distributionView()->chart()->series())
            if (auto* line = qobject_cast<QLineSeries*>(series))
                found.append(line);
        return found;
    }

    // The table's rows equal outlook's figures for each setting; the chart has a line per setting.
    void checkAgainstOutlook(const TheoryWindow* theory, std::int64_t games)
    {
        QCOMPARE(theory->distributionGames(), games);
        for (int s = 1; s <= 6; ++s)
            QCOMPARE(tableRow(theory->distributionTable(), s - 1), outlookRow(outlook(games, std::to_string(s))));
        const QList<QLineSeries*> drawn = lines(theory);
        QCOMPARE(drawn.size(), 6);
        for (int s = 1; s <= 6; ++s) {
            QCOMPARE(drawn[s - 1]->name(), QStringLiteral("設定%1").arg(s));
            QVERIFY(drawn[s - 1]->count() > 10);
            // Thinned for drawing, never beyond a thousand points.
            QVERIFY(drawn[s - 1]->count() <= 1000);
        }
        // Axes titled; the x axis in yen, or in 万円 for balances of seven digits, holds every
        // setting's median.
        const QChart* chart = theory->distributionView()->chart();
        const QString title = chart->axes(Qt::Horizontal).front()->titleText();
        const bool tenThousands = title.endsWith(QStringLiteral("(万円)"));
        QCOMPARE(title, QStringLiteral("%1ゲーム後の最終収支(%2)")
                            .arg(games)
                            .arg(tenThousands ? QStringLiteral("万円") : QStringLiteral("円")));
        QVERIFY(!chart->axes(Qt::Vertical).front()->titleText().isEmpty());
        const auto* axisX = qobject_cast<QValueAxis*>(chart->axes(Qt::Horizontal).front());
        for (int s = 1; s <= 6; ++s) {
            const double median = theory->distributionTable()->item(s - 1, 4)->text().toDouble();
            const double shown = tenThousands ? median / 10000 : median;
            QVERIFY(axisX->min() < shown && shown < axisX->max());
        }
        // Here: 8000 games reach some hundred thousand yen, 400000 games hundreds of millions.
        QCOMPARE(tenThousands, games >= 400000);
        // Each line's heights are chances in percent.
        for (const QLineSeries* line : drawn)
            for (const QPointF& point : line->points())
                QVERIFY(point.y() >= 0 && point.y() <= 100);
    }

    ManyRunsDialog* runJob(const QString& plays, const QString& runs, const QString& setting)
    {
        action("AnalysisManyRunsMenu")->trigger();
        ManyRunsDialog* dialog = menu()->manyRunsDialog();
        dialog->playCountEdit()->setText(plays);
        dialog->runCountEdit()->setText(runs);
        dialog->settingBox()->setCurrentText(setting);
        dialog->seedEdit()->setText(QStringLiteral("97"));
        QTest::mouseClick(dialog->startButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return !dialog->isRunning(); }, 120000))
            qWarning("the job did not end");
        return dialog;
    }
};

WINDOW_TEST_MAIN(ExactDistributionTest)
#include "ExactDistributionTest.moc"
