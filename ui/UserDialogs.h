// The window's road to the user's modal dialogs: the error box and the file dialogs. The window
// asks through this interface only, so that tests can answer in place of a person.
#pragma once

#include <memory>
#include <optional>

#include <QString>

class QWidget;

enum class FileDialogKind { Open, Save };

// What a file dialog is asked for.
struct FileRequest
{
    FileDialogKind kind;
    // Offered first: a pattern such as "*.sim" stands in the name box, a real name is offered
    // in its own folder.
    QString fileName;
    QString filter;
    // Where a dialog offering a pattern starts; empty for Qt's choice.
    QString folder;
};

class UserDialogs
{
public:
    virtual ~UserDialogs() = default;

    // Modal error box: caption "エラー", error icon, one OK button; returns when it is dismissed.
    virtual void showError(QWidget* parent, const QString& message) = 0;

    // Modal file dialog offering fileName first; the chosen path, or nothing when cancelled.
    std::optional<QString> chooseFile(QWidget* parent, FileDialogKind kind, const QString& fileName,
                                      const QString& filter)
    {
        return askForFile(parent, FileRequest{kind, fileName, filter, QString()});
    }

    // The file dialog itself, as request says.
    virtual std::optional<QString> askForFile(QWidget* parent, const FileRequest& request) = 0;
};

// The main window's dialogs: other's, with every file dialog that offers a pattern starting in the
// folder of the file chosen last, in this start or an earlier one (DesktopMemory.h).
class FolderRememberingDialogs final : public UserDialogs
{
public:
    explicit FolderRememberingDialogs(std::shared_ptr<UserDialogs> other);

    void showError(QWidget* parent, const QString& message) override;
    std::optional<QString> askForFile(QWidget* parent, const FileRequest& request) override;

private:
    std::shared_ptr<UserDialogs> other_;
};

// text with a number never parted from the Japanese unit after it ("1回", "20円") where a line
// wraps; it reads the same.
QString withNumbersKeptWithUnits(const QString& text);

// The real dialogs: QMessageBox and QFileDialog; an error box keeps numbers with their units.
class QtUserDialogs final : public UserDialogs
{
public:
    void showError(QWidget* parent, const QString& message) override;
    std::optional<QString> askForFile(QWidget* parent, const FileRequest& request) override;
};
