// Work behind the busy box: it runs beside the interface thread, which keeps
// delivering its events and answers the work's blocking calls, and an
// exception that leaves the work comes back to the caller.
#include "widgets/busy_run.h"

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
    QThread *workThread = nullptr;
    bool askedOnInterfaceThread = false;
    QTimer::singleShot(50, [&] { released = true; });
    const std::exception_ptr ended =
        runWhileBusy(&window, QStringLiteral("Busy"), QStringLiteral("Working..."), [&] {
            workThread = QThread::currentThread();
            QMetaObject::invokeMethod(
                &window,
                [&] {
                    askedOnInterfaceThread =
                        QThread::currentThread() == QCoreApplication::instance()->thread();
                },
                Qt::BlockingQueuedConnection);
            const QDeadlineTimer deadline(10000);
            while (!released && !deadline.hasExpired())
                QThread::msleep(1);
        });
    EXPECT_FALSE(ended);
    EXPECT_TRUE(released) << "the interface thread's timer did not run while the work waited";
    EXPECT_NE(workThread, QThread::currentThread());
    EXPECT_TRUE(askedOnInterfaceThread);

    const std::exception_ptr failed =
        runWhileBusy(&window, QStringLiteral("Busy"), QStringLiteral("Working..."),
                     [] { throw std::runtime_error("the archive is damaged"); });
    ASSERT_TRUE(failed);
    EXPECT_EQ(exceptionText(failed, QString(), QString()), "the archive is damaged");
}

} // namespace
} // namespace lexmera
