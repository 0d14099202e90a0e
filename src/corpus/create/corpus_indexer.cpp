// The stoppable index worker; see corpus_indexer.h. The build itself and the
// flag rules live in corpus_index_state.cpp.
#include "corpus/create/corpus_indexer.h"

#include "corpus/store/connection.h"
#include "corpus/store/sqlite_db.h"
#include "corpus/tables/corpus_index_state.h"

#include <QFileInfo>

namespace lexmera {

namespace {

// Why a run that ended without error did not build every index of the
// corpus at PATH, in words.
QString shortfallReason(const QString &path)
{
    // The checks run in order: whether the file is gone, then whether the corpus has a format with
    // required indexes; otherwise the text blames a change made during the run.
    if (!QFileInfo(path).isFile())
        return QStringLiteral("The corpus file is no longer there: %1").arg(path);
    const std::optional<QString> format = get_corpus_format(path);
    if (!format || get_required_index_names(*format, path).isEmpty())
        return QStringLiteral("This corpus has nothing to index: it is not a corpus built from "
                              "texts or word lists whose indexes Lexmera knows.");
    return QStringLiteral("Some of the indexes it needs were still missing when the run ended; "
                          "another program may have changed the corpus meanwhile. Click the "
                          "corpus's Index button to try again.");
}

// The cause of a run that failed with ERROR, in words.
QString failureReason(const Error &error)
{
    // A lock error gets its own explanation; any other error is shown with its own text.
    if (!is_database_locked_error(error))
        return error.text();
    return QStringLiteral("The corpus was busy: another program, or a search of Lexmera, was "
                          "writing to it, and the indexing could not wait any longer. The "
                          "indexes built so far are kept. Once that write has finished, click "
                          "the corpus's Index button to build the rest.");
}

} // namespace

CorpusIndexer::CorpusIndexer(QString corpus_path, QObject *parent)
    : QObject(parent), m_corpus_path(std::move(corpus_path))
{
}

// The flag is set before the lock is taken, so the build's stop check sees it even while the lock
// is held. The interrupt happens under the lock, so the connection cannot be swapped or cleared
// during the call. Between connections m_db is null and only the flag acts.
void CorpusIndexer::stop()
{
    m_stop.store(true);
    std::lock_guard<std::mutex> lock(m_dbMutex);
    if (m_db)
        m_db->interrupt();
}

// Called through connection_changed as the build opens and drops connections; a null here means
// there is nothing to interrupt.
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
        // A stop is checked before the result, so a stopped run reports a cancellation even when
        // the build returned normally. The indexed flag is synced only after a stop or a failure.
        if (m_stop.load()) {
            sync_indexed_flag(m_corpus_path);
            emit signalStatus(QStringLiteral("Corpus indexing cancelled."));
        } else if (*built) {
            emit signalStatus(QStringLiteral("Corpus indexing finished."));
        } else {
            emit signalWarning(QStringLiteral("Corpus indexes could not be fully created.\n\n") +
                               shortfallReason(m_corpus_path));
        }
        // The result is emitted whenever the build ended without error, cancelled or incomplete
        // runs included.
        emit signalResult(m_corpus_path);
    } else {
        sync_indexed_flag(m_corpus_path);
        emit signalWarning(QStringLiteral("Corpus indexing failed.\n\n") +
                           failureReason(built.error()));
    }
    // Emitted last on every path, after any status, warning or result.
    emit signalFinished();
}

} // namespace lexmera
