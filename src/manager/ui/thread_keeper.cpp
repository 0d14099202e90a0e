// Keeper of worker threads that outlive their controls; see thread_keeper.h.
#include "manager/ui/thread_keeper.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <memory>

namespace lexmera {

ThreadKeeper &ThreadKeeper::instance()
{
    static ThreadKeeper *keeper = new ThreadKeeper(QCoreApplication::instance());
    return *keeper;
}

void ThreadKeeper::adopt(QThread *thread, QObject *worker)
{
    if (!thread) {
        if (worker)
            worker->deleteLater();
        return;
    }
    thread->setParent(nullptr);
    QPointer<QObject> guardedWorker(worker);
    auto released = std::make_shared<bool>(false);
    ++m_kept;
    auto release = [this, thread, guardedWorker, released] {
        if (*released)
            return;
        *released = true;
        --m_kept;
        // The worker lives in the ended thread, whose event loop would never
        // run a deleteLater: it is deleted here, once the thread is gone.
        thread->wait();
        delete guardedWorker.data();
        thread->deleteLater();
    };
    // Connected before the test, so an end between the two is not missed.
    connect(thread, &QThread::finished, this, release);
    if (!thread->isRunning())
        release();
}

} // namespace lexmera
