// Takes a picture of the Open dialog as the program shows it (Qt's Japanese texts, "*.sim" in the
// name box), for the README:
//   open_dialog_screenshot <output.png>
// Run it on a display (Xvfb); the dialog lists the working folder.
#include <QAction>
#include <QApplication>
#include <QPixmap>
#include <QTimer>

#include "app/DizaruvadApplication.h"
#include "ui/Unit1.h"

int main(int argc, char* argv[])
{
    if (argc < 2)
        return 2;
    const QString output = QString::fromLocal8Bit(argv[1]);
    DizaruvadApplication application(argc, argv);
    TMainForm window;
    window.show();
    bool saved = false;
    // Once the dialog is up and painted, take it and cancel it.
    QTimer::singleShot(500, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        QApplication::processEvents();
        saved = dialog->grab().save(output);
        dialog->close();
    });
    window.findChild<QAction*>(QStringLiteral("FileOpenMenu"))->trigger();
    return saved ? 0 : 1;
}
