// How a worker opens a corpus database (module sqlite_locking): with a busy
// timeout, so that it waits for another connection's lock instead of failing
// at once, and how it recognises a busy or damaged database among the errors
// of its run and words the two messages it then reports, with the time it
// really waited or the damaged file named. The search workers of the Word,
// Collocate, N-Gram and Keyword tools use it. Also the one step every worker
// takes after it has dropped or replaced result tables: giving their pages
// back to the file system. Creating tables and registering SQL functions is
// left to each worker.
//
// A run that writes starts its write transaction as BEGIN IMMEDIATE
// (Transaction(db, true), checked with transactionBegun): it then takes the
// write lock at its start and waits for another writer within the busy
// timeout. A deferred transaction that has read first cannot wait: SQLite
// answers its first write with "database is locked" at once while another
// connection writes.
#pragma once

#include "base/result.h"
#include "corpus/store/busy_wait_steps.h"
#include "corpus/store/sqlite_db.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace lexmera {

// Opens the existing corpus database at DATABASE_PATH on the calling thread
// and sets its busy timeout ("PRAGMA busy_timeout", timeout_seconds * 1000
// cut to whole milliseconds). The connection then waits through a busy
// handler of its own, which keeps that timeout and measures each wait
// (counted to the run of BusyWaitRun); so "PRAGMA busy_timeout" reads 0 on
// it, and its SQL function lexmera_busy_timeout() gives the timeout in
// milliseconds. A missing file is an error (no empty database is created); other open
// failures carry SQLite's text in the detail. The caller owns the connection
// and uses it on this thread only. Rows of its statements can be read by
// position and by column name (Statement::value). The busy handler tries
// again in the short steps at random of busy_wait_steps.h and, as a wait
// begins, ends the reads of the waiting thread held open on the same file
// (held_corpus_read.h).
Result<SqliteDb> connect_with_busy_timeout(const QString &database_path,
                                           double timeout_seconds = DEFAULT_DB_LOCK_TIMEOUT_SECONDS,
                                           SqliteDb::Mode mode = SqliteDb::Mode::ReadWrite);

// Opens the existing corpus database at DATABASE_PATH as
// connect_with_busy_timeout does, for a reader that must never wait for
// another connection (the library listing on the interface thread): it has
// no busy wait, so a statement that meets another connection's lock fails
// at once with SQLite's busy error ("database is locked"); lexmera_busy_timeout()
// gives 0 on it. Its open does not wait for a replacement of the file either
// when the caller holds the file already (CorpusUseHold::tryTake).
Result<SqliteDb> connect_without_waiting(const QString &database_path,
                                         SqliteDb::Mode mode = SqliteDb::Mode::ReadWrite);

// Gives DB, a connection opened otherwise (a reader of the run's own
// making), the busy wait of connect_with_busy_timeout: the timeout, and each
// wait measured and counted to the run of the thread that steps its
// statements. Fails with SQLite's text. DB's thread.
Status setBusyWait(SqliteDb &db, double timeout_seconds = DEFAULT_DB_LOCK_TIMEOUT_SECONDS,
                   const QString &database_path = QString());

// Gives the pages that dropped tables left free back to the file system, so
// that a corpus file does not keep the size of every result it once held.
// Only a file made with incremental auto-vacuum (new corpora, corpora
// converted by the upgrade) can do so; on any other file this does nothing
// and gives 0, and the free pages stay for later writes of the file to reuse.
// Call on the worker's own connection outside a transaction, after the one
// that dropped the tables has been committed. Gives the number of pages
// freed. Fails with SQLite's text, for example when another connection keeps
// reading past the busy timeout; the file is then as it was, with its free
// pages still free, and a caller may ignore the failure. Blocking: call on a
// worker thread; the connection's interrupt stops it (nothing is lost).
Result<int64_t> freeDroppedPages(SqliteDb &db);

struct BusyWaitRunState;

// The waits for locks of one run, for the life of this object (a local of
// the run's function, or a member of its worker from its start to its end),
// and the corpus databases it opened (connect_with_busy_timeout), which its
// damaged-database message names. Scopes may nest on one thread and then
// belong to the outermost one's run: a worker that runs another inside its
// run shares its waits and its corpora with it. A helper thread of the run
// joins it with a scope made from the run's Share.
//
// The rule of every run: once a wait of the run has waited out its busy
// timeout and given up, every later lock the run meets, on any of its
// connections and threads, fails at once as busy instead of being waited for
// again, so that the user waits one timeout, not one per statement. A wait
// that got its lock leaves the run as it was. Outside a run every wait has
// its whole timeout. Made and destroyed on the same thread.
class BusyWaitRun
{
public:
    // The run of one thread, to hand to its helper threads; empty outside a
    // run. Any thread may hold a copy.
    class Share
    {
    public:
        Share() = default;

    private:
        friend class BusyWaitRun;
        explicit Share(std::shared_ptr<BusyWaitRunState> run) : m_run(std::move(run)) {}
        std::shared_ptr<BusyWaitRunState> m_run;
    };

    BusyWaitRun();
    // On a helper thread: its waits count as RUN's and follow RUN's rule
    // (an empty RUN: a run of its own, as BusyWaitRun()).
    explicit BusyWaitRun(const Share &run);
    ~BusyWaitRun();
    BusyWaitRun(const BusyWaitRun &) = delete;
    BusyWaitRun &operator=(const BusyWaitRun &) = delete;

    // The run of the calling thread.
    static Share current();

    // Whether a wait of the run has given up.
    bool gaveUp() const;
    // All the waits of the run so far, of every connection and thread of it,
    // in seconds, waits of several threads at once counted once: what its
    // busy message states. Read it after the run's last statement and close,
    // so that it counts their waits too.
    double waitedSeconds() const;
    // The paths that connect_with_busy_timeout was asked to open in the run,
    // on any of its threads, each once, in the order of their first open
    // (also those whose open failed).
    QStringList corpusPaths() const;
    // The database file of the first connection of the run whose lock was
    // not had (its wait gave up, or it was not waited for after one had);
    // empty while every lock was had.
    QString busyCorpusPath() const;

private:
    std::shared_ptr<BusyWaitRunState> m_run;
    std::shared_ptr<BusyWaitRunState> m_outer; // the thread's run before this scope
};

// How many waits for a lock the connections made by connect_with_busy_timeout
// have begun in this process, counted as each begins. Any thread.
quint64 busyWaitsBegun();

// Success when TRANSACTION has begun; otherwise its BEGIN's failure with
// SQLite's text ("database is locked" when a BEGIN IMMEDIATE waited out the
// busy timeout), so that a run never goes on writing outside its
// transaction. Right after TRANSACTION was made, on DB's thread.
Status transactionBegun(const Transaction &transaction, SqliteDb &db);

// True when the error text, lower-cased, contains "database is locked".
bool is_database_locked_error(const QString &error_text);
bool is_database_locked_error(const Error &error);

// True when the error text, lower-cased, contains "database disk image is
// malformed" or "malformed database schema", or holds the program's own
// sentence of a corpus file recorded as damaged (isCorpusDamageMessage), with
// which every open of such a file fails.
bool is_database_malformed_error(const QString &error_text);
bool is_database_malformed_error(const Error &error);

// What a busy corpus database asks of the user after a wait of
// WAITED_SECONDS: "Another tool is currently writing to this corpus. SQLite
// waited for up to {seconds, one decimal} seconds before giving up. Please
// wait and try again."
QString database_locked_advice(double waited_seconds);

// The reason that a read of a corpus picked for a role gives the user when
// it failed with REASON: the main window's read, and a tab's own read of the
// picked corpus; the corpus details' read gives it too. For a busy corpus
// "The corpus database is busy. " and database_locked_advice of all that RUN
// waited; any other REASON as it is.
QString corpusPickFailureReason(const QString &reason, const BusyWaitRun &run);

// "{tool_name} could not {action} because the corpus database is busy.", a
// blank line, and database_locked_advice of the wait. A worker passes the
// time its run really waited (BusyWaitRun::waitedSeconds), which may be
// shorter than its timeout (it failed without waiting) or longer (it waited
// for other locks first).
QString format_database_locked_message(const QString &tool_name,
                                       const QString &action = QStringLiteral("complete this task"),
                                       double timeout_seconds = DEFAULT_DB_LOCK_TIMEOUT_SECONDS);

// "{tool_name} could not {action} because the corpus database appears to be
// corrupted or invalid.", a blank line, and the advice to rebuild it.
QString
format_database_malformed_message(const QString &tool_name,
                                  const QString &action = QStringLiteral("complete this task"));

// The warning with which a run of TOOL_NAME, that was to ACTION, ends when
// ERROR is a busy or damaged corpus database; an empty text for any other
// error. Busy: format_database_locked_message with all that RUN waited, a
// blank line, and "The busy corpus database is "{path}".", naming the file
// whose lock the run did not have (or its only corpus). Damaged:
// format_database_malformed_message, a blank line, and the sentence that
// names the damaged file (corpus_damage.h): the recorded one of the first of
// RUN's corpora that is recorded as damaged (a read that meets damaged pages
// records its file, and an open refuses a recorded file with the same
// sentence), else ERROR's own sentence, else the sentence for the first
// corpus RUN opened. So the first run that finds a file damaged and every
// later one say the same, in the name of the tool that the user started,
// also where an inner run met the damage. Read it after the run's last
// statement. Any thread.
QString databaseFailureMessage(const Error &error, const BusyWaitRun &run, const QString &tool_name,
                               const QString &action = QStringLiteral("complete this task"));

} // namespace lexmera
