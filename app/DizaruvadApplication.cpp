#include "app/DizaruvadApplication.h"

#include <exception>
#include <utility>

#include "platform/TemporaryFile.h"
#include "ui/PlatformText.h"

namespace {

// The command line that Qt sees: the program's name alone, so that none of Qt's own options
// (-reverse, -style, -platform ...) changes the window. Qt keeps references to both for the
// application's life.
int programOnlyArgc = 1;
char programName[] = "dizaruvad";
char* programOnlyArgv[] = {programName, nullptr};

} // namespace

DizaruvadApplication::DizaruvadApplication(int&, char**, std::shared_ptr<UserDialogs> dialogs)
    : QApplication(programOnlyArgc, programOnlyArgv)
    , dialogs_(dialogs ? std::move(dialogs) : std::make_shared<QtUserDialogs>())
{
    // The name only: a display name would be appended to every window title ("バージョン情報 — Dizaruvad").
    setApplicationName(QStringLiteral("Dizaruvad"));
    setApplicationVersion(QStringLiteral(DIZARUVAD_VERSION));
    installFontSubstitutions();
    installJapanesePlatformTexts();
    // A save cut short by Ctrl-C, a logout, a kill or a closed terminal leaves no temporary file
    // beside its target. Installed after Qt has set up, so that nothing of Qt's replaces it.
    removeTemporaryFilesOnInterrupt();
}

bool DizaruvadApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        showException(QString::fromUtf8(error.what()));
    } catch (...) {
        showException(QString());
    }
    return false;
}

void DizaruvadApplication::showException(const QString& text)
{
    dialogs_->showError(activeWindow(), text);
}
