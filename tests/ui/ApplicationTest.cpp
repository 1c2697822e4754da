// The application object: its names, and an exception escaping an event handler shown in the
// error box while the program goes on.
#include <memory>
#include <stdexcept>

#include <QEvent>
#include <QTest>

#include "DizaruvadApplication.h"
#include "ScriptedDialogs.h"

namespace {

// Throws from its event handler on a user event: a std::exception, or anything else.
class ThrowingObject : public QObject
{
public:
    bool throwStandard = true;

    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        if (throwStandard)
            throw std::runtime_error("Play数が読めません");
        throw 42;
    }
};

class Counter : public QObject
{
public:
    int events = 0;
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            ++events;
        return QObject::event(event);
    }
};

} // namespace

class ApplicationTest : public QObject
{
    Q_OBJECT

public:
    explicit ApplicationTest(std::shared_ptr<ScriptedDialogs> dialogs)
        : dialogs_(std::move(dialogs))
    {
    }

private slots:
    void isNamedDizaruvad()
    {
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Dizaruvad"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Dizaruvad"));
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.0.6.0"));
    }

    void escapedExceptionsAreShownAndTheProgramGoesOn()
    {
        ThrowingObject thrower;
        QEvent first(QEvent::User);
        QCoreApplication::sendEvent(&thrower, &first);
        thrower.throwStandard = false;
        QEvent second(QEvent::User);
        QCoreApplication::sendEvent(&thrower, &second);
        QCOMPARE(dialogs_->errors, QStringList({QStringLiteral("Play数が読めません"), QString()}));

        Counter counter;
        QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
        QCoreApplication::sendPostedEvents(&counter, QEvent::User);
        QCOMPARE(counter.events, 1);
    }

private:
    std::shared_ptr<ScriptedDialogs> dialogs_;
};

int main(int argc, char* argv[])
{
    auto dialogs = std::make_shared<ScriptedDialogs>();
    DizaruvadApplication application(argc, argv, dialogs);
    ApplicationTest test(dialogs);
    return QTest::qExec(&test, argc, argv);
}

#include "ApplicationTest.moc"
