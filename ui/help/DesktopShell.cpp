/*
 * Chooses which shell desktopShell() returns: a file-level pointer, set and restored by
 * ScopedDesktopShell, overrides the function-static system shell whenever it is not null.
 */
#include "ui/help/DesktopShell.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace {

DesktopShell* replacement = nullptr;

} // namespace

DesktopShell& desktopShell()
{
    static SystemDesktopShell system;
    return replacement ? *replacement : system;
}

ScopedDesktopShell::ScopedDesktopShell(DesktopShell& shell) : previous_(replacement)
{
    replacement = &shell;
}

ScopedDesktopShell::~ScopedDesktopShell()
{
    // Restoring the saved pointer lets scopes nest: when an inner scope ends, the outer
    // replacement comes back, provided scopes end in reverse order.
    replacement = previous_;
}

void SystemDesktopShell::openUrl(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

void SystemDesktopShell::startProgram(const QString& program, const QStringList& arguments)
{
    QProcess::startDetached(program, arguments);
}
