/*
 * Wraps the chooser from UserDialogs so that the name last chosen is offered next time; a cancel
 * or an empty answer leaves fileName_ unchanged, and it starts from kInitialFileName.
 */
#include "ui/FileDialog.h"

const QString FileDialog::kInitialFileName = QStringLiteral("*.sim");
const QString FileDialog::kFilter = QStringLiteral("Dizaruvadファイル (*.sim)");

FileDialog::FileDialog(FileDialogKind kind, UserDialogs& dialogs)
    : kind_(kind)
    , dialogs_(&dialogs)
    , fileName_(kInitialFileName)
{
}

bool FileDialog::execute(QWidget* parent)
{
    const std::optional<QString> chosen = dialogs_->chooseFile(parent, kind_, fileName_, kFilter);
    if (!chosen || chosen->isEmpty())
        return false;
    fileName_ = *chosen;
    return true;
}
