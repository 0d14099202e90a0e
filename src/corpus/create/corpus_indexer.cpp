// The stoppable index worker; see corpus_indexer.h. The build itself and the
// flag rules live in corpus_index_state.cpp.
#include "corpus/create/corpus_indexer.h"

#include "corpus/store/sqlite_db.h"
#include "corpus/tables/corpus_index_state.h"

namespace lexmera {

CorpusIndexer::CorpusIndexer(QString corpus_path, QObject *parent)
    : QObject(parent), m_corpus_path(std::move(corpus_path))
{
}

void CorpusIndexer::stop()
{
    m_stop.store(true);
    std::lock_guard<std::mutex> lock(m_dbMutex);
    if (m_db)
        m_db->interrupt();
}

void CorpusIndexer::setConnection(SqliteDb *db)
{
    std::lock_guard<std::mutex> lock(m_dbMutex);
    m_db = db;
}

void CorpusIndexer::run()
{
    emit signalProgress(0);
    emit signalStatus(QStringLiteral("Starting corpus indexing..."));

    IndexBuildCallbacks callbacks;
    callbacks.progress_callback = [this](int progress) { emit signalProgress(progress); };
    callbacks.status_callback = [this](const QString &status) { emit signalStatus(status); };
    callbacks.stop_requested = [this] { return m_stop.load(); };
    callbacks.connection_changed = [this](SqliteDb *db) { setConnection(db); };

    const Result<bool> built = build_corpus_indexes(m_corpus_path, callbacks);
    if (built) {
        if (m_stop.load()) {
            sync_indexed_flag(m_corpus_path);
            emit signalStatus(QStringLiteral("Corpus indexing cancelled."));
        } else if (*built) {
            emit signalStatus(QStringLiteral("Corpus indexing finished."));
        } else {
            emit signalWarning(QStringLiteral("Corpus indexes could not be fully created."));
        }
        emit signalResult(m_corpus_path);
    } else {
        sync_indexed_flag(m_corpus_path);
        emit signalWarning(QStringLiteral("Corpus indexing failed.\n\n") + built.error().text());
    }
    emit signalFinished();
}

} // namespace lexmera
