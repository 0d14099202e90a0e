// The busy box over a worker thread; see busy_run.h.
#include "widgets/busy_run.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QProgressDialog>

#include <thread>

namespace lexmera {

std::exception_ptr runWhileBusy(QWidget *parent, const QString &title, const QString &text,
                                const std::function<void()> &work)
{
    QProgressDialog busy(text, QString(), 0, 0, parent);
    busy.setWindowTitle(title);
    busy.setWindowModality(Qt::WindowModal);
    busy.setCancelButton(nullptr);
    busy.setMinimumDuration(500);
    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    busy.reset();
    return failure;
}

} // namespace lexmera
