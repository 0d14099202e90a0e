// The shared parts of the list tabs' search workers; see worker_kit.h.
#include "search/worker_kit.h"

#include "corpus/store/connection.h"

#include <sqlite3.h>

#include <algorithm>

namespace lexmera {

namespace {

// SQL NULL, integer, real and blob arguments all fail the statement. sqlite3_value_bytes is called
// after sqlite3_value_text, so it reports the length of the UTF-8 text just fetched.
void strRevFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_error(context, "STR_REV expects a text argument.", -1);
        return;
    }
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int size = sqlite3_value_bytes(argv[0]);
    const QByteArray reversed = reverseByCodePoint(QString::fromUtf8(bytes, size)).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because reversed is destroyed when this
    // function returns.
    sqlite3_result_text(context, reversed.constData(), reversed.size(), SQLITE_TRANSIENT);
}

} // namespace

QString reverseByCodePoint(const QString &text)
{
    // toUcs4 joins each surrogate pair into one code point, so "ab😀" reverses to "😀ba" with the
    // emoji kept whole. Combining marks are separate code points and move to the other side of
    // their base letter.
    QVector<uint> points = text.toUcs4();
    std::reverse(points.begin(), points.end());
    return QString::fromUcs4(points.constData(), points.size());
}

Status registerStrRev(SqliteDb &db)
{
    // The function takes exactly one argument, has no user data and no destructor.
    // SQLITE_DETERMINISTIC lets SQLite evaluate a call with constant arguments only once.
    const int rc =
        sqlite3_create_function_v2(db.handle(), "STR_REV", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   nullptr, strRevFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return makeError(QStringLiteral("STR_REV could not be registered."), db.errorMessage());
    return Status::success();
}

namespace {
// A refusal is recognised only by this marker in the message. Its warning text travels in detail.
const char *const kRefusal = "search worker refusal";
} // namespace

bool endsWorkerRun(const Error &error)
{
    return is_database_locked_error(error) || is_database_malformed_error(error);
}

Error workerRefusal(const QString &text)
{
    return makeError(QString::fromLatin1(kRefusal), text);
}

bool isWorkerRefusal(const Error &error)
{
    return error.message == QLatin1String(kRefusal);
}

QString workerFailureText(const Error &error, const BusyWaitRun &run, const QString &tool,
                          const QString &action, const QString &otherPrefix)
{
    // An empty result means the error is neither busy nor damaged, so the generic prefix form
    // follows.
    if (const QString database = databaseFailureMessage(error, run, tool, action);
        !database.isEmpty())
        return database;
    const QString text = error.detail.isEmpty() ? error.message : error.text();
    return otherPrefix + QStringLiteral("\n\n") + text;
}

// The flag is set before the lock is taken. openConnection checks the flag under the same lock
// after storing m_db. So either this call finds the connection and interrupts it, or
// openConnection sees the flag and interrupts it itself.
void SearchWorker::requestStop()
{
    m_stop.store(true);
    std::lock_guard<std::mutex> lock(m_dbMutex);
    if (m_db && m_db->isOpen())
        m_db->interrupt();
    // m_inner is read under the same lock that InnerRun uses to set and clear it, so the inner
    // worker cannot vanish between the check and the call.
    if (m_inner)
        m_inner->requestStop();
}

SearchWorker::InnerRun::InnerRun(SearchWorker &outer, SearchWorker &inner)
    : m_outer(outer), m_inner(inner)
{
    // This is written without the lock because the inner worker runs on the outer worker's thread.
    inner.m_outer = &outer;
    std::lock_guard<std::mutex> lock(outer.m_dbMutex);
    outer.m_inner = &inner;
    // The flag is checked after m_inner is published under the lock, so a stop that arrived
    // earlier still reaches the inner worker.
    if (outer.m_stop.load())
        inner.requestStop();
}

SearchWorker::InnerRun::~InnerRun()
{
    // Once this is cleared, the inner worker's later reportFailure calls keep their failures as
    // its own.
    m_inner.m_outer = nullptr;
    std::lock_guard<std::mutex> lock(m_outer.m_dbMutex);
    m_outer.m_inner = nullptr;
}

std::optional<Error> SearchWorker::takeInnerFailure()
{
    // A moved-from optional still holds a value, so the reset below is needed for the failure to
    // be taken only once.
    std::optional<Error> failure = std::move(m_innerFailure);
    m_innerFailure.reset();
    return failure;
}

void SearchWorker::close_connection()
{
    std::lock_guard<std::mutex> lock(m_dbMutex);
    if (m_db)
        m_db->close();
    m_db.reset();
}

void SearchWorker::beginRun()
{
    m_waits.emplace(); // no wait before this run counts for it
    m_failure.reset();
    m_innerFailure.reset();
    m_timer.start();
    emit signalProgress(-1);
}

Status SearchWorker::openConnection(const QString &path, bool caseSensitive, bool regexp,
                                    bool strRev)
{
    Result<SqliteDb> opened = connect_with_busy_timeout(path, DEFAULT_DB_LOCK_TIMEOUT_SECONDS);
    if (!opened)
        return opened.error();
    {
        std::lock_guard<std::mutex> lock(m_dbMutex);
        // The connection is stored under the lock so that a concurrent requestStop either sees it
        // or has already set the flag that is checked next.
        m_db.emplace(std::move(*opened));
        // A stop that came before the connection opened ends its first
        // statement.
        if (m_stop.load())
            m_db->interrupt();
    }
    Status s;
    if (regexp) {
        RegexpOptions options;
        options.caseSensitive = caseSensitive;
        options.warningSink = [this](const QString &w) { emit signalWarning(w); };
        s = setupSearchConnection(*m_db, options);
    } else {
        s = setCaseSensitiveLike(*m_db, caseSensitive);
    }
    // STR_REV is registered only when the previous step succeeded, and the first error is
    // returned. On failure the connection stays open until endRun closes it.
    if (s && strRev)
        s = registerStrRev(*m_db);
    return s;
}

void SearchWorker::reportFailure(const Error &error, const QString &tool, const QString &action,
                                 const QString &otherPrefix)
{
    if (stopRequested())
        return;
    // The failure is handed to the outer worker only while the outer run is active (its m_waits is
    // set between beginRun and endRun), and only for a busy or damaged database. Other errors stay
    // this worker's own failure.
    if (m_outer && m_outer->m_waits && endsWorkerRun(error)) {
        m_outer->m_innerFailure = error;
        return;
    }
    // A later call replaces any earlier failure, so endRun warns only the last one.
    m_failure = Failure{error, tool, action, otherPrefix};
}

void SearchWorker::endRun(const QString &label)
{
    close_connection();
    if (m_failure && !stopRequested()) {
        // This covers endRun without a preceding beginRun; an empty BusyWaitRun stands in for it.
        if (!m_waits)
            m_waits.emplace(); // a run that did not begin: no waits, no corpora
        emit signalWarning(workerFailureText(m_failure->error, *m_waits, m_failure->tool,
                                             m_failure->action, m_failure->otherPrefix));
    }
    m_failure.reset();
    m_waits.reset();
    emit signalProgress(100);
    if (!label.isEmpty())
        emit signalTime(label, secondsSinceBegin());
    // This is emitted last, because the runner connects it directly to QThread::quit.
    emit signalFinished();
}

SearchWorkerRunner::SearchWorkerRunner(QObject *parent) : QObject(parent) {}

SearchWorkerRunner::~SearchWorkerRunner()
{
    // The destructor waits without a limit, then deletes the worker before its thread.
    stopAndWait(-1);
    m_worker.reset();
    m_thread.reset();
}

bool SearchWorkerRunner::start(std::unique_ptr<SearchWorker> worker)
{
    // When a run is refused, the worker passed by value is destroyed on return.
    if (isRunning())
        return false;
    // isRunning can already be false while the thread is still finishing. The wait makes sure the
    // old thread is fully done before its worker is deleted.
    if (m_thread)
        m_thread->wait();
    // The previous thread has ended: its worker can go from here.
    m_worker.reset();
    m_thread = std::make_unique<QThread>();
    m_worker = std::move(worker);
    SearchWorker *w = m_worker.get();
    QThread *t = m_thread.get();
    w->moveToThread(t);
    // The direct connection calls quit on the worker's thread as signalFinished is emitted; quit
    // may be called from any thread.
    connect(w, &SearchWorker::signalFinished, t, &QThread::quit, Qt::DirectConnection);
    // started is emitted in the new thread, so with a direct connection run() executes there.
    connect(t, &QThread::started, w, &SearchWorker::run, Qt::DirectConnection);
    // The run number keeps a late finished notice from clearing the flag of a newer run. For
    // example, run 1's thread ends and its queued notice is still pending. start() then makes
    // m_run 2. When the notice arrives it sees 1 ≠ 2 and leaves m_endPending true.
    const quint64 run = ++m_run;
    m_endPending = true;
    connect(
        t, &QThread::finished, this,
        [this, run] {
            if (run == m_run)
                m_endPending = false;
            emit runFinished();
        },
        Qt::QueuedConnection);
    t->start();
    return true;
}

bool SearchWorkerRunner::stopAndWait(int ms)
{
    if (!m_thread)
        return true;
    if (m_worker)
        m_worker->requestStop();
    m_thread->quit();
    // This returns true when no thread was ever started or the thread ended within the limit.
    return ms < 0 ? m_thread->wait() : m_thread->wait(ms);
}

} // namespace lexmera
