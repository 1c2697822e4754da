// The application object of the window program: an exception that escapes an event handler is
// shown in the error box and the program goes on, and a signal that ends it mid-save leaves no
// temporary file behind.
#pragma once

#include <memory>

#include <QApplication>

#include "ui/UserDialogs.h"

class DizaruvadApplication : public QApplication
{
    Q_OBJECT

public:
    // Qt sees none of the command line: its own options (-style, -platform ...) are ignored, and
    // main() reads the rest (CommandLine.h). dialogs shows the escaped exceptions; the real error
    // box when null.
    DizaruvadApplication(int& argc, char** argv, std::shared_ptr<UserDialogs> dialogs = nullptr);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows an exception's text (empty for one that is no std::exception) in the error box.
    void showException(const QString& text);

private:
    std::shared_ptr<UserDialogs> dialogs_;
};
