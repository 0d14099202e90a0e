// The busy box over a worker thread; see busy_run.h.
#include "widgets/busy_run.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QProgressDialog>

#include <thread>

namespace lexmera {

std::exception_ptr runWhileBusy(QWidget *parent, const QString &title, const QString &text,
                                const std::function<void(const std::atomic_bool &stop)> &work,
                                bool *stopped)
{
    QProgressDialog busy(text, QString(), 0, 0, parent);
    busy.setWindowTitle(title);
    busy.setWindowModality(Qt::WindowModal);
    busy.setCancelButton(nullptr);
    busy.setMinimumDuration(500);
    QEventLoop loop;
    std::exception_ptr failure;
    std::atomic_bool stop{false};
    std::atomic_bool finished{false};
    std::thread worker([&] {
        try {
            work(stop);
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The loop also ends, before the work, when the application quits; no
    // event loop runs after that, so the work is stopped and not waited on.
    if (!finished)
        stop = true;
    worker.join();
    busy.reset();
    if (stopped)
        *stopped = stop;
    return failure;
}

} // namespace lexmera
