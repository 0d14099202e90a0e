// The kit of the list tabs' search workers (Word, Collocate, Cluster, N-Gram,
// Keyword, Plot, File View): the base object with the search-worker signals,
// the corpus connection every run opens (busy timeout, REGEXP with the Case
// option, case_sensitive_like, STR_REV), the stop that interrupts the running
// statement, the busy and damaged-database warnings, and the ending that every
// path of a run shares (connection closed, progress 100, the time,
// signalFinished). Also SearchWorkerRunner, the owner of one worker and its
// thread for a tab. The workers' own tables and statements stay with them.
#pragma once

#include "base/result.h"
#include "corpus/store/connection.h"
#include "corpus/store/sqlite_db.h"
#include "search/regexp_function.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace lexmera {

// The SQL function STR_REV(text): the text with its code points in reverse
// order (a character beyond U+FFFF stays whole). A NULL or numeric argument
// fails the statement with "STR_REV expects a text argument.". Deterministic.
// The thread that owns DB.
Status registerStrRev(SqliteDb &db);
// The same reversal for the engine's own use.
QString reverseByCodePoint(const QString &text);

// The warning for an error that ends RUN: the busy or damaged-database
// message of TOOL and ACTION (databaseFailureMessage, with all RUN waited or
// the damaged file named), or OTHERPREFIX, a blank line and the error's text.
QString workerFailureText(const Error &error, const BusyWaitRun &run, const QString &tool,
                          const QString &action, const QString &otherPrefix);

// Whether ERROR is a busy or damaged database: it ends a run as the run's
// failure, told with the busy or damaged-database message, never as the
// warning of one step, whose words may blame the query or go on without it.
bool endsWorkerRun(const Error &error);

// A run refused before it touched the corpus (a value outside the worker's
// closed tables, a corpus of the wrong kind): TEXT is its warning, shown as
// it is, not as a database error.
Error workerRefusal(const QString &text);
bool isWorkerRefusal(const Error &error);

// Base of the search workers: a QObject without parent, made for one run with
// its records, moved into a thread of its own (or run directly by an outer
// worker on that worker's thread, inside an InnerRun) and started through
// run().
//
// A run's waits for locks are one BusyWaitRun from beginRun to endRun, which
// a worker run inside it shares: once one of its waits has waited out the
// busy timeout, no later lock is waited for. The warning of a failure is sent
// by endRun once the connection is closed, so that a busy message states
// every wait of the run, those of its inner workers and of its last
// statements included. A busy or damaged database met by an inner worker is
// the outer run's failure, told once, in the outer tool's words.
class SearchWorker : public QObject
{
    Q_OBJECT
public:
    SearchWorker() = default;

    // Any thread: the run ends at its next step, its running statement is
    // interrupted, and it reports no result and no warning for the stop. A
    // worker that runs another inside its run passes the stop on.
    virtual void requestStop();
    bool stopRequested() const { return m_stop.load(); }

    // Closes the connection if open, ignoring errors. The run's thread.
    void close_connection();

public slots:
    // The thread's entry: the worker's whole run (execute()).
    void run() { execute(); }

signals:
    void signalFinished();
    void signalProgress(int value);
    void signalWarning(const QString &message);
    void signalTime(const QString &label, double seconds);
    void signalStatus(const QString &text);

protected:
    virtual void execute() = 0;

    // Starts the run's clock and its waits for locks (BusyWaitRun) and emits
    // progress -1.
    void beginRun();
    // Opens PATH with the 5-second busy timeout, registers REGEXP (CASE as
    // its option, invalid-pattern warnings to signalWarning) and sets
    // case_sensitive_like from CASE; with STRREV also registers STR_REV. The
    // stop flag interrupts statements of this connection from now on.
    Status openConnection(const QString &path, bool caseSensitive, bool regexp = true,
                          bool strRev = true);
    // The open connection (openConnection succeeded).
    SqliteDb &db() { return *m_db; }
    bool hasConnection() const { return m_db && m_db->isOpen(); }
    // Takes ERROR as the end of the run, unless the run was stopped: endRun
    // warns workerFailureText with all the run's waits for locks. A worker
    // run inside another's run (InnerRun, between the outer's beginRun and
    // endRun) hands a busy or damaged database to the outer one instead
    // (takeInnerFailure), which reports it as its own.
    void reportFailure(const Error &error, const QString &tool, const QString &action,
                       const QString &otherPrefix);
    // What every path ends with: close_connection, the warning of the run's
    // failure (reportFailure), the end of its waits, progress 100, LABEL
    // with the seconds since beginRun (no time for an empty LABEL),
    // signalFinished.
    void endRun(const QString &label);
    // The busy or damaged database that ended a worker run inside this one
    // (InnerRun), taken once; the outer run then ends with it as its own
    // failure. Nothing when the inner run ended otherwise.
    std::optional<Error> takeInnerFailure();
    // The end of a run built as BUILT: the record through EMITRESULT, or the
    // refusal's text, or the failure (reportFailure with TOOL, ACTION and
    // OTHERPREFIX); then endRun(LABEL). Returns the record, if any.
    template <class Record, class EmitResult>
    std::optional<Record> finishRun(Result<Record> built, EmitResult emitResult,
                                    const QString &tool, const QString &action,
                                    const QString &otherPrefix, const QString &label)
    {
        std::optional<Record> record;
        if (built) {
            record = std::move(*built);
            emitResult(*record);
        } else if (isWorkerRefusal(built.error())) {
            if (!built.error().detail.isEmpty())
                emit signalWarning(built.error().detail);
        } else {
            reportFailure(built.error(), tool, action, otherPrefix);
        }
        endRun(label);
        return record;
    }
    double secondsSinceBegin() const
    {
        return m_timer.isValid() ? m_timer.nsecsElapsed() / 1e9 : 0;
    }

    // Held while INNER runs inside this worker's run, on its thread: a stop
    // of this worker reaches INNER too, also one that came before, and a busy
    // or damaged database that ends INNER's run is this run's failure
    // (takeInnerFailure).
    class InnerRun
    {
    public:
        InnerRun(SearchWorker &outer, SearchWorker &inner);
        ~InnerRun();
        InnerRun(const InnerRun &) = delete;
        InnerRun &operator=(const InnerRun &) = delete;

    private:
        SearchWorker &m_outer;
        SearchWorker &m_inner;
    };

private:
    // The failure that ends the run, warned by endRun.
    struct Failure
    {
        Error error;
        QString tool;
        QString action;
        QString otherPrefix;
    };

    std::optional<SqliteDb> m_db;
    std::atomic<bool> m_stop{false};
    std::mutex m_dbMutex; // guards m_db and m_inner against a stop from another thread
    SearchWorker *m_inner = nullptr;
    SearchWorker *m_outer = nullptr; // the worker this one runs inside, on its thread
    std::optional<Error> m_innerFailure;
    std::optional<Failure> m_failure;
    std::optional<BusyWaitRun> m_waits; // from beginRun to endRun
    QElapsedTimer m_timer;
};

// Owns the current worker of a tab and its thread. start() moves a new
// worker into a new thread, runs it there and reports runFinished when the
// thread has ended; the previous run must have ended. The destructor asks
// the run to stop, quits the thread and waits for it: a running thread is
// never destroyed. Interface thread only.
class SearchWorkerRunner : public QObject
{
    Q_OBJECT
public:
    explicit SearchWorkerRunner(QObject *parent = nullptr);
    ~SearchWorkerRunner() override;

    bool isRunning() const { return m_thread && m_thread->isRunning(); }
    // From start() until runFinished of that run has been emitted: a run
    // whose thread has ended still counts until its end is handled here.
    bool endPending() const { return m_endPending; }
    // Takes WORKER (signals already connected) and starts it; false (WORKER
    // deleted) while a run is in progress.
    bool start(std::unique_ptr<SearchWorker> worker);
    // Asks the run to stop, quits and waits (MS < 0: no limit); true when no
    // thread runs afterwards.
    bool stopAndWait(int ms = -1);

    SearchWorker *worker() const { return m_worker.get(); }
    QThread *thread() const { return m_thread.get(); }

signals:
    void runFinished();

private:
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<SearchWorker> m_worker;
    bool m_endPending = false;
    quint64 m_run = 0; // number of the latest run
};

} // namespace lexmera
