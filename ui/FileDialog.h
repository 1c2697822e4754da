// A file dialog component that keeps its file name between showings: it starts with "*.sim"
// and offers the name last chosen in it next time.
#pragma once

#include <QString>

#include "ui/UserDialogs.h"

class QWidget;

class FileDialog
{
public:
    static const QString kInitialFileName; // "*.sim"
    static const QString kFilter;          // "Dizaruvadファイル (*.sim)"

    FileDialog(FileDialogKind kind, UserDialogs& dialogs);

    // Shows the dialog modally. True when a name was chosen, which then becomes fileName();
    // false on cancel, with fileName() as it was.
    bool execute(QWidget* parent);

    const QString& fileName() const { return fileName_; }
    FileDialogKind kind() const { return kind_; }

private:
    FileDialogKind kind_;
    UserDialogs* dialogs_;
    QString fileName_;
};
