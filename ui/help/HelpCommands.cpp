/*
 * Builds each Help command's target from the program folder or the maker links and hands it to the
 * current desktop shell, so a ScopedDesktopShell in place receives every call instead of the
 * system.
 */
#include "ui/help/HelpCommands.h"

#include <QCoreApplication>
#include <QProcess>
#include <QUrl>

#include "ui/help/DesktopShell.h"
#include "ui/help/MakerLinks.h"

namespace {

const QString kManualFile = QStringLiteral("kelvra.hlp");
const QString kJWordInstaller = QStringLiteral("jwv_for_QZ271864.exe");
const QString kJWordParameters = QStringLiteral("QZ271864 1");

} // namespace

QString programFolder()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

void openManual()
{
    desktopShell().openUrl(QUrl::fromLocalFile(programFolder() + kManualFile));
}

void installJWord()
{
    // splitCommand cuts the parameter string at the space into two separate arguments, not one
    // argument containing a space.
    desktopShell().startProgram(programFolder() + kJWordInstaller, QProcess::splitCommand(kJWordParameters));
}

void openHomePage()
{
    desktopShell().openUrl(QUrl(makerlinks::homePage()));
}

void openAdPage()
{
    desktopShell().openUrl(QUrl(makerlinks::adPage()));
}

void mailAuthor()
{
    desktopShell().openUrl(QUrl(QStringLiteral("mailto:") + makerlinks::authorMail()));
}
