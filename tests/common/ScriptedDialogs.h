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
    using FileRequest = ::FileRequest;

    // The next file dialog chooses path.
    void choose(const QString& path) { answers_.emplace_back(path); }
    // The next file dialog is cancelled.
    void cancel() { answers_.emplace_back(std::nullopt); }

    void showError(QWidget*, const QString& message) override { errors.append(message); }

    std::optional<QString> askForFile(QWidget*, const FileRequest& request) override
    {
        requests.push_back(request);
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
