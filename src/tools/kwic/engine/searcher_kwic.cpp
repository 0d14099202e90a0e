// The KWIC search worker object: stores the records, runs the engine
// functions in its thread and turns their reports into signals.
#include "tools/kwic/engine/searcher_kwic.h"

#include "tools/kwic/engine/kwic_run.h"

namespace lexmera {

namespace {
// Registering KwicSearchResult lets signalResult carry it across threads through queued
// connections; doing it in a namespace-scope constant runs it once, at static initialisation.
const int kMetaTypeRegistered = qRegisterMetaType<lexmera::KwicSearchResult>();
}

// No parent, since Qt can only move a parentless object into a thread of its own.
SearcherKwic::SearcherKwic() : QObject(nullptr)
{
    Q_UNUSED(kMetaTypeRegistered);
}

void SearcherKwic::configure_start(const KwicParams &params, const ContextParams &context,
                                   const SQLParams &sql)
{
    m_params = params;
    m_context = context;
    m_sql = sql;
}

void SearcherKwic::configure_fetch_page(const KwicParams &params, int pageStart, int pageSize)
{
    m_params = params;
    m_pageStart = pageStart;
    m_pageSize = pageSize;
}

void SearcherKwic::configure_collocate_view(const QString &collocate, const QString &collocateIds,
                                            const KwicParams &params)
{
    m_collocate = collocate;
    m_collocateIds = collocateIds;
    m_params = params;
}

// Each callback emits a signal from the worker thread, so receivers on the interface thread get it
// queued.
KwicRunSinks SearcherKwic::sinks()
{
    KwicRunSinks s;
    s.status = [this](const QString &t) { emit signalStatus(t); };
    s.warning = [this](const QString &t) { emit signalWarning(t); };
    s.time = [this](const QString &l, double secs) { emit signalTime(l, secs); };
    s.progress = [this](int v) { emit signalProgress(v); };
    s.result = [this](const KwicSearchResult &r) { emit signalResult(r); };
    s.hitCount = [this](int64_t count) { emit signalHitCount(qint64(count)); };
    s.stored = [this](int64_t runId) { emit signalStored(qint64(runId)); };
    return s;
}

void SearcherKwic::run_start()
{
    // The stop flag is passed by address, so requestStop from any thread reaches the running
    // engine function.
    runKwicSearch(m_params, m_context, m_sql, sinks(), &m_stop);
    // Emitted once the engine function returns, stopped or failed runs included, so the owner
    // always learns of the end.
    emit signalFinished();
}

void SearcherKwic::run_fetch_page()
{
    runKwicFetchPage(m_params, m_pageStart, m_pageSize, sinks(), &m_stop);
    emit signalFinished();
}

void SearcherKwic::run_collocate_view()
{
    runKwicCollocateView(m_collocate, m_collocateIds, m_params, sinks(), &m_stop);
    emit signalFinished();
}

} // namespace lexmera
