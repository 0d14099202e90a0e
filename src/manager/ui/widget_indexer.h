// WidgetIndexer: the index control of a local corpus row: an index button, a
// progress ring and a stop button. It runs CorpusIndexer on the row's corpus
// in a thread of its own, shows its progress, passes its status texts and
// warnings on and can stop it between two index statements. A control that is
// closed or destroyed while its indexer runs stops it and waits up to 3000 ms;
// a thread still running then goes to the ThreadKeeper. Interface thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QPushButton;
class QThread;

namespace lexmera {

class CircleProgressWidget;
class CorpusIndexer;

class WidgetIndexer : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetIndexer(QWidget *parent = nullptr);
    ~WidgetIndexer() override;

    // Stops a running indexer (waiting up to 3000 ms), then stores PATH.
    void set_corpus_path(const QString &path);
    QString corpusPath() const { return m_corpusPath; }

    // True from the start of a run until its thread has ended.
    bool isRunning() const;

    QPushButton *startButton() const { return m_startButton; }
    QPushButton *stopButton() const { return m_stopButton; }
    CircleProgressWidget *ring() const { return m_ring; }

public slots:
    // Nothing without a path or while the previous run's thread still runs.
    void start_indexing();
    // Tells the indexer to stop; waits up to 3000 ms for its thread when
    // asked; hides the ring and the stop button. Emits nothing itself.
    void stop_indexing(bool wait_for_thread = false);
    void update_progress(int value);
    // Full ring, then clean_up 1000 ms later.
    void indexing_finished();
    void clean_up(bool emit_signal = true);

signals:
    void signalFinished();
    void signalStatus(const QString &text);
    void signalWarning(const QString &message);
    void clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void releaseThread();

    QString m_corpusPath;
    QPushButton *m_startButton;
    CircleProgressWidget *m_ring;
    QPushButton *m_stopButton;
    QPointer<QThread> m_thread;
    QPointer<CorpusIndexer> m_indexer;
};

} // namespace lexmera
