// SearcherKwic: the KWIC search worker object. One object serves one run: a
// configure operation stores the run's records on the interface thread, the
// object is moved into a thread of its own and the matching entry slot runs
// the run (kwic_run.h) there, reporting through the search-worker signals and
// ending every path with signalFinished. KwicRunner (kwic_runner.h) owns the
// object and its thread.
#pragma once

#include "tools/kwic/engine/kwic_params.h"

#include <QObject>
#include <QString>

namespace lexmera {

class SearcherKwic : public QObject
{
    Q_OBJECT
public:
    static constexpr double DB_LOCK_TIMEOUT_SECONDS = 5.0;

    SearcherKwic();

    // Interface thread, before the run starts.
    void configure_start(const KwicParams &params, const ContextParams &context,
                         const SQLParams &sql);
    void configure_fetch_page(const KwicParams &params, int pageStart, int pageSize);
    void configure_collocate_view(const QString &collocate, const QString &collocateIds,
                                  const KwicParams &params);

    // Any thread: ends the run at the next step and interrupts its running
    // statement. The run then emits no result, only progress 100 and
    // signalFinished.
    void requestStop() { m_stop.requestStop(); }

public slots:
    void run_start();
    void run_fetch_page();
    void run_collocate_view();

signals:
    void signalFinished();
    void signalProgress(int value);
    void signalWarning(const QString &message);
    void signalResult(const lexmera::KwicSearchResult &result);
    void signalTime(const QString &label, double seconds);
    void signalStatus(const QString &text);
    // A search's number of hits, as soon as it is known: before
    // signalResult, which also carries it once its page has been read.
    void signalHitCount(qint64 count);
    // A search's hits (a collocate view's, run id 0) are stored under RUN_ID:
    // later pages and the data-table export can read them.
    void signalStored(qint64 runId);

private:
    KwicRunSinks sinks();

    KwicParams m_params;
    ContextParams m_context;
    SQLParams m_sql;
    int m_pageStart = 1;
    int m_pageSize = -1;
    QString m_collocate;
    QString m_collocateIds;
    KwicStopFlag m_stop;
};

} // namespace lexmera
