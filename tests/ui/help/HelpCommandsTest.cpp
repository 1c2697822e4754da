// The Help menu's commands hand the right file, program, page or address to the desktop, from
// the program's own folder whatever the working directory is.
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include "tests/common/RecordingShell.h"
#include "tests/common/WindowTestProgram.h"
#include "ui/help/DesktopShell.h"
#include "ui/help/HelpCommands.h"
#include "ui/help/MakerLinks.h"

// Registers std::function<void()> with Qt's meta-type system so QTest can use it as a data column
// type and QFETCH it back out.
Q_DECLARE_METATYPE(std::function<void()>)

class HelpCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void commandReachesTheDesktop_data();
    void commandReachesTheDesktop();
    void programFolderIsTheExecutablesWhateverTheWorkingDirectory();
    void aMissingInstallerIsStartedWithoutComplaint();
};

// Each row pairs a Help command with the single call the recording shell should see: either a URL
// to open or a program with its arguments, with the unused column left empty.
void HelpCommandsTest::commandReachesTheDesktop_data()
{
    QTest::addColumn<std::function<void()>>("command");
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");

    // The trailing slash lets file names be appended directly, matching programFolder(), which the
    // other test checks ends in '/'.
    const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QString host = makerlinks::host();
    QTest::newRow("manual") << std::function<void()>(openManual) << QUrl::fromLocalFile(folder + "kelvra.hlp")
                            << QString() << QStringList();
    // The installer is started as a program with arguments rather than opened as a URL, so this
    // row's url column is an empty QUrl.
    QTest::newRow("JWord") << std::function<void()>(installJWord) << QUrl() << folder + "jwv_for_QZ271864.exe"
                           << QStringList{"QZ271864", "1"};
    QTest::newRow("home page") << std::function<void()>(openHomePage) << QUrl("http://" + host + "/nolvo/") << QString()
                               << QStringList();
    QTest::newRow("advertisement") << std::function<void()>(openAdPage) << QUrl("http://" + host + "/nolvo/ad.html")
                                   << QString() << QStringList();
    QTest::newRow("mail") << std::function<void()>(mailAuthor) << QUrl("mailto:" + makerlinks::authorMail())
                          << QString() << QStringList();
}

void HelpCommandsTest::commandReachesTheDesktop()
{
    QFETCH(std::function<void()>, command);
    QFETCH(QUrl, url);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);

    // For the life of this scope, every desktop call goes to the recording shell instead of the
    // system desktop.
    RecordingShell shell;
    const ScopedDesktopShell scope(shell);
    command();
    // Exactly one call: a command that opened nothing, or opened something extra, fails here
    // before the fields are compared.
    QCOMPARE(shell.calls.size(), 1);
    QCOMPARE(shell.calls[0].url, url);
    QCOMPARE(shell.calls[0].program, program);
    QCOMPARE(shell.calls[0].arguments, arguments);
}

void HelpCommandsTest::programFolderIsTheExecutablesWhateverTheWorkingDirectory()
{
    const QString before = QDir::currentPath();
    QTemporaryDir elsewhere;
    // From a temporary working directory, a path built relative to the current folder would point
    // inside it and fail the comparison below.
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    RecordingShell shell;
    {
        const ScopedDesktopShell scope(shell);
        openManual();
    }
    // The old directory is restored before any comparison, because a failing QCOMPARE returns at
    // once and would leave later tests in a folder that is deleted on return.
    QDir::setCurrent(before);
    QCOMPARE(shell.calls.size(), 1);
    QCOMPARE(shell.calls[0].url.toLocalFile(), QCoreApplication::applicationDirPath() + "/kelvra.hlp");
    QVERIFY(programFolder().endsWith('/'));
}

void HelpCommandsTest::aMissingInstallerIsStartedWithoutComplaint()
{
    // The system desktop itself: nothing is thrown or shown when the program is not there.
    QTemporaryDir empty;
    // A real system shell rather than the recording one; the test passes as long as this call
    // returns without throwing.
    SystemDesktopShell system;
    system.startProgram(empty.path() + "/jwv_for_QZ271864.exe", {"QZ271864", "1"});
    // Outside any ScopedDesktopShell the commands use the system desktop.
    QVERIFY(dynamic_cast<SystemDesktopShell*>(&desktopShell()));
}

WINDOW_TEST_MAIN(HelpCommandsTest)
#include "HelpCommandsTest.moc"
