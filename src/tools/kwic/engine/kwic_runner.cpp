// The owner of the KWIC worker's thread.
#include "tools/kwic/engine/kwic_runner.h"

namespace lexmera {

KwicRunner::KwicRunner(QObject *parent) : QObject(parent) {}

KwicRunner::~KwicRunner()
{
    stopAndWait(-1);
    release();
}

bool KwicRunner::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

void KwicRunner::release()
{
    // The thread has finished: nothing runs in it any more, so its worker
    // can be deleted from here.
    m_worker.reset();
    m_thread.reset();
}

bool KwicRunner::start(std::unique_ptr<SearcherKwic> worker, Entry entry)
{
    if (isRunning())
        return false;
    if (m_thread)
        m_thread->wait();
    release();
    m_thread = std::make_unique<QThread>();
    m_worker = std::move(worker);
    SearcherKwic *w = m_worker.get();
    QThread *t = m_thread.get();
    w->moveToThread(t);
    connect(w, &SearcherKwic::signalFinished, t, &QThread::quit, Qt::DirectConnection);
    connect(t, &QThread::started, w, entry, Qt::DirectConnection);
    connect(t, &QThread::finished, this, &KwicRunner::runFinished, Qt::QueuedConnection);
    t->start();
    return true;
}

void KwicRunner::stop()
{
    if (m_worker)
        m_worker->requestStop();
}

bool KwicRunner::stopAndWait(int ms)
{
    if (!m_thread)
        return true;
    stop();
    m_thread->quit();
    return ms < 0 ? m_thread->wait() : m_thread->wait(ms);
}

} // namespace lexmera
