// The window's road to the user's modal dialogs: the error box and the file dialogs. The window
// asks through this interface only, so that tests can answer in place of a person.
#pragma once

#include <optional>

#include <QString>

class QWidget;

enum class FileDialogKind { Open, Save };

class UserDialogs
{
public:
    virtual ~UserDialogs() = default;

    // Modal error box: caption "エラー", error icon, one OK button; returns when it is dismissed.
    virtual void showError(QWidget* parent, const QString& message) = 0;

    // Modal file dialog offering fileName first; the chosen path, or nothing when cancelled.
    virtual std::optional<QString> chooseFile(QWidget* parent, FileDialogKind kind, const QString& fileName,
                                              const QString& filter) = 0;
};

// text with a number never parted from the Japanese unit after it ("1回", "20円") where a line
// wraps; it reads the same.
QString withNumbersKeptWithUnits(const QString& text);

// The real dialogs: QMessageBox and QFileDialog; an error box keeps numbers with their units.
class QtUserDialogs final : public UserDialogs
{
public:
    void showError(QWidget* parent, const QString& message) override;
    std::optional<QString> chooseFile(QWidget* parent, FileDialogKind kind, const QString& fileName,
                                      const QString& filter) override;
};
