// Index control of a corpus row; see widget_indexer.h.
#include "manager/ui/widget_indexer.h"

#include "corpus/create/corpus_indexer.h"

namespace lexmera {

// Builds only the three-part control: its icon and the tooltips of its start and stop buttons; the
// corpus path comes later through set_corpus_path.
WidgetIndexer::WidgetIndexer(QWidget *parent)
    : RowJobControl(QStringLiteral("check-to-slot-solid.svg"),
                    QStringLiteral("Create indexes for this corpus."),
                    QStringLiteral("Stop the current indexing task."), parent)
{
}

void WidgetIndexer::set_corpus_path(const QString &path)
{
    // A running indexer was built with the old path, so it is stopped and waited for before the
    // new path is stored.
    if (isRunning())
        stop_indexing(true);
    m_corpusPath = path;
}

void WidgetIndexer::start_indexing()
{
    if (m_corpusPath.isEmpty() || isRunning())
        return;
    emit signalStatus(QStringLiteral("Starting corpus indexing..."));
    // Cleared at each start, so that a warning from an earlier run does not mark this one.
    m_lastRunFailed = false;
    auto *indexer = new CorpusIndexer(m_corpusPath);
    connect(indexer, &CorpusIndexer::signalProgress, this, &WidgetIndexer::update_progress);
    connect(indexer, &CorpusIndexer::signalStatus, this, &WidgetIndexer::signalStatus);
    // The indexer warns only when a run does not build every index.
    connect(indexer, &CorpusIndexer::signalWarning, this, [this] { m_lastRunFailed = true; });
    // Qt calls slots in the order they were connected, so the lambda above sets m_lastRunFailed
    // before the warning is passed on. Anyone reacting to signalWarning already reads
    // lastRunFailed() as true.
    connect(indexer, &CorpusIndexer::signalWarning, this, &WidgetIndexer::signalWarning);
    connect(indexer, &CorpusIndexer::signalFinished, this, &WidgetIndexer::indexing_finished);
    // The last argument is how stopWorker asks this indexer to stop.
    runInThread(indexer, &CorpusIndexer::run, &CorpusIndexer::signalFinished,
                [indexer] { indexer->stop(); });
}

void WidgetIndexer::stop_indexing(bool wait_for_thread)
{
    stopWorker(wait_for_thread);
}

void WidgetIndexer::indexing_finished()
{
    finishWithFullRing();
}

} // namespace lexmera
