// Worker connections to corpus databases and the busy and damaged-database
// messages; see connection.h.
#include "corpus/store/connection.h"

#include "corpus/store/corpus_damage.h"
#include "corpus/store/held_corpus_read.h"

#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

namespace lexmera {

namespace {
using Clock = std::chrono::steady_clock;
} // namespace

// The waits of one run, shared by the threads that take part in it. Waits
// of several threads at once count once: the run's figure is the time in
// which at least one of them waited, as the user waited it.
struct BusyWaitRunState
{
    std::mutex mutex;
    int64_t waitedNs = 0;                     // guarded by mutex
    CoveredTime<Clock::time_point> counted; // guarded by mutex
    std::atomic<bool> gaveUp{false};
    QStringList corpora; // guarded by mutex
    QString busyCorpus;  // the first whose lock was not had; guarded by mutex

    void addCorpus(const QString &path)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!corpora.contains(path))
            corpora << path;
    }

    // Adds the part of [FROM, TO] that no counted wait covers.
    void add(Clock::time_point from, Clock::time_point to)
    {
        std::lock_guard<std::mutex> lock(mutex);
        waitedNs += std::chrono::duration_cast<std::chrono::nanoseconds>(counted.add(from, to))
                        .count();
    }

    double seconds()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return waitedNs / 1e9;
    }

    void giveUp(const QString &corpus)
    {
        gaveUp.store(true);
        std::lock_guard<std::mutex> lock(mutex);
        if (busyCorpus.isEmpty())
            busyCorpus = corpus;
    }
};

namespace {

// The busy wait of one connection: its timeout and the start of its current
// wait. It is the user data of the connection's SQL function
// lexmera_busy_timeout, so SQLite destroys it with the connection.
struct BusyWait
{
    int timeoutMs = 0;
    QString corpus; // the connection's database file
    Clock::time_point started;
    // How much of the current wait has been added to the thread's total.
    Clock::duration counted{};
};

std::atomic<quint64> g_waitsBegun{0};

// The run this thread's waits belong to (BusyWaitRun), if any.
thread_local std::shared_ptr<BusyWaitRunState> t_run;

// Adds what WAIT has lasted until NOW and is not counted yet to the run of
// the thread (the handler runs on the thread that steps the waiting
// statement).
void countWait(BusyWait &wait, Clock::time_point now)
{
    const Clock::duration lasted = now - wait.started;
    if (lasted > wait.counted) {
        if (t_run)
            t_run->add(wait.started + wait.counted, now);
        wait.counted = lasted;
    }
}

void forgetWait(void *data)
{
    std::unique_ptr<BusyWait> wait(static_cast<BusyWait *>(data));
}

// lexmera_busy_timeout(): the connection's busy timeout in milliseconds.
void busyTimeoutFunction(sqlite3_context *context, int, sqlite3_value **)
{
    sqlite3_result_int(context,
                       static_cast<const BusyWait *>(sqlite3_user_data(context))->timeoutMs);
}

// Waits up to the timeout, as SQLite's own busy timeout does, but in the
// short steps at random of busy_wait_steps.h, so that a wait beside a writer
// that commits in a loop gets in within a few of its free moments, and on the
// clock, so that the time every wait took is known: each step adds to the
// thread's total as it ends, and a wait that gives up adds the rest. Inside a
// BusyWaitRun whose wait has given up (on any of its threads), a lock is not
// waited for again. COUNT is the number of earlier calls for the same lock.
int busyHandler(void *data, int count)
{
    auto *wait = static_cast<BusyWait *>(data);
    if (t_run && t_run->gaveUp.load()) {
        t_run->giveUp(wait->corpus);
        return 0;
    }
    const Clock::time_point now = Clock::now();
    if (count == 0) {
        wait->started = now;
        wait->counted = Clock::duration::zero();
        g_waitsBegun.fetch_add(1);
        // A read of this thread held open on the file would keep out the
        // writer of this program that the wait is for.
        endHeldCorpusReadsOf(wait->corpus);
    }
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - wait->started);
    const int64_t left = wait->timeoutMs - waited.count();
    if (left <= 0) {
        countWait(*wait, now);
        if (t_run)
            t_run->giveUp(wait->corpus);
        return 0;
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::microseconds>(busyWaitStep(count), std::chrono::milliseconds(left)));
    countWait(*wait, Clock::now());
    return 1;
}

Status installBusyWait(SqliteDb &db, int timeoutMs, const QString &corpus)
{
    auto wait = std::make_unique<BusyWait>();
    wait->timeoutMs = timeoutMs;
    wait->corpus = corpus;
    if (wait->corpus.isEmpty())
        wait->corpus = QFile::decodeName(sqlite3_db_filename(db.handle(), "main"));
    BusyWait *raw = wait.get();
    // From here the function owns the wait: SQLite destroys it (forgetWait)
    // with the connection, and at once when the registration fails.
    const int rc = sqlite3_create_function_v2(db.handle(), "lexmera_busy_timeout", 0,
                                              SQLITE_UTF8 | SQLITE_DIRECTONLY, wait.release(),
                                              busyTimeoutFunction, nullptr, nullptr, forgetWait);
    if (rc != SQLITE_OK)
        return makeError(QStringLiteral("The busy wait could not be set up."), db.errorMessage());
    if (timeoutMs > 0)
        sqlite3_busy_handler(db.handle(), busyHandler, raw);
    return Status::success();
}

} // namespace

Result<SqliteDb> connect_with_busy_timeout(const QString &database_path, double timeout_seconds,
                                           SqliteDb::Mode mode)
{
    if (t_run)
        t_run->addCorpus(database_path);
    auto db = SqliteDb::open(database_path, mode);
    if (!db)
        return db.error();
    if (Status s = setBusyWait(*db, timeout_seconds, database_path); !s)
        return s.error();
    return db;
}

Result<SqliteDb> connect_without_waiting(const QString &database_path, SqliteDb::Mode mode)
{
    // A timeout of 0 installs no busy handler: SQLite answers a lock at once.
    return connect_with_busy_timeout(database_path, 0.0, mode);
}

Status setBusyWait(SqliteDb &db, double timeout_seconds, const QString &database_path)
{
    const double ms = std::trunc(timeout_seconds * 1000.0);
    const long long millis = ms > 0 ? static_cast<long long>(std::min(ms, 2147483647.0)) : 0;
    Status s = db.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(millis));
    if (s)
        s = installBusyWait(db, int(millis), database_path);
    return s;
}

BusyWaitRun::BusyWaitRun() : BusyWaitRun(Share()) {}

BusyWaitRun::BusyWaitRun(const Share &run) : m_outer(t_run)
{
    if (run.m_run)
        m_run = run.m_run;
    else if (t_run)
        m_run = t_run; // part of the thread's run
    else
        m_run = std::make_shared<BusyWaitRunState>();
    t_run = m_run;
}

BusyWaitRun::~BusyWaitRun()
{
    t_run = m_outer;
}

BusyWaitRun::Share BusyWaitRun::current()
{
    return Share(t_run);
}

bool BusyWaitRun::gaveUp() const
{
    return m_run->gaveUp.load();
}

double BusyWaitRun::waitedSeconds() const
{
    return m_run->seconds();
}

QStringList BusyWaitRun::corpusPaths() const
{
    std::lock_guard<std::mutex> lock(m_run->mutex);
    return m_run->corpora;
}

QString BusyWaitRun::busyCorpusPath() const
{
    std::lock_guard<std::mutex> lock(m_run->mutex);
    return m_run->busyCorpus;
}

quint64 busyWaitsBegun()
{
    return g_waitsBegun.load();
}

Status transactionBegun(const Transaction &transaction, SqliteDb &db)
{
    if (transaction.begun())
        return Status::success();
    return makeError(db.errorMessage(), db.errorMessage());
}

Result<int64_t> freeDroppedPages(SqliteDb &db)
{
    // 2 is INCREMENTAL; a file without auto-vacuum (0) cannot give pages back
    // without a VACUUM of the whole file, and FULL (1) gives them at commit.
    auto mode = db.scalar(QStringLiteral("PRAGMA auto_vacuum"));
    if (!mode)
        return mode.error();
    if (mode->toInt() != 2)
        return int64_t(0);
    auto freePages = db.scalar(QStringLiteral("PRAGMA freelist_count"));
    if (!freePages)
        return freePages.error();
    if (freePages->toLongLong() <= 0)
        return int64_t(0);
    auto before = db.scalar(QStringLiteral("PRAGMA page_count"));
    if (!before)
        return before.error();
    // The free pages go back at the commit of the switch to FULL, in one pass
    // from the end of the file that moves the pages in use there into free
    // ones. PRAGMA incremental_vacuum gives the same file, but takes each free
    // page at the end out of the free list by a search of that list, which
    // with a dropped result of some 100,000 pages took a minute instead of
    // under a second. The file then goes back to incremental mode, which
    // leaves the moment of giving pages back to the workers.
    Status s = db.exec(QStringLiteral("PRAGMA auto_vacuum = FULL"));
    const Status back = db.exec(QStringLiteral("PRAGMA auto_vacuum = INCREMENTAL"));
    if (s && !back)
        s = back;
    if (!s)
        return s.error();
    auto after = db.scalar(QStringLiteral("PRAGMA page_count"));
    if (!after)
        return after.error();
    return std::max<int64_t>(0, before->toLongLong() - after->toLongLong());
}

bool is_database_locked_error(const QString &error_text)
{
    return error_text.toLower().contains(QLatin1String("database is locked"));
}

bool is_database_locked_error(const Error &error)
{
    return is_database_locked_error(error.text());
}

bool is_database_malformed_error(const QString &error_text)
{
    const QString lower = error_text.toLower();
    return lower.contains(QLatin1String("database disk image is malformed")) ||
           lower.contains(QLatin1String("malformed database schema")) ||
           isCorpusDamageMessage(error_text);
}

bool is_database_malformed_error(const Error &error)
{
    return is_database_malformed_error(error.text());
}

QString database_locked_advice(double waited_seconds)
{
    return QStringLiteral("Another tool is currently writing to this corpus. SQLite waited for "
                          "up to %1 seconds before giving up. Please wait and try again.")
        .arg(QString::number(waited_seconds, 'f', 1));
}

QString corpusPickFailureReason(const QString &reason, const BusyWaitRun &run)
{
    if (!is_database_locked_error(reason))
        return reason;
    return QStringLiteral("The corpus database is busy. ") +
           database_locked_advice(run.waitedSeconds());
}

QString format_database_locked_message(const QString &tool_name, const QString &action,
                                       double timeout_seconds)
{
    return QStringLiteral("%1 could not %2 because the corpus database is busy.\n\n%3")
        .arg(tool_name, action, database_locked_advice(timeout_seconds));
}

QString format_database_malformed_message(const QString &tool_name, const QString &action)
{
    return QStringLiteral(
               "%1 could not %2 because the corpus database appears to be corrupted or invalid."
               "\n\nSQLite reported that the database disk image is malformed. Please rebuild, "
               "reimport, or re-download the corpus and try again.")
        .arg(tool_name, action);
}

QString databaseFailureMessage(const Error &error, const BusyWaitRun &run, const QString &tool_name,
                               const QString &action)
{
    if (is_database_locked_error(error)) {
        const QString message =
            format_database_locked_message(tool_name, action, run.waitedSeconds());
        // A statement that met the lock without waiting (no busy wait on its
        // connection) names no corpus; a run of one corpus still knows it.
        QString busy = run.busyCorpusPath();
        if (const QStringList corpora = run.corpusPaths(); busy.isEmpty() && corpora.size() == 1)
            busy = corpora.constFirst();
        return busy.isEmpty()
                   ? message
                   : message + QStringLiteral("\n\nThe busy corpus database is \"%1\".").arg(busy);
    }
    if (!is_database_malformed_error(error))
        return QString();
    // The run's own corpora come first: ERROR may be SQLite's text, which
    // names no file, or a refused open's sentence wrapped in other words.
    QString damage;
    const QStringList corpora = run.corpusPaths();
    for (int i = 0; damage.isEmpty() && i < corpora.size(); ++i)
        damage = recordedCorpusDamage(corpora.at(i));
    if (damage.isEmpty() && isCorpusDamageMessage(error.message))
        damage = error.message;
    if (damage.isEmpty())
        damage = damagedCorpusMessage(corpora.value(0));
    return format_database_malformed_message(tool_name, action) + QStringLiteral("\n\n") + damage;
}

} // namespace lexmera
