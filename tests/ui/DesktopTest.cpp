// The window among the desktop's programs: files reach it by the command line, by a drop and from
// 最近使ったファイル, all through the steps of ファイル → 開く; the usual shortcuts; and what it
// keeps between starts (the dialogs' folder, the recent files, where the analysis windows were
// closed), each start played by a new main window over the same settings.
#include <memory>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include "app/CommandLine.h"
#include "app/StartUp.h"
#include "record/PlayRecord.h"
#include "tests/common/WindowTest.h"
#include "tests/common/WindowTestProgram.h"
#include "ui/DesktopMemory.h"

namespace {

// The status text expected after a file has been read successfully; it is compared against
// message().
const QString kReadDone = QStringLiteral("シミュレーションファイルの読み込み完了");

// What a file manager hands over: file URLs, and other things besides.
std::unique_ptr<QMimeData> dragOf(const QList<QUrl>& urls)
{
    // The returned unique_ptr owns the data for the whole test. The drag and drop events receive
    // only data.get(), so the data must outlive every event that uses it.
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

} // namespace

// init opens a new window before each test and cleanup closes it, so no test sees another test's
// window. window, dialogs, path, action, part and message are inherited from WindowTest.
class DesktopTest : public WindowTest
{
    Q_OBJECT

private slots:
    void init() { openWindow(2027u); }
    void cleanup() { closeWindow(); }

    void everyRouteShowsTheFile_data();
    void everyRouteShowsTheFile();
    void everyRouteGivesOpensRefusals_data();
    void everyRouteGivesOpensRefusals();
    void dropIsCopiedNeverMoved();
    void dropWithoutALocalFileIsRefused();
    void dropAndRecentFileWaitWhileARunWorks();

    void shortcutsTriggerTheFileCommands_data();
    void shortcutsTriggerTheFileCommands();

    void recentFilesKeepTheLastFiveNewestFirst();
    void dialogsStartInTheFolderLastUsed();
    void analysisWindowsOpenWhereTheyWereClosed_data();
    void analysisWindowsOpenWhereTheyWereClosed();

private:
    // A run of plays games at setting saved to name (by 保存); its records.
    std::vector<PlayRecord> savedRun(const QString& plays, const QString& setting, const QString& name);
    // Opens file by route: "開く", "argument", "drop" or "recent".
    void openBy(const QString& route, const QString& file);
    // Looks the menu up by name on every call, so it always follows the window that restart has
    // just replaced.
    QMenu* recentMenu() const { return part<QMenu>("RecentFilesMenu"); }
    QStringList recentMenuTexts() const;
    // A new start of the program: a new main window over the same settings.
    void restart();
};

// Runs once, queues path(name) as the next dialog answer, then triggers 保存. The answer must be
// queued before the trigger, because the save asks the dialogs when it runs. Returns the records
// of the whole play history, which a later open of the file is compared against.
std::vector<PlayRecord> DesktopTest::savedRun(const QString& plays, const QString& setting, const QString& name)
{
    runOnce(plays, setting);
    dialogs->choose(path(name));
    action("FileSaveMenu")->trigger();
    return recordsOf(window->playHistory());
}

void DesktopTest::openBy(const QString& route, const QString& file)
{
    // Queues the file as the dialog's answer, then triggers 開く, the same order savedRun uses.
    if (route == QStringLiteral("開く")) {
        dialogs->choose(file);
        action("FileOpenMenu")->trigger();
    } else if (route == QStringLiteral("argument")) {
        // As main() hands it over, Qt's own options before it.
        const QByteArray local = QFile::encodeName(file);
        // Mimics a start from the desktop: Qt's -style windows option comes before the file, so
        // parseCommandLine must skip it. The count of 4 matches the four entries.
        const char* argv[] = {"dizaruvad", "-style", "windows", local.constData()};
        const CommandLine line = parseCommandLine(4, argv);
        QCOMPARE(line.action, CommandLine::Action::OpenWindow);
        // Opens the file through the same start-up path the program uses.
        showMainWindow(*window, line);
    } else if (route == QStringLiteral("drop")) {
        // The drag carries a web URL first and second.sim after the file. The callers then expect
        // the records, setting and plays of the given file, so the window must open that local
        // file and not the others.
        const auto data = dragOf({QUrl(QStringLiteral("https://example.com/a.sim")), QUrl::fromLocalFile(file),
                                  QUrl::fromLocalFile(path(QStringLiteral("second.sim")))});
        const QPoint where = window->rect().center();
        // The enter event must be accepted before the drop is sent, just as a real drag requires.
        QDragEnterEvent enter(where, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(where), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &drop);
        QVERIFY(drop.isAccepted());
    } else {
        // Emits aboutToShow by hand so the menu builds its entries as it would when the user opens
        // it. Entries are then matched by the cleaned path held in their data.
        emit recentMenu()->aboutToShow();
        QAction* entry = nullptr;
        for (QAction* candidate : recentMenu()->actions())
            if (candidate->data().toString() == QDir::cleanPath(file))
                entry = candidate;
        // On a miss, the failure message lists every menu text.
        QVERIFY2(entry, qPrintable(recentMenuTexts().join(QLatin1Char('|'))));
        entry->trigger();
    }
    // The argument and the drop are opened from the event loop.
    QCoreApplication::sendPostedEvents();
}

QStringList DesktopTest::recentMenuTexts() const
{
    // Refills the menu first, so the texts reflect the current recent files.
    emit recentMenu()->aboutToShow();
    QStringList texts;
    for (const QAction* entry : recentMenu()->actions())
        texts << entry->text();
    return texts;
}

void DesktopTest::restart()
{
    // Destroys the old window before building the new one, so two main windows never exist at
    // once. The same dialogs object is handed to the new window, so queued answers and recorded
    // requests carry over.
    window.reset();
    window = std::make_unique<TMainForm>(dialogs);
    window->show();
}

void DesktopTest::everyRouteShowsTheFile_data()
{
    QTest::addColumn<QString>("route");
    for (const char* route : {"開く", "argument", "drop", "recent"})
        QTest::newRow(route) << QString::fromUtf8(route);
}

void DesktopTest::everyRouteShowsTheFile()
{
    QFETCH(QString, route);
    // other.sim is saved last, so the window is showing its 300-play run when the route opens
    // a.sim. Only a successful open makes the records, the setting of 4 and the 400 plays match
    // a.sim.
    const std::vector<PlayRecord> saved = savedRun(QStringLiteral("400"), QStringLiteral("4"), QStringLiteral("a.sim"));
    savedRun(QStringLiteral("300"), QStringLiteral("2"), QStringLiteral("other.sim"));

    openBy(route, path(QStringLiteral("a.sim")));

    QVERIFY(dialogs->errors.isEmpty());
    QCOMPARE(message(), kReadDone);
    QVERIFY(recordsOf(window->playHistory()) == saved);
    QCOMPARE(part<QComboBox>("FlevelComboBox")->currentText(), QStringLiteral("4"));
    QCOMPARE(part<QLineEdit>("PlayNumEdit")->text(), QStringLiteral("400"));
    QVERIFY(part<QPushButton>("StartButton")->isEnabled());
    // Opened, so first among the recent files.
    QCOMPARE(recentFiles().front(), path(QStringLiteral("a.sim")));
}

// Three routes times three kinds of damage gives nine rows. 開く is left out because each row uses
// it as the reference.
void DesktopTest::everyRouteGivesOpensRefusals_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("damage");
    for (const char* route : {"argument", "drop", "recent"})
        for (const char* damage : {"removed", "text", "header only"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QString::fromUtf8(route), QLatin1String(damage))))
                << QString::fromUtf8(route) << QString::fromLatin1(damage);
}

void DesktopTest::everyRouteGivesOpensRefusals()
{
    QFETCH(QString, route);
    QFETCH(QString, damage);
    const QString file = path(QStringLiteral("a.sim"));
    savedRun(QStringLiteral("400"), QStringLiteral("4"), QStringLiteral("a.sim"));
    const std::vector<PlayRecord> shown = savedRun(QStringLiteral("300"), QStringLiteral("2"), QStringLiteral("b.sim"));
    // b.sim was saved last, so it leads the list.
    QCOMPARE(recentFiles(), QStringList({path(QStringLiteral("b.sim")), file}));
    // The damage is one of three: the file removed, the file overwritten with plain text, or the
    // file replaced by the first 12 bytes of b.sim.
    if (damage == QStringLiteral("removed"))
        QVERIFY(QFile::remove(file));
    else if (damage == QStringLiteral("text"))
        writeBytes(file, "hello, world\n");
    else
        writeBytes(file, fileBytes(path(QStringLiteral("b.sim"))).left(12));

    openBy(route, file);
    // Captures the route's errors and status, then clears the errors, so that 開く on the same
    // damaged file produces the reference separately.
    const QStringList errors = dialogs->errors;
    const QString status = message();
    dialogs->errors.clear();
    openBy(QStringLiteral("開く"), file);

    // Word for word what 開く says of the same file; the run shown stays.
    QCOMPARE(errors.size(), 1);
    // The error texts must match word for word, not just in number.
    QCOMPARE(errors, dialogs->errors);
    QCOMPARE(status, message());
    QCOMPARE(status, QStringLiteral("シミュレーションファイルの読み込み中断"));
    // b.sim's run, shown before the failed open, must still be the one displayed.
    QVERIFY(recordsOf(window->playHistory()) == shown);
    QVERIFY(part<QPushButton>("StartButton")->isEnabled());
    // A file that cannot be opened leaves the recent files.
    QCOMPARE(recentFiles(), QStringList{path(QStringLiteral("b.sim"))});
}

void DesktopTest::dropIsCopiedNeverMoved()
{
    savedRun(QStringLiteral("200"), QStringLiteral("1"), QStringLiteral("a.sim"));
    const auto data = dragOf({QUrl::fromLocalFile(path(QStringLiteral("a.sim")))});
    // A file manager proposes a move: were it taken, the file manager would delete the file.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                          Qt::ShiftModifier);
    // A preset MoveAction together with Shift plays a file manager proposing a move. The window
    // must accept the drag but turn the action into a copy, both on enter and on drop.
    enter.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(window.get(), &enter);
    QVERIFY(enter.isAccepted());
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::ShiftModifier);
    drop.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(window.get(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::CopyAction);

    // Only a move is offered: refused.
    QDragEnterEvent moveOnly(QPoint(10, 10), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &moveOnly);
    // When only MoveAction is offered, no copy is possible, so the drag is refused.
    QVERIFY(!moveOnly.isAccepted());
}

void DesktopTest::dropWithoutALocalFileIsRefused()
{
    QMimeData text;
    text.setText(QStringLiteral("run.sim"));
    const auto remote = dragOf({QUrl(QStringLiteral("https://example.com/run.sim"))});
    // The static_casts give the initializer list a single element type: a plain-text drag naming a
    // file, and a drag holding only a web URL.
    for (const QMimeData* data : {static_cast<const QMimeData*>(&text), static_cast<const QMimeData*>(remote.get())}) {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        QVERIFY(!enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &drop);
        QVERIFY(!drop.isAccepted());
    }
    // Flushes anything posted, so that an open deferred to the event loop would surface as an
    // error or a status message.
    QCoreApplication::sendPostedEvents();
    QVERIFY(dialogs->errors.isEmpty());
    QVERIFY(message().isEmpty());
}

void DesktopTest::dropAndRecentFileWaitWhileARunWorks()
{
    savedRun(QStringLiteral("200"), QStringLiteral("1"), QStringLiteral("a.sim"));
    const auto data = dragOf({QUrl::fromLocalFile(path(QStringLiteral("a.sim")))});
    // Each flag starts at the opposite of its expected value, so the test fails if the queued
    // lambda never runs.
    bool enterAccepted = true;
    bool dropAccepted = true;
    bool chosenWhileWorking = false;
    // Chosen while the next run passes over pending events, before its games: as 開く, refused.
    QMetaObject::invokeMethod(
        window.get(),
        [&] {
            chosenWhileWorking = !part<QPushButton>("StartButton")->isEnabled();
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window.get(), &enter);
            enterAccepted = enter.isAccepted();
            QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window.get(), &drop);
            dropAccepted = drop.isAccepted();
            emit recentMenu()->aboutToShow();
            // Also triggers the newest recent entry, a.sim, during the run.
            recentMenu()->actions().front()->trigger();
        },
        Qt::QueuedConnection);
    runOnce(QStringLiteral("300"), QStringLiteral("3"));
    // Any open deferred by the lambda runs now. Afterwards the last history entry must still be
    // the 300-game run, with no error and a completed status.
    QCoreApplication::sendPostedEvents();

    QVERIFY(chosenWhileWorking);
    QVERIFY(!enterAccepted);
    QVERIFY(!dropAccepted);
    QCOMPARE(message(), QStringLiteral("シミュレーション完了"));
    QCOMPARE(window->playHistory().back().gameHistory, 300);
    QVERIFY(dialogs->errors.isEmpty());
}

void DesktopTest::shortcutsTriggerTheFileCommands_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("command");
    QTest::newRow("Ctrl+O") << int(Qt::Key_O) << "FileOpenMenu";
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << "FileSaveMenu";
    QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << "FileExitMenu";
}

void DesktopTest::shortcutsTriggerTheFileCommands()
{
    QFETCH(int, key);
    QFETCH(QString, command);
    runOnce(QStringLiteral("100"), QStringLiteral("1"));
    // Activates the window first, because window shortcuts reach only the active window.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QSignalSpy triggered(action(qPrintable(command)), &QAction::triggered);
    const bool asksForAFile = command != QStringLiteral("FileExitMenu");
    // Queues a cancel so that the Open or Save dialog returns without a file.
    if (asksForAFile)
        dialogs->cancel();

    // Sends the keys to a text box, so the shortcut must work while a line edit has focus.
    QTest::keyClick(part<QLineEdit>("PlayNumEdit"), static_cast<Qt::Key>(key), Qt::ControlModifier);

    QCOMPARE(triggered.count(), 1);
    if (asksForAFile) {
        // Expects exactly one file request, of kind Open for Ctrl+O and Save for Ctrl+S.
        QCOMPARE(dialogs->requests.size(), std::size_t{1});
        QCOMPARE(dialogs->requests.back().kind,
                 command == QStringLiteral("FileOpenMenu") ? FileDialogKind::Open : FileDialogKind::Save);
    } else {
        // Ctrl+Q has no dialog; its effect is that the window is no longer visible.
        QVERIFY(!window->isVisible());
    }
}

void DesktopTest::dialogsStartInTheFolderLastUsed()
{
    // No folder kept yet: the dialogs start where Qt starts them.
    dialogs->cancel();
    action("FileOpenMenu")->trigger();
    QCOMPARE(dialogs->requests.back().folder, QString());

    const QString folder = path(QStringLiteral("runs"));
    QVERIFY(QDir().mkpath(folder));
    runOnce(QStringLiteral("100"), QStringLiteral("1"));
    // Saving into runs makes it the remembered folder.
    dialogs->choose(folder + QStringLiteral("/a.sim"));
    action("FileSaveMenu")->trigger();

    // The next start: every file dialog, the analysis windows' too, starts in that folder.
    restart();
    dialogs->cancel();
    action("FileOpenMenu")->trigger();
    // fileName carries the pattern: *.sim here, *.csv for the analysis export.
    QCOMPARE(dialogs->requests.back().fileName, QStringLiteral("*.sim"));
    QCOMPARE(dialogs->requests.back().folder, folder);
    runOnce(QStringLiteral("100"), QStringLiteral("1"));
    dialogs->cancel();
    action("AnalysisCsvMenu")->trigger();
    QCOMPARE(dialogs->requests.back().fileName, QStringLiteral("*.csv"));
    QCOMPARE(dialogs->requests.back().folder, folder);

    // A folder since removed is not offered.
    QVERIFY(QDir(folder).removeRecursively());
    // The folder was removed before this start, so the folder comes back empty rather than
    // pointing at the missing path.
    restart();
    dialogs->cancel();
    action("FileOpenMenu")->trigger();
    QCOMPARE(dialogs->requests.back().folder, QString());
}

void DesktopTest::recentFilesKeepTheLastFiveNewestFirst()
{
    QCOMPARE(recentMenuTexts(), QStringList());
    // With no recent files, the submenu's action is disabled.
    QVERIFY(!recentMenu()->menuAction()->isEnabled());

    savedRun(QStringLiteral("100"), QStringLiteral("1"), QStringLiteral("0.sim"));
    // Six copies of 0.sim make every open succeed. Saving 0 and then opening 1 to 6 in order
    // leaves 6, 5, 4, 3, 2: the list holds five entries, so 0 and 1 fall off.
    for (int i = 1; i <= 6; ++i)
        QVERIFY(QFile::copy(path(QStringLiteral("0.sim")), path(QStringLiteral("%1.sim").arg(i))));
    for (int i = 1; i <= 6; ++i)
        openBy(QStringLiteral("開く"), path(QStringLiteral("%1.sim").arg(i)));
    QVERIFY(dialogs->errors.isEmpty());
    const auto expected = [this](std::initializer_list<int> numbers) {
        QStringList files;
        for (const int i : numbers)
            files << path(QStringLiteral("%1.sim").arg(i));
        return files;
    };
    QCOMPARE(recentFiles(), expected({6, 5, 4, 3, 2}));

    // Opened again, a file moves to the top and is not listed twice; a save counts as a use.
    openBy(QStringLiteral("recent"), path(QStringLiteral("3.sim")));
    QCOMPARE(recentFiles(), expected({3, 6, 5, 4, 2}));
    dialogs->choose(path(QStringLiteral("1.sim")));
    action("FileSaveMenu")->trigger();
    QCOMPARE(recentFiles(), expected({1, 3, 6, 5, 4}));

    // The menu lists them numbered, newest first, and so does the next start.
    restart();
    QVERIFY(recentMenu()->menuAction()->isEnabled());
    QStringList texts;
    int number = 1;
    for (const QString& file : expected({1, 3, 6, 5, 4}))
        texts << QStringLiteral("&%1 %2").arg(number++).arg(file);
    QCOMPARE(recentMenuTexts(), texts);
    // The submenu sits under ファイル after 保存, the commands keeping their order.
    const QList<QAction*> fileMenu = part<QMenu>("FileMenu")->actions();
    // The submenu's action must come immediately after 保存 in ファイル.
    QCOMPARE(fileMenu.indexOf(recentMenu()->menuAction()), fileMenu.indexOf(action("FileSaveMenu")) + 1);
}

// Four analysis commands times two placements gives eight rows.
void DesktopTest::analysisWindowsOpenWhereTheyWereClosed_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("onScreen");
    for (const char* command :
         {"AnalysisEstimateMenu", "AnalysisTheoryMenu", "AnalysisManyRunsMenu", "AnalysisHallTableMenu"}) {
        QTest::newRow(command) << command << true;
        QTest::newRow(qPrintable(QStringLiteral("%1, closed off every screen").arg(QLatin1String(command))))
            << command << false;
    }
}

void DesktopTest::analysisWindowsOpenWhereTheyWereClosed()
{
    QFETCH(QString, command);
    QFETCH(bool, onScreen);
    // Returns the last visible top-level widget whose parent is the main window, which is the
    // analysis window just opened.
    const auto opened = [this] {
        QWidget* found = nullptr;
        for (QWidget* candidate : QApplication::topLevelWidgets())
            if (candidate->isVisible() && candidate->parentWidget() == window.get())
                found = candidate;
        return found;
    };
    // The main window is placed at the same spot on both starts, so the fallback position can be
    // compared.
    window->move(200, 150);
    action(qPrintable(command))->trigger();
    QWidget* first = opened();
    QVERIFY(first);
    const QRect room = first->screen()->availableGeometry();
    // The off-screen case moves the window 5000 pixels up and to the left of the available area's
    // top-left, where no screen shows it.
    const QPoint closedAt = onScreen ? room.topLeft() + QPoint(37, 23) : room.topLeft() - QPoint(5000, 5000);
    first->move(closedAt);
    QVERIFY(first->close());
    QVERIFY(!first->isVisible());

    restart();
    window->move(200, 150);
    action(qPrintable(command))->trigger();
    QWidget* again = opened();
    QVERIFY(again);
    if (onScreen) {
        // The on-screen case must reopen at exactly the saved point.
        QCOMPARE(again->pos(), closedAt);
    } else {
        // Where no screen could show it: over the main window, as the first time.
        QVERIFY(again->frameGeometry().contains(window->frameGeometry().center()));
    }
}

WINDOW_TEST_MAIN(DesktopTest)
#include "DesktopTest.moc"
