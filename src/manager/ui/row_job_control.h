// RowJobControl: what the library rows' download and index controls share: a
// start button, a progress ring and a stop button in one centred row; one
// worker at a time, run in a thread the control owns; the full ring held for
// 1000 ms before signalFinished; and, when the control is closed or destroyed
// while its worker runs, a stop, a wait of up to 3000 ms and the hand-over of
// a thread still running to the ThreadKeeper. WidgetDownload and
// WidgetIndexer add what they run. Interface thread only.
#pragma once

#include <QPointer>
#include <QThread>
#include <QWidget>

#include <functional>

class QPushButton;

namespace lexmera {

class CircleProgressWidget;

class RowJobControl : public QWidget
{
    Q_OBJECT
public:
    ~RowJobControl() override;

    // True from a start until its thread has ended.
    bool isRunning() const;

    QPushButton *startButton() const { return m_startButton; }
    QPushButton *stopButton() const { return m_stopButton; }
    CircleProgressWidget *ring() const { return m_ring; }

public slots:
    void update_progress(int value);
    // Hides the ring and the stop button; emits signalFinished when asked.
    void clean_up(bool emit_signal = true);

signals:
    void signalFinished();
    void signalStatus(const QString &text);
    void signalWarning(const QString &message);
    void clicked();

protected:
    // START_ICON is a file of the "icons/interface" folder.
    RowJobControl(const QString &startIcon, const QString &startTooltip, const QString &stopTooltip,
                  QWidget *parent);

    // What the start and stop buttons run (after clicked for the start).
    virtual void startJob() = 0;
    virtual void stopJob() = 0;

    // Moves WORKER into a new thread of this control and runs its START slot
    // there; the thread ends when the worker emits DONE. STOP asks the worker
    // to stop (from this thread). Shows the ring, at 0, and the stop button.
    template <typename Worker, typename Start, typename Done>
    void runInThread(Worker *worker, Start start, Done done, std::function<void()> stop)
    {
        releaseThread(); // a finished run whose thread has not been released yet
        auto *thread = new QThread(this);
        worker->moveToThread(thread);
        connect(thread, &QThread::started, worker, start);
        // Direct: the thread must be able to end while this thread waits for
        // it (a stop with waiting).
        connect(worker, done, thread, &QThread::quit, Qt::DirectConnection);
        connect(thread, &QThread::finished, this, [this, thread] {
            if (m_thread == thread)
                releaseThread();
        });
        m_thread = thread;
        m_worker = worker;
        m_stop = std::move(stop);
        update_progress(0);
        thread->start();
        showRunning(true);
    }

    // Asks the worker to stop; waits up to 3000 ms for its thread when asked;
    // hides the ring and the stop button.
    void stopWorker(bool wait_for_thread);
    // The full ring, then clean_up 1000 ms later.
    void finishWithFullRing();
    // The running (or last, not yet released) worker.
    QObject *currentWorker() const { return m_worker; }

    void closeEvent(QCloseEvent *event) override;

private:
    void showRunning(bool running);
    void releaseThread();

    QPushButton *m_startButton;
    CircleProgressWidget *m_ring;
    QPushButton *m_stopButton;
    QPointer<QThread> m_thread;
    QObject *m_worker = nullptr;
    std::function<void()> m_stop;
};

} // namespace lexmera
