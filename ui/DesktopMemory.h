// What the window program keeps between starts, through QSettings in the user's config folder
// ($XDG_CONFIG_HOME/Dizaruvad/Dizaruvad.conf, ~/.config/Dizaruvad/Dizaruvad.conf unless set): the
// folder its file dialogs used last, the files opened or saved last, where each analysis window
// was closed, and the analysis prior. Tests turn on QStandardPaths' test mode, which moves the file
// to a folder of their own.
#pragma once

#include <optional>

#include <QPoint>
#include <QSettings>
#include <QString>
#include <QStringList>

// The program's settings file.
QSettings programSettings();

// The folder of the file last chosen in a file dialog; empty when none is kept or it is gone.
QString rememberedFolder();
void rememberFolderOf(const QString& filePath);

// At most this many files, the newest first.
constexpr int kRecentFileCount = 5;
// The files opened or saved last, as absolute paths, the newest first, none twice.
QStringList recentFiles();
// Puts path (made absolute) first, taking it out of where it was; the oldest beyond
// kRecentFileCount goes.
void rememberRecentFile(const QString& path);
void forgetRecentFile(const QString& path);

// Where the window named windowName was last closed (its frame's top-left corner).
std::optional<QPoint> rememberedPosition(const QString& windowName);
void rememberPosition(const QString& windowName, QPoint position);
