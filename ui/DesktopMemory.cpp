/*
 * Keeps the window program's state in a single QSettings object, opened anew on each call: the
 * last dialog folder, the recent-file list and window positions keyed by name. Every reader checks
 * what it finds, so a stale or hand-edited file yields empty results rather than bad ones. Recent
 * files are compared as cleaned absolute paths, so the same file reached through different
 * relative spellings is counted once.
 */
#include "ui/DesktopMemory.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kFolderKey = QStringLiteral("files/folder");
const QString kRecentKey = QStringLiteral("files/recent");
// Each window's position is kept under "windows/<name>".
const QString kPositionGroup = QStringLiteral("windows/");

// cleanPath drops "." and ".." segments; for example, "a/../b.sim" resolved from /home/u becomes
// /home/u/b.sim.
QString absolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void storeRecent(const QStringList& files)
{
    programSettings().setValue(kRecentKey, files);
}

} // namespace

QSettings programSettings()
{
    return QSettings(QStringLiteral("Dizaruvad"), QStringLiteral("Dizaruvad"));
}

QString rememberedFolder()
{
    const QString folder = programSettings().value(kFolderKey).toString();
    // A folder that has been deleted since it was stored yields an empty string rather than a path
    // that no longer exists.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void rememberFolderOf(const QString& filePath)
{
    programSettings().setValue(kFolderKey, QFileInfo(absolute(filePath)).absolutePath());
}

QStringList recentFiles()
{
    QStringList files;
    // Drops empty entries, later duplicates and anything past the limit; for example, the stored
    // list ["a", "", "a", "b"] reads back as ["a", "b"].
    for (const QString& file : programSettings().value(kRecentKey).toStringList())
        if (!file.isEmpty() && !files.contains(file) && files.size() < kRecentFileCount)
            files.append(file);
    return files;
}

void rememberRecentFile(const QString& path)
{
    // With [A,B,C,D,E] stored, remembering C gives [C,A,B,D,E]; remembering a new F gives
    // [F,A,B,C,D], and mid() drops E.
    QStringList files = recentFiles();
    const QString file = absolute(path);
    files.removeAll(file);
    files.prepend(file);
    storeRecent(files.mid(0, kRecentFileCount));
}

void forgetRecentFile(const QString& path)
{
    QStringList files = recentFiles();
    // The settings are written only when the path was actually in the list.
    if (files.removeAll(absolute(path)) > 0)
        storeRecent(files);
}

std::optional<QPoint> rememberedPosition(const QString& windowName)
{
    const QVariant position = programSettings().value(kPositionGroup + windowName);
    // A missing key, or a value of another type, yields no position at all.
    if (position.typeId() != QMetaType::QPoint)
        return std::nullopt;
    return position.toPoint();
}

void rememberPosition(const QString& windowName, QPoint position)
{
    programSettings().setValue(kPositionGroup + windowName, position);
}
