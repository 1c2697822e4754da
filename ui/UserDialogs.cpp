#include "ui/UserDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <utility>

#include "ui/DesktopMemory.h"

QString withNumbersKeptWithUnits(const QString& text)
{
    // Line breaking may split "1回" or "20円" between the number and its unit, as it may
    // between any two Japanese characters: a word joiner (U+2060, not shown) forbids that break.
    QString kept;
    kept.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        kept.append(text[i]);
        const char16_t next = i + 1 < text.size() ? text[i + 1].unicode() : u'\0';
        // Kana, kanji and full-width forms: the units of Japanese text.
        const bool unitFollows = (next >= 0x3000 && next <= 0x9FFF) || (next >= 0xFF00 && next <= 0xFFEF);
        if (text[i].isDigit() && unitFollows)
            kept.append(QChar(0x2060));
    }
    return kept;
}

void QtUserDialogs::showError(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("エラー"), withNumbersKeptWithUnits(message), QMessageBox::Ok,
                    parent);
    box.exec();
}

FolderRememberingDialogs::FolderRememberingDialogs(std::shared_ptr<UserDialogs> other) : other_(std::move(other)) {}

void FolderRememberingDialogs::showError(QWidget* parent, const QString& message)
{
    other_->showError(parent, message);
}

std::optional<QString> FolderRememberingDialogs::askForFile(QWidget* parent, const FileRequest& request)
{
    FileRequest asked = request;
    if (asked.folder.isEmpty())
        asked.folder = rememberedFolder();
    std::optional<QString> chosen = other_->askForFile(parent, asked);
    if (chosen && !chosen->isEmpty())
        rememberFolderOf(*chosen);
    return chosen;
}

std::optional<QString> QtUserDialogs::askForFile(QWidget* parent, const FileRequest& request)
{
    const FileDialogKind kind = request.kind;
    const QString& fileName = request.fileName;
    const QString& filter = request.filter;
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
    // A wildcard name such as the initial "*.sim" stands in the name box as it is, in the folder
    // asked for; a real name is offered with its own folder.
    const bool isPattern = fileName.contains(QLatin1Char('*')) || fileName.contains(QLatin1Char('?'));
    if (isPattern) {
        if (!request.folder.isEmpty())
            dialog.setDirectory(request.folder);
        dialog.selectFile(fileName);
    }
    else if (!fileName.isEmpty())
        dialog.selectFile(QFileInfo(fileName).absoluteFilePath());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.front();
}
