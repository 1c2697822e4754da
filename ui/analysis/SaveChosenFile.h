// The one way the analysis windows save a file the user names: the Save dialog, then the write,
// then, if it failed, the error box with the file and its reason in Japanese.
#pragma once

#include <functional>
#include <string>

#include <QString>

class QWidget;
class UserDialogs;

// The file type every dialog of a CSV file offers.
inline const QString kCsvFilter = QStringLiteral("CSVファイル (*.csv)");

enum class SaveOutcome { Cancelled, Saved, Failed };

// Asks where to save, offering fileName, which then keeps the choice for the next time; writes the
// file with write (given the chosen path in the system's encoding; it throws FileWriteError). A
// failed write shows failure and the file's details (ファイル: …, 理由: …) in the error box.
SaveOutcome saveChosenFile(UserDialogs& dialogs, QWidget* parent, QString& fileName, const QString& filter,
                           const QString& failure, const std::function<void(const std::string& path)>& write);
