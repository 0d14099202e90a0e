// ThreadKeeper: takes over a worker thread whose owning control is going away
// while the thread still runs (the bounded wait on close ran out), keeps it
// alive and deletes the thread and its worker once the thread has ended. So a
// running thread is never destroyed with its control. The library's index and
// download controls hand their threads here. Interface thread only.
#pragma once

#include <QObject>

class QThread;

namespace lexmera {

class ThreadKeeper : public QObject
{
    Q_OBJECT
public:
    static ThreadKeeper &instance();

    // Detaches THREAD from its Qt parent and deletes THREAD and WORKER (which
    // may be null) once THREAD has finished, at once when it is not running.
    void adopt(QThread *thread, QObject *worker);

    // Threads adopted and not yet ended.
    int kept() const { return m_kept; }

private:
    using QObject::QObject;
    int m_kept = 0;
};

} // namespace lexmera
