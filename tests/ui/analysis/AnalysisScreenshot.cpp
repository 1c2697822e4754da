// Takes the README's pictures of the 分析 menu's windows after a run of 10000 games at setting 6:
//   analysis_screenshot <folder>
// writes analysis-estimate.png, analysis-theory.png, theory-distribution.png (理論値's 収支分布 at
// Play数 8000), hall-table.png (a hall of eight machines at the uniform prior) and
// analysis-many-runs.png (1000 runs of 10000 games at setting "?", seed 1). Run it on a display
// (Xvfb) to see the windows framed.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include "model/Random.h"
#include "ui/PlatformText.h"
#include "ui/Unit1.h"
#include "ui/analysis/AnalysisMenu.h"
#include "ui/analysis/HallTableWindow.h"
#include "ui/analysis/ManyRunsDialog.h"
#include "ui/analysis/SettingEstimateWindow.h"
#include "ui/analysis/TheoryWindow.h"

namespace {

// Serves pending events, then waits 300 ms so that layout and chart painting have settled before
// the grab. Returns whether the PNG was written.
bool save(QWidget* window, const QString& path)
{
    QApplication::processEvents();
    QTest::qWait(300);
    return window->grab().save(path);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Dizaruvad"));
    if (argc < 2)
        return 2;
    // The folder is not checked or created. If it is missing, every save fails and the program
    // exits with 1.
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    installFontSubstitutions();
    // The picture's prior is the uniform one, whatever the user keeps.
    QStandardPaths::setTestModeEnabled(true);
    // Runs after test mode is switched on, so the key is removed from the test-mode settings and
    // not from the user's own.
    QSettings(QStringLiteral("Dizaruvad"), QStringLiteral("Dizaruvad")).remove(QStringLiteral("analysis/prior"));
    TMainForm window;
    window.show();
    // A fixed seed makes the run in the pictures the same on every invocation.
    SeedRandom(20240101u);
    window.findChild<QLineEdit*>(QStringLiteral("PlayNumEdit"))->setText(QStringLiteral("10000"));
    window.findChild<QComboBox*>(QStringLiteral("FlevelComboBox"))->setEditText(QStringLiteral("6"));
    // The run shown here is the one the estimate window opens with.
    window.findChild<QPushButton*>(QStringLiteral("StartButton"))->click();

    auto* menu = window.findChild<AnalysisMenu*>();
    menu->showEstimate();
    // Each later save is evaluated before "&& ok", so one failure does not keep the remaining
    // pictures from being written.
    bool ok = save(menu->estimateWindow(), folder.filePath(QStringLiteral("analysis-estimate.png")));
    menu->showTheory();
    ok = save(menu->theoryWindow(), folder.filePath(QStringLiteral("analysis-theory.png"))) && ok;
    // The distribution panel is grabbed on its own, apart from the rest of the theory window.
    ok = save(menu->theoryWindow()->distributionPanel(), folder.filePath(QStringLiteral("theory-distribution.png")))
         && ok;

    menu->showHallTable();
    // Tab-separated text with a header and eight machines, read by paste. Machine 108 has no games
    // at all.
    QApplication::clipboard()->setText(QStringLiteral("台番号\tG数\tBIG\tREG\n"
                                                      "101\t3,000\t14\t7\n"
                                                      "102\t8,000\t27\t14\n"
                                                      "103\t1,200\t2\t3\n"
                                                      "104\t5,000\t22\t19\n"
                                                      "105\t6,420\t18\t21\n"
                                                      "106\t2,350\t5\t4\n"
                                                      "107\t9,870\t41\t30\n"
                                                      "108\t0\t0\t0\n"));
    menu->hallTableWindow()->paste();
    ok = save(menu->hallTableWindow(), folder.filePath(QStringLiteral("hall-table.png"))) && ok;

    menu->showManyRuns();
    ManyRunsDialog* dialog = menu->manyRunsDialog();
    // A fixed size keeps the picture's dimensions the same on each run.
    dialog->resize(1000, 620);
    dialog->playCountEdit()->setText(QStringLiteral("10000"));
    dialog->runCountEdit()->setText(QStringLiteral("1000"));
    dialog->settingBox()->setCurrentText(QStringLiteral("?"));
    dialog->seedEdit()->setText(QStringLiteral("1"));
    dialog->startButton()->click();
    QElapsedTimer clock;
    clock.start();
    // Waits at most 600000 ms. If the job is still running by then, the picture is taken anyway.
    while (dialog->isRunning() && clock.elapsed() < 600000)
        QTest::qWait(50);
    ok = save(dialog, folder.filePath(QStringLiteral("analysis-many-runs.png"))) && ok;
    // Exits 0 only if all five pictures were saved.
    return ok ? 0 : 1;
}
