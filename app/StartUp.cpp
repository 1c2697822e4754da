#include "app/StartUp.h"

#include <QByteArray>
#include <QFile>
#include <QMetaObject>

#include "ui/Unit1.h"

void showMainWindow(TMainForm& window, const CommandLine& line)
{
    window.show();
    if (!line.file)
        return;
    // Opened from the event loop, so that the window is on the screen before a long file is read
    // or an error box asks to be dismissed.
    const QString path = QFile::decodeName(QByteArray::fromStdString(*line.file));
    QMetaObject::invokeMethod(
        &window, [&window, path] { window.openFile(path); }, Qt::QueuedConnection);
}
