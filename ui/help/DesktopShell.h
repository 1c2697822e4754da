// The desktop that opens files, web pages and mail addresses and starts programs. Commands reach
// it through desktopShell(), so that tests can put a recording shell in its place.
#pragma once

#include <QString>
#include <QStringList>

class QUrl;

class DesktopShell
{
public:
    virtual ~DesktopShell() = default;

    // Opens a file with its viewer, a web page in the browser, a mailto: address in the mail
    // program. Whether that worked is not reported.
    virtual void openUrl(const QUrl& url) = 0;
    // Starts a program on its own, not waiting for it. Whether it started is not reported.
    virtual void startProgram(const QString& program, const QStringList& arguments) = 0;
};

// The shell in use: the system's desktop unless a ScopedDesktopShell has put another in place.
DesktopShell& desktopShell();

// Puts a shell in place for its own lifetime.
class ScopedDesktopShell
{
public:
    explicit ScopedDesktopShell(DesktopShell& shell);
    ~ScopedDesktopShell();
    ScopedDesktopShell(const ScopedDesktopShell&) = delete;
    ScopedDesktopShell& operator=(const ScopedDesktopShell&) = delete;

private:
    DesktopShell* previous_;
};

// The system's desktop: QDesktopServices and QProcess.
class SystemDesktopShell : public DesktopShell
{
public:
    void openUrl(const QUrl& url) override;
    void startProgram(const QString& program, const QStringList& arguments) override;
};
