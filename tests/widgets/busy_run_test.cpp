// Work behind the busy box: it runs beside the interface thread, which keeps
// delivering its events, an exception that leaves the work comes back to the
// caller, and a quit of the application meanwhile stops the work instead of
// waiting on it.
#include "widgets/busy_run.h"

#include "../test_watchdog.h"
#include "base/exception_text.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace lexmera {
namespace {

TEST(RunWhileBusyTest, WorkRunsBesideTheInterfaceThreadAndItsExceptionComesBack)
{
    QWidget window;
    std::atomic<bool> released{false};
    std::atomic<bool> answered{false};
    QThread *workThread = nullptr;
    bool askedOnInterfaceThread = false;
    QTimer::singleShot(50, [&] { released = true; });
    bool stopped = true;
    const std::exception_ptr ended = runWhileBusy(
        &window, QStringLiteral("Busy"), QStringLiteral("Working..."),
        [&](const std::atomic_bool &) {
            workThread = QThread::currentThread();
            QMetaObject::invokeMethod(&window, [&] {
                askedOnInterfaceThread =
                    QThread::currentThread() == QCoreApplication::instance()->thread();
                answered = true;
            });
            const QDeadlineTimer deadline(10000);
            while (!(released && answered) && !deadline.hasExpired())
                QThread::msleep(1);
        },
        &stopped);
    EXPECT_FALSE(ended);
    EXPECT_FALSE(stopped);
    EXPECT_TRUE(released) << "the interface thread's timer did not run while the work waited";
    EXPECT_NE(workThread, QThread::currentThread());
    EXPECT_TRUE(askedOnInterfaceThread);

    const std::exception_ptr failed = runWhileBusy(
        &window, QStringLiteral("Busy"), QStringLiteral("Working..."),
        [](const std::atomic_bool &) { throw std::runtime_error("the archive is damaged"); });
    ASSERT_TRUE(failed);
    EXPECT_EQ(exceptionText(failed, QString(), QString()), "the archive is damaged");
}

// The application quits while the work runs (as the last window closing or a
// logout makes it): the work is told to stop and runWhileBusy returns once it
// has, without an event loop to answer anything.
TEST(RunWhileBusyTest, AQuitStopsTheWork)
{
    const testing::TestWatchdog watchdog(std::chrono::seconds(60));
    QWidget window;
    bool stopped = false;
    bool sawStop = false;
    bool returned = false;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(50, qApp, &QCoreApplication::quit);
        const std::exception_ptr ended = runWhileBusy(
            &window, QStringLiteral("Busy"), QStringLiteral("Working..."),
            [&](const std::atomic_bool &stop) {
                const QDeadlineTimer deadline(20000);
                while (!stop && !deadline.hasExpired())
                    QThread::msleep(1);
                sawStop = stop;
            },
            &stopped);
        EXPECT_FALSE(ended);
        returned = true;
    });
    QCoreApplication::exec();
    EXPECT_TRUE(returned);
    EXPECT_TRUE(sawStop);
    EXPECT_TRUE(stopped);
}

} // namespace
} // namespace lexmera
