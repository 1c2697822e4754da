// A desktop that records what it is asked to open or start instead of doing it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "ui/help/DesktopShell.h"

class RecordingShell : public DesktopShell
{
public:
    struct Call
    {
        QUrl url;        // set for openUrl
        QString program; // set for startProgram
        QStringList arguments;
    };

    void openUrl(const QUrl& url) override { calls.append({url, {}, {}}); }
    void startProgram(const QString& program, const QStringList& arguments) override
    {
        calls.append({{}, program, arguments});
    }

    QList<Call> calls;
};
