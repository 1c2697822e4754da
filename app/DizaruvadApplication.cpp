#include "DizaruvadApplication.h"

#include <exception>
#include <utility>

#include "PlatformText.h"

DizaruvadApplication::DizaruvadApplication(int& argc, char** argv, std::shared_ptr<UserDialogs> dialogs)
    : QApplication(argc, argv)
    , dialogs_(dialogs ? std::move(dialogs) : std::make_shared<QtUserDialogs>())
{
    // The name only: a display name would be appended to every window title ("バージョン情報 — Dizaruvad").
    setApplicationName(QStringLiteral("Dizaruvad"));
    setApplicationVersion(QStringLiteral(DIZARUVAD_VERSION));
    installFontSubstitutions();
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
