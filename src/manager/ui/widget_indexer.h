// WidgetIndexer: the index control of a local corpus row: an index button, a
// progress ring and a stop button (RowJobControl). It runs CorpusIndexer on
// the row's corpus in a thread of its own, shows its progress, passes its
// status texts and warnings on and can stop it between two index statements.
// A control that is closed or destroyed while its indexer runs stops it and
// waits up to 3000 ms; a thread still running then goes to the ThreadKeeper.
// Interface thread only.
#pragma once

#include "manager/ui/row_job_control.h"

#include <QString>

namespace lexmera {

class WidgetIndexer : public RowJobControl
{
    Q_OBJECT
public:
    explicit WidgetIndexer(QWidget *parent = nullptr);

    // Stops a running indexer (waiting up to 3000 ms), then stores PATH.
    void set_corpus_path(const QString &path);
    QString corpusPath() const { return m_corpusPath; }
    // Whether the last run ended with a warning: not every index could be
    // built, or the run failed. False before a run and after a stop.
    bool lastRunFailed() const { return m_lastRunFailed; }

public slots:
    // Nothing without a path or while the previous run's thread still runs.
    void start_indexing();
    // Tells the indexer to stop; waits up to 3000 ms for its thread when
    // asked; hides the ring and the stop button. Emits nothing itself.
    void stop_indexing(bool wait_for_thread = false);
    // Full ring, then clean_up 1000 ms later.
    void indexing_finished();

protected:
    void startJob() override { start_indexing(); }
    void stopJob() override { stop_indexing(false); }

private:
    QString m_corpusPath;
    bool m_lastRunFailed = false;
};

} // namespace lexmera
