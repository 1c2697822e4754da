#include "ui/UserDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

void QtUserDialogs::showError(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("エラー"), message, QMessageBox::Ok, parent);
    box.exec();
}

std::optional<QString> QtUserDialogs::chooseFile(QWidget* parent, FileDialogKind kind, const QString& fileName,
                                                 const QString& filter)
{
    QFileDialog dialog(parent);
    // Qt's own dialog, in the program's Japanese whatever the desktop's dialogs would speak.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(filter);
    if (kind == FileDialogKind::Save) {
        dialog.setWindowTitle(QStringLiteral("名前を付けて保存"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // An existing file is replaced without a question, and a name is taken as typed.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setWindowTitle(QStringLiteral("ファイルを開く"));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // A wildcard name such as the initial "*.sim" stands in the name box as it is; a real name
    // is offered with its folder.
    const bool isPattern = fileName.contains(QLatin1Char('*')) || fileName.contains(QLatin1Char('?'));
    if (isPattern)
        dialog.selectFile(fileName);
    else if (!fileName.isEmpty())
        dialog.selectFile(QFileInfo(fileName).absoluteFilePath());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.front();
}
