// The set-up of a test that drives the main window as a person would: the window shown, its file
// dialogs and error boxes answered from a script, a scratch folder for the files it writes, and
// the machine seeded so that its runs repeat. A test class derives from it and calls openWindow()
// from its init() and closeWindow() from its cleanup().
#pragma once

#include <memory>
#include <vector>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "model/Random.h"
#include "record/PlayHistory.h"
#include "record/PlayRecord.h"
#include "tests/common/ScriptedDialogs.h"
#include "ui/Unit1.h"

class WindowTest : public QObject
{
protected:
    void openWindow(unsigned seed)
    {
        // The settings the program keeps (the analysis prior, the dialogs' folder, the recent files,
        // the windows' places) go to a folder of this test process, emptied: never the user's, and
        // never that of another test running beside it.
        QStandardPaths::setTestModeEnabled(true);
        static const QTemporaryDir settingsFolder;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
        QSettings(QStringLiteral("Dizaruvad"), QStringLiteral("Dizaruvad")).clear();
        dialogs = std::make_shared<ScriptedDialogs>();
        window = std::make_unique<TMainForm>(dialogs);
        window->show();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        // Fixed runs: the machine seeded itself from the clock.
        SeedRandom(seed);
    }

    // Fails the test when a file dialog came that the test did not script.
    void closeWindow()
    {
        const bool unscripted = dialogs && dialogs->unscripted;
        window.reset();
        dialogs.reset();
        dir.reset();
        QVERIFY2(!unscripted, "a file dialog came that the test did not expect");
    }

    // A part of the window by its object name; ends the test run when there is none.
    template <class T>
    T* part(const char* name) const
    {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no component %s", name);
        return found;
    }
    QAction* action(const char* name) const { return part<QAction>(name); }
    QString message() const { return part<QLabel>("MessagePanel")->text(); }

    // name inside the test's folder; an absolute name as it is.
    QString path(const QString& name) const { return QDir::isAbsolutePath(name) ? name : dir->filePath(name); }

    void setInputs(const QString& plays, const QString& setting, const QString& runs)
    {
        part<QLineEdit>("PlayNumEdit")->setText(plays);
        part<QComboBox>("FlevelComboBox")->setEditText(setting);
        part<QLineEdit>("SimNumEdit")->setText(runs);
    }
    void start() { QTest::mouseClick(part<QPushButton>("StartButton"), Qt::LeftButton); }
    // A single run of plays games at setting; checks that it completed.
    void runOnce(const QString& plays, const QString& setting)
    {
        setInputs(plays, setting, QStringLiteral("1"));
        start();
        QCOMPARE(message(), QStringLiteral("シミュレーション完了"));
    }

    std::shared_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<TMainForm> window;
    std::unique_ptr<QTemporaryDir> dir;
};

// The bytes of a file the window wrote; none when it cannot be read.
inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes a file for the window to open; fails the test when it cannot.
inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A play history's records, to compare two histories.
inline std::vector<PlayRecord> recordsOf(const PlayHistory& history)
{
    const auto records = history.records();
    return {records.begin(), records.end()};
}
