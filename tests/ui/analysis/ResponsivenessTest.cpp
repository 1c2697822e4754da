// How long the GUI thread goes without serving its event loop while a many-run job of 10^4 runs
// of 10^4 games uses every core (the results the window shows are as large as at any length). Two figures, printed for the record:
//   busy   the longest time the GUI thread spent delivering one event (timers, paints, input,
//          the dialog's polling), i.e. the longest it was away from its event loop;
//   cpu    the same on the GUI thread's CPU clock: the work itself, without the time the thread
//          waited for a core on a busy machine;
//   late   the longest lateness of a 4 ms timer, which adds the time the system took to give the
//          GUI thread a core back.
// Only "busy" is asserted, against a bound far above one frame (16 ms), so that a loaded machine
// cannot make the test flaky while work done on the GUI thread (seconds) still fails it.
#include <algorithm>
#include <time.h>

#include <chrono>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "tests/common/ScriptedDialogs.h"
#include "tests/common/WindowTestProgram.h"
#include "ui/Unit1.h"
#include "ui/analysis/AnalysisMenu.h"
#include "ui/analysis/ManyRunsDialog.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// CPU time the calling thread has used.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Watches the GUI thread's event loop until stopped.
class LoopWatch : public QObject
{
public:
    LoopWatch()
    {
        current = this;
        ticker_.setTimerType(Qt::PreciseTimer);
        ticker_.setInterval(kTickMs);
        connect(&ticker_, &QTimer::timeout, this, [this] {
            const Clock::time_point now = Clock::now();
            if (lastTick_ != Clock::time_point())
                late.push_back(std::max(0.0, ms(now - lastTick_) - kTickMs));
            lastTick_ = now;
        });
        ticker_.start();
    }

    static double longest(const std::vector<double>& values)
    {
        return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    }
    static double percentile(std::vector<double> values, double p)
    {
        if (values.empty())
            return 0;
        std::sort(values.begin(), values.end());
        return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
    }

    ~LoopWatch() override { current = nullptr; }

    static constexpr int kTickMs = 4;
    static inline LoopWatch* current = nullptr;
    std::vector<double> busy;
    std::vector<double> busyCpu; // the same on the thread's CPU clock: the work without waiting for a core
    QString longestEvent;        // event type and receiver class of the longest
    std::vector<double> late;

private:
    QTimer ticker_;
    Clock::time_point lastTick_;
};

// Times every event the GUI thread delivers from its event loop (nested deliveries count in the
// outer one).
class TimingApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (depth_ > 0 || !LoopWatch::current || QThread::currentThread() != thread())
            return deliver(receiver, event);
        const Clock::time_point start = Clock::now();
        const double cpuStart = threadCpuMs();
        const QEvent::Type type = event->type();
        const QByteArray name = receiver->metaObject()->className();
        const bool handled = deliver(receiver, event);
        if (LoopWatch* watch = LoopWatch::current) {
            const double took = ms(Clock::now() - start);
            if (took > LoopWatch::longest(watch->busy))
                watch->longestEvent = QStringLiteral("%1 to %2").arg(int(type)).arg(QString::fromLatin1(name));
            watch->busy.push_back(took);
            watch->busyCpu.push_back(threadCpuMs() - cpuStart);
        }
        return handled;
    }

private:
    bool deliver(QObject* receiver, QEvent* event)
    {
        ++depth_;
        const bool handled = QApplication::notify(receiver, event);
        --depth_;
        return handled;
    }

    int depth_ = 0;
};

} // namespace

class ResponsivenessTest : public QObject
{
    Q_OBJECT

private slots:
    void guiThreadKeepsServingDuringABigJob()
    {
        auto dialogs = std::make_shared<ScriptedDialogs>();
        TMainForm window(dialogs);
        window.show();
        AnalysisMenu* menu = window.findChild<AnalysisMenu*>();
        menu->showManyRuns();
        ManyRunsDialog* dialog = menu->manyRunsDialog();
        dialog->playCountEdit()->setText(QStringLiteral("10000"));
        dialog->runCountEdit()->setText(QStringLiteral("10000"));
        dialog->settingBox()->setCurrentText(QStringLiteral("?"));
        dialog->seedEdit()->setText(QStringLiteral("2024"));

        // The idle loop first, for comparison. The loop runs as the application's does (exec), so
        // that it waits in the event dispatcher between turns.
        {
            LoopWatch idle;
            QEventLoop loop;
            QTimer::singleShot(3000, &loop, &QEventLoop::quit);
            loop.exec();
            qInfo("idle loop, 3 s: %zu events; busy max %.1f ms; 4 ms timer late max %.1f ms, p99 %.1f ms",
                  idle.busy.size(), LoopWatch::longest(idle.busy), LoopWatch::longest(idle.late),
                  LoopWatch::percentile(idle.late, 0.99));
        }

        LoopWatch watch;
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        connect(dialog, &ManyRunsDialog::jobFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(800000, &loop, &QEventLoop::quit);
        dialog->startButton()->click();
        loop.exec();
        const double seconds = clock.elapsed() / 1000.0;
        QVERIFY(!dialog->isRunning());
        QVERIFY(dialogs->errors.isEmpty());
        QVERIFY(dialog->outcome());
        QCOMPARE(dialog->outcome()->result.rows.size(), 10000u);

        qInfo("job 10^4 runs x 10^4 games: %.1f s, %.3g games/s on %u threads", seconds, 1e8 / seconds,
              std::thread::hardware_concurrency());
        qInfo("GUI thread during the job: %zu events; busy max %.1f ms, p99 %.2f ms; "
              "4 ms timer late max %.1f ms, p99 %.1f ms",
              watch.busy.size(), LoopWatch::longest(watch.busy), LoopWatch::percentile(watch.busy, 0.99),
              LoopWatch::longest(watch.late), LoopWatch::percentile(watch.late, 0.99));
        qInfo("longest event: type %s; on the thread's CPU clock the longest took %.1f ms",
              qPrintable(watch.longestEvent), LoopWatch::longest(watch.busyCpu));
        QVERIFY2(LoopWatch::longest(watch.busy) < 250.0, "the GUI thread was held for a quarter of a second");
    }
};

namespace {

int runResponsivenessTest(int argc, char* argv[])
{
    TimingApplication application(argc, argv);
    // What the windows keep (where they were closed) goes to a test folder, never the user's.
    QStandardPaths::setTestModeEnabled(true);
    ResponsivenessTest test;
    return QTest::qExec(&test, argc, argv);
}

[[maybe_unused]] const bool responsivenessTestAdded = addWindowTest("ResponsivenessTest", runResponsivenessTest);

} // namespace
#include "ResponsivenessTest.moc"
