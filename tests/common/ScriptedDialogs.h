// Answers the window's dialogs in place of a person: file dialogs from a script of answers
// given in advance, error boxes noted and dismissed at once.
#pragma once

#include <deque>
#include <optional>
#include <utility>

#include <QString>
#include <QStringList>

#include "ui/UserDialogs.h"

class ScriptedDialogs final : public UserDialogs
{
public:
    struct FileRequest
    {
        FileDialogKind kind;
        QString fileName;
        QString filter;
    };

    // The next file dialog chooses path.
    void choose(const QString& path) { answers_.emplace_back(path); }
    // The next file dialog is cancelled.
    void cancel() { answers_.emplace_back(std::nullopt); }

    void showError(QWidget*, const QString& message) override { errors.append(message); }

    std::optional<QString> chooseFile(QWidget*, FileDialogKind kind, const QString& fileName,
                                      const QString& filter) override
    {
        requests.push_back({kind, fileName, filter});
        if (answers_.empty()) {
            unscripted = true;
            return std::nullopt;
        }
        std::optional<QString> answer = std::move(answers_.front());
        answers_.pop_front();
        return answer;
    }

    int pendingAnswers() const { return static_cast<int>(answers_.size()); }

    QStringList errors;
    std::deque<FileRequest> requests;
    // Set when a file dialog came that no answer had been given for.
    bool unscripted = false;

private:
    std::deque<std::optional<QString>> answers_;
};
