// Entry point of the window program: the command line read before Qt starts (--help and
// --version need no display; a bad command line exits with 2 before any window), then the
// application titled "Dizaruvad", the main window with the file named, the event loop.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include <QIcon>

#include "app/CommandLine.h"
#include "app/DizaruvadApplication.h"
#include "app/StartUp.h"
#include "ui/Unit1.h"

namespace {

// Prints text on stdout: 0, or 1 when it cannot be written (a full disk, a closed pipe).
int printed(const std::string& text)
{
    std::cout << text << std::flush;
    if (std::cout)
        return 0;
    const int error = errno;
    std::cerr << "dizaruvad: cannot write to standard output: " << std::strerror(error) << '\n';
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    const CommandLine line = parseCommandLine(argc, argv);
    switch (line.action) {
    case CommandLine::Action::PrintHelp:
        return printed(helpText());
    case CommandLine::Action::PrintVersion:
        return printed(versionText());
    case CommandLine::Action::Refuse:
        std::cerr << "dizaruvad: " << line.problem << "\nTry 'dizaruvad --help'.\n";
        return 2;
    case CommandLine::Action::OpenWindow:
        break;
    }

    // A file size limit fails a save with EFBIG, reported like a full disk, instead of ending the
    // program and the run it shows.
    std::signal(SIGXFSZ, SIG_IGN);
    DizaruvadApplication application(argc, argv);
    try {
        application.setWindowIcon(QIcon(QStringLiteral(":/icons/dizaruvad.png")));
        TMainForm window;
        showMainWindow(window, line);
        application.exec();
    } catch (const std::exception& error) {
        application.showException(QString::fromUtf8(error.what()));
    } catch (...) {
        application.showException(QString());
    }
    return 0;
}
