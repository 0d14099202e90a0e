// The worker that builds a corpus's required indexes in a thread of its own
// (build_corpus_indexes of corpus_index_state.h) and can be stopped between
// two index statements; a stop also interrupts the statement that is running.
// The builder page, the library's index command and the download follow-up
// run it; what to show is theirs.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <mutex>

namespace lexmera {

class SqliteDb;

// One indexer serves one run. Make it without parent on the interface thread,
// move it to a new QThread, connect the thread's started() to run() and
// signalFinished to the thread's quit, and delete both once the thread ends.
//
// Signals of a run, in order: signalProgress(0) and signalStatus("Starting
// corpus indexing..."); per statement signalStatus("Building index i/n...")
// and signalProgress; then one of
//  - stopped: signalStatus("Corpus indexing cancelled.") and signalResult;
//  - complete: signalStatus("Corpus indexing finished.") and signalResult;
//  - incomplete or nothing to build: signalWarning("Corpus indexes could not
//    be fully created.\n\n{why}") and signalResult;
//  - a database error: signalWarning("Corpus indexing failed.\n\n{error}"),
//    no result; a busy corpus (SQLite's "database is locked") is told in
//    words, with what to do;
// and signalFinished last on every path. After a stop or an error the flag is
// synchronised with the indexes that exist.
class CorpusIndexer : public QObject
{
    Q_OBJECT
public:
    explicit CorpusIndexer(QString corpus_path, QObject *parent = nullptr);

    const QString &corpus_path() const { return m_corpus_path; }

    // Asks the run to end before its next statement and interrupts the one
    // that is running. Call it directly (not queued) from any thread; a stop
    // before run() starts still counts. Nothing resets it.
    void stop();
    bool stopRequested() const { return m_stop.load(); }

public slots:
    // The whole run, on the thread the indexer lives in.
    void run();

signals:
    void signalFinished();
    void signalProgress(int progress);
    void signalResult(const QString &corpus_path);
    void signalWarning(const QString &message);
    void signalStatus(const QString &status);

private:
    void setConnection(SqliteDb *db);

    const QString m_corpus_path;
    std::atomic<bool> m_stop{false};
    std::mutex m_dbMutex; // guards m_db against closing while stop() interrupts
    SqliteDb *m_db = nullptr;
};

} // namespace lexmera
