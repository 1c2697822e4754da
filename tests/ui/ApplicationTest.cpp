// The application object: its names, the command line it ignores, Qt's own texts in Japanese,
// an exception escaping an event handler shown in the error box while the program goes on, and a
// save ended by a signal leaving no temporary file.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QMessageBox>
#include <QTextLayout>
#include <QTimer>

#include "app/DizaruvadApplication.h"
#include "platform/AtomicFileWriter.h"
#include "platform/TemporaryFile.h"
#include "tests/common/ScriptedDialogs.h"
#include "tests/common/WindowTestProgram.h"
#include "ui/FileDialog.h"

namespace {

// Throws from its event handler on a user event: a std::exception, or anything else.
class ThrowingObject : public QObject
{
public:
    bool throwStandard = true;

    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        if (throwStandard)
            throw std::runtime_error("Play数が読めません");
        throw 42;
    }
};

class Counter : public QObject
{
public:
    int events = 0;
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            ++events;
        return QObject::event(event);
    }
};

} // namespace

class ApplicationTest : public QObject
{
    Q_OBJECT

public:
    explicit ApplicationTest(std::shared_ptr<ScriptedDialogs> dialogs) : dialogs_(std::move(dialogs)) {}

private slots:
    void isNamedDizaruvad()
    {
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Dizaruvad"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Dizaruvad"));
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.0.6.0"));
    }

    // main() below hands the application Qt's own options; none of them takes effect.
    void ignoresTheCommandLine()
    {
        QCOMPARE(QCoreApplication::arguments().size(), 1);
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
        QVERIFY2(QApplication::style()->name().compare(QStringLiteral("windows"), Qt::CaseInsensitive) != 0,
                 qPrintable(QApplication::style()->name()));
    }

    // Qt's own texts are Japanese whatever the locale (the test runs in the C locale).
    void platformTextsAreJapanese()
    {
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("アドレス:"));
    }

    // The real Open dialog: Japanese labels and buttons, "*.sim" in its name box.
    void openDialogIsJapaneseAndOffersThePattern()
    {
        QStringList nameBoxes;
        QStringList texts;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            for (const QLineEdit* box : dialog->findChildren<QLineEdit*>())
                if (box->isVisible())
                    nameBoxes << box->text();
            for (const QLabel* label : dialog->findChildren<QLabel*>())
                texts << label->text();
            for (const QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons())
                texts << button->text();
            dialog->reject();
        });
        QtUserDialogs dialogs;
        const std::optional<QString> chosen =
            dialogs.chooseFile(nullptr, FileDialogKind::Open, FileDialog::kInitialFileName, FileDialog::kFilter);
        QVERIFY(!chosen);
        // A text box the dialog shows holds the pattern: its name box.
        QVERIFY2(nameBoxes.contains(QStringLiteral("*.sim")), qPrintable(nameBoxes.join(QLatin1Char('|'))));
        for (const QString& japanese : {QStringLiteral("アドレス:"), QStringLiteral("ファイル名(&N):"),
                                        QStringLiteral("ファイルの種類:"), QStringLiteral("キャンセル")})
            QVERIFY2(texts.contains(japanese), qPrintable(texts.join(QLatin1Char('|'))));
    }

    // Asked to start in a folder, the dialog opens there, the pattern in its name box.
    void fileDialogStartsInTheFolderAsked()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QString shownFolder;
        QStringList nameBoxes;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            shownFolder = dialog->directory().absolutePath();
            for (const QLineEdit* box : dialog->findChildren<QLineEdit*>())
                if (box->isVisible())
                    nameBoxes << box->text();
            dialog->reject();
        });
        QtUserDialogs dialogs;
        const FileRequest request{FileDialogKind::Open, FileDialog::kInitialFileName, FileDialog::kFilter, folder.path()};
        QVERIFY(!dialogs.askForFile(nullptr, request));
        QCOMPARE(shownFolder, QDir(folder.path()).absolutePath());
        QVERIFY2(nameBoxes.contains(QStringLiteral("*.sim")), qPrintable(nameBoxes.join(QLatin1Char('|'))));
    }

    // Wrapped at any width, the error box never parts a number from its unit ("1" / "回").
    void errorBoxKeepsNumbersWithTheirUnits()
    {
        const QString message = QStringLiteral("出力するシミュレーション結果がありません。\n"
                                               "結果は置き換えられています。1回のシミュレーションを実行するか、10000Gの結果を開いてください。");
        QString shown;
        QFont font;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            shown = box->text();
            font = box->font();
            box->accept();
        });
        QtUserDialogs().showError(nullptr, message);
        QString visible = shown;
        QCOMPARE(visible.remove(QChar(0x2060)), message);

        for (const QString& paragraph : shown.split(QLatin1Char('\n'))) {
            for (int width = 40; width <= 600; width += 7) {
                QTextLayout layout(paragraph, font);
                layout.beginLayout();
                for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
                    line.setLineWidth(width);
                layout.endLayout();
                for (int i = 1; i < layout.lineCount(); ++i) {
                    const int start = layout.lineAt(i).textStart();
                    const QChar before = paragraph[start - 1] == QChar(0x2060) ? paragraph[start - 2] : paragraph[start - 1];
                    QVERIFY2(!before.isDigit(), qPrintable(QStringLiteral("%1 px: %2|%3")
                                                               .arg(width)
                                                               .arg(paragraph.left(start), paragraph.mid(start))));
                }
            }
        }
    }

    void escapedExceptionsAreShownAndTheProgramGoesOn()
    {
        ThrowingObject thrower;
        QEvent first(QEvent::User);
        QCoreApplication::sendEvent(&thrower, &first);
        thrower.throwStandard = false;
        QEvent second(QEvent::User);
        QCoreApplication::sendEvent(&thrower, &second);
        QCOMPARE(dialogs_->errors, QStringList({QStringLiteral("Play数が読めません"), QString()}));

        Counter counter;
        QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
        QCoreApplication::sendPostedEvents(&counter, QEvent::User);
        QCOMPARE(counter.events, 1);
    }

    // A save cut short by a logout (SIGHUP) or a kill (SIGTERM) leaves the old file and no
    // temporary one: the application object installs the clean-up, which a forked copy of this
    // process, in the middle of a save, then meets.
    void signalMidSaveLeavesTheOldFileAndNoTemporary()
    {
        for (const int signalNumber : {SIGTERM, SIGHUP}) {
            QVERIFY2(removesTemporaryFilesOn(signalNumber), qPrintable(QString::number(signalNumber)));
            QTemporaryDir folder;
            QVERIFY(folder.isValid());
            const std::string path = folder.filePath(QStringLiteral("run.sim")).toStdString();
            std::ofstream(path) << "old";
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                AtomicFileWriter save(path);
                save.write(std::string(1 << 20, 'x'));
                ::raise(signalNumber);
                ::_exit(0); // not reached: the signal ends the process
            }
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber, qPrintable(QString::number(status)));
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("run.sim")});
            std::ifstream in(path);
            QCOMPARE(std::string(std::istreambuf_iterator<char>(in), {}), std::string("old"));
        }
    }

private:
    std::shared_ptr<ScriptedDialogs> dialogs_;
};

namespace {

int runApplicationTest(int argc, char* argv[])
{
    // What Qt's file dialog keeps goes to a test folder, never the user's.
    QStandardPaths::setTestModeEnabled(true);
    auto dialogs = std::make_shared<ScriptedDialogs>();
    // Qt's own options, as a user could type them after the program's name.
    char reverse[] = "-reverse";
    char style[] = "-style";
    char windows[] = "windows";
    char* options[] = {argv[0], reverse, style, windows, nullptr};
    int optionCount = 4;
    DizaruvadApplication application(optionCount, options, dialogs);
    ApplicationTest test(dialogs);
    // Qt Test's crash handler would take over the signals whose handling is tested here.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    arguments << QStringLiteral("-nocrashhandler");
    return QTest::qExec(&test, arguments);
}

[[maybe_unused]] const bool applicationTestAdded = addWindowTest("ApplicationTest", runApplicationTest);

} // namespace

#include "ApplicationTest.moc"
