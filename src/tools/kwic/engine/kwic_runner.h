// KwicRunner: owns the KWIC tab's one running worker and its thread. start()
// moves a new SearcherKwic into a new thread and calls its entry slot there;
// the previous run must have finished. The destructor stops the run
// (interrupting its statement), quits the thread and waits for it, so a
// running thread is never destroyed. Interface thread only.
#pragma once

#include "tools/kwic/engine/searcher_kwic.h"

#include <QObject>
#include <QThread>

#include <memory>

namespace lexmera {

class KwicRunner : public QObject
{
    Q_OBJECT
public:
    using Entry = void (SearcherKwic::*)();

    explicit KwicRunner(QObject *parent = nullptr);
    ~KwicRunner() override;

    // True while the current run's thread runs.
    bool isRunning() const;

    // Takes WORKER (configured, without parent; its signals already
    // connected), moves it into a new thread and runs ENTRY there. Refuses
    // (false, WORKER deleted) while a run is in progress.
    bool start(std::unique_ptr<SearcherKwic> worker, Entry entry);

    // Asks the current run to stop; it ends soon with signalFinished.
    void stop();
    // Stops, quits and waits for the thread (MS < 0: no limit). True when no
    // thread runs afterwards.
    bool stopAndWait(int ms = -1);

    // The current (or last) worker and its thread; null before the first run.
    SearcherKwic *worker() const { return m_worker.get(); }
    QThread *thread() const { return m_thread.get(); }

signals:
    // The run's thread has finished (delivered on the interface thread).
    void runFinished();

private:
    void release();

    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<SearcherKwic> m_worker;
};

} // namespace lexmera
