#include "ui/WorkOffTheWindowThread.h"

#include <exception>
#include <thread>

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

namespace {

constexpr int kFrameMs = 16; // one frame at 60 Hz

} // namespace

void workOffTheWindowThread(const std::function<void()>& work, const std::function<void()>& eachFrame)
{
    QEventLoop loop;
    QTimer frames;
    frames.setInterval(kFrameMs);
    QObject::connect(&frames, &QTimer::timeout, &loop, [&eachFrame] { eachFrame(); });
    frames.start();

    std::exception_ptr failure;
    // The worker's last act is to post the loop's end: posted before exec() starts, it is still
    // taken by exec().
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Also left early when the application quits; the join below then waits for the work, which
    // the window has asked to stop.
    loop.exec();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}
