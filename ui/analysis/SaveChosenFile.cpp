/*
 * Runs the Save dialog, then the caller's write on the chosen path, and turns a FileWriteError
 * into the error box; a dismissed dialog writes nothing.
 */
#include "ui/analysis/SaveChosenFile.h"

#include <optional>

#include <QFile>

#include "platform/AtomicFileWriter.h"
#include "ui/FileErrorText.h"
#include "ui/UserDialogs.h"

SaveOutcome saveChosenFile(UserDialogs& dialogs, QWidget* parent, QString& fileName, const QString& filter,
                           const QString& failure, const std::function<void(const std::string& path)>& write)
{
    const std::optional<QString> chosen = dialogs.chooseFile(parent, FileDialogKind::Save, fileName, filter);
    if (!chosen || chosen->isEmpty())
        return SaveOutcome::Cancelled;
    // Kept before writing, so even after a failed write the next dialog offers the same path.
    fileName = *chosen;
    try {
        write(QFile::encodeName(*chosen).toStdString());
    } catch (const FileWriteError& error) {
        dialogs.showError(parent, failure + QLatin1Char('\n') + fileErrorDetails(error));
        return SaveOutcome::Failed;
    }
    return SaveOutcome::Saved;
}
