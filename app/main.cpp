// Entry point of the window program: the application titled "Dizaruvad", the main window, the
// event loop. The command line is ignored and the exit code is always 0.
#include <csignal>
#include <exception>

#include <QIcon>

#include "app/DizaruvadApplication.h"
#include "ui/Unit1.h"

int main(int argc, char* argv[])
{
    // A file size limit fails a save with EFBIG, reported like a full disk, instead of ending the
    // program and the run it shows.
    std::signal(SIGXFSZ, SIG_IGN);
    DizaruvadApplication application(argc, argv);
    try {
        application.setWindowIcon(QIcon(QStringLiteral(":/icons/dizaruvad.png")));
        TMainForm window;
        window.show();
        application.exec();
    } catch (const std::exception& error) {
        application.showException(QString::fromUtf8(error.what()));
    } catch (...) {
        application.showException(QString());
    }
    return 0;
}
