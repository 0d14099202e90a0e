// Move-only RAII wrappers around the SQLite C API: a connection (SqliteDb), a
// prepared statement (Statement) and a transaction (Transaction) that rolls
// back unless committed. Every corpus module and worker reaches SQLite through
// these; the corpus-specific opening rules (busy timeout, locked and damaged
// messages) are in corpus/store/connection.h.
//
// A SqliteDb and its statements belong to the thread that opened them, except
// interrupt(), which any thread may call to stop a running statement.
#pragma once

#include "base/result.h"
#include "corpus/store/corpus_use_lock.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

namespace lexmera {

class Statement;

class SqliteDb
{
public:
    enum class Mode { ReadOnly, ReadWrite, ReadWriteCreate };

    SqliteDb() = default;
    explicit SqliteDb(sqlite3 *handle) : m_db(handle) {}
    ~SqliteDb();
    SqliteDb(SqliteDb &&other) noexcept;
    SqliteDb &operator=(SqliteDb &&other) noexcept;
    SqliteDb(const SqliteDb &) = delete;
    SqliteDb &operator=(const SqliteDb &) = delete;

    // Opens PATH (":memory:" for an in-memory database). ReadOnly and ReadWrite
    // never create a file: a missing file fails, and so does a folder. Any
    // mode fails on a path that names something other than a regular file (a
    // named pipe, a device), which is never opened. The message names the
    // path. The connection gets applyConnectionRules.
    //
    // ReadOnly and ReadWrite read the file once: a write that was interrupted
    // (a writer killed or a machine stopped in the middle of it) left a hot
    // journal, which only a connection that may write can roll back. A
    // ReadOnly open then has it rolled back first, through a short read-write
    // connection that waits up to 5 s for other readers (SQLite's own rules
    // decide; a journal whose writer is still alive is not touched), and
    // opens read-only as asked. A write-ahead log whose index ("-shm") is
    // missing is recovered the same way. Where the file or its folder cannot
    // be written, the open fails with a message in words that the file must
    // be repaired and how (on a read-only file system: copy it elsewhere or
    // mount the file system writable); its detail is empty, or "database is
    // locked" when other connections kept the file past the wait.
    //
    // A journal that this open played back may not have belonged to the file
    // (SQLite cannot tell): the file is then checked (PRAGMA quick_check),
    // and one that fails is recorded as damaged (corpus/store/corpus_damage.h).
    // The open then reads the whole schema: a file whose schema pages are
    // damaged, whatever did it, is recorded too and the open fails with
    // damagedCorpusMessage. Any later statement on any connection that finds
    // damaged pages (SQLITE_CORRUPT) records the file the same way. The open
    // of a file recorded as damaged, in this run or an earlier one, fails
    // with the sentence of its cause (detail empty) before anything is read.
    // Blocks for as long as the rollback and the check take.
    //
    // The connection holds the file for work (CorpusUseHold) until it is
    // closed, so that no program replaces it meanwhile; the open waits while
    // a replacement of it runs.
    //
    // Opens through openConnection, and fails as it does.
    static Result<SqliteDb> open(const QString &path, Mode mode = Mode::ReadWrite);

    // The one call through which every connection of the program opens:
    // sqlite3_open_v2 of PATH with FLAGS as given (a caller that keeps its
    // connection on one thread passes SQLITE_OPEN_NOMUTEX), then
    // applyConnectionRules. Nothing is read. Fails, before anything is
    // opened, with irregularSideFileRefusal's sentence (detail empty) when a
    // side file of PATH is not a regular file: SQLite would wait on a named
    // pipe there for good. SQLite then opens through installRegularFileVfs's
    // file system, so that a later read never waits on such a file either.
    // Any other failure: "The database could not be opened: {path}", with
    // SQLite's text as the detail. Holds nothing (open() does).
    static Result<SqliteDb> openConnection(const QString &path, int flags);

    // What every connection of the program has, however it was opened:
    // extended result codes; triggers stored in the file switched off
    // (SQLITE_DBCONFIG_ENABLE_TRIGGER): a corpus is data, and no write of the
    // program may run code that came with the file; double-quoted texts are
    // identifiers only (SQLITE_DBCONFIG_DQS_DML and _DDL off), so a quoted
    // name that names no column, such as a metadata column that is gone, is
    // an error instead of a text that silently compares unequal.
    static void applyConnectionRules(sqlite3 *db);

    bool isOpen() const { return m_db != nullptr; }
    sqlite3 *handle() const { return m_db; }
    void close();

    // Runs one or more statements without results.
    Status exec(const QString &sql);
    Result<Statement> prepare(const QString &sql);

    // The first column of the first row of SQL (with VALUES bound in order),
    // or a null QVariant when there is no row.
    Result<QVariant> scalar(const QString &sql, const QVariantList &values = {});

    bool tableExists(const QString &table);
    int64_t lastInsertRowId() const;
    int changes() const;
    QString errorMessage() const;
    int errorCode() const;
    void setBusyTimeout(int ms);
    void interrupt();

private:
    sqlite3 *m_db = nullptr;
    CorpusUseHold m_use;
};

class Statement
{
public:
    enum class Step { Row, Done, Error };

    Statement() = default;
    Statement(sqlite3_stmt *stmt, sqlite3 *db) : m_stmt(stmt), m_db(db) {}
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    sqlite3_stmt *handle() const { return m_stmt; }

    // Parameters are 1-based, as in SQLite.
    Statement &bind(int index, int64_t value);
    Statement &bind(int index, int value) { return bind(index, int64_t(value)); }
    Statement &bind(int index, double value);
    Statement &bind(int index, const QString &value);
    Statement &bind(int index, const QByteArray &utf8Text);
    Statement &bindBlob(int index, const QByteArray &blob);
    Statement &bindNull(int index);
    Statement &bind(int index, const QVariant &value);
    // Binds VALUES to parameters 1..n.
    Statement &bindAll(const QVariantList &values);

    Step step();
    // Steps once and expects no row; false on an error.
    bool run();
    void reset();

    int columnCount() const;
    QString columnName(int i) const;
    bool isNull(int i) const;
    int64_t int64(int i) const;
    int integer(int i) const { return int(int64(i)); }
    double real(int i) const;
    QString text(int i) const;
    QVariant value(int i) const;
    // The current row by column name (the name as SQLite reports it): the
    // index, or -1 when no column has that name; the value, or a null QVariant.
    int columnIndex(const QString &name) const;
    QVariant value(const QString &name) const;

private:
    sqlite3_stmt *m_stmt = nullptr;
    sqlite3 *m_db = nullptr;
};

// BEGIN on construction (IMMEDIATE when asked), ROLLBACK in the destructor
// unless commit() succeeded.
class Transaction
{
public:
    explicit Transaction(SqliteDb &db, bool immediate = false);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool begun() const { return m_begun; }
    Status commit();
    void rollback();

private:
    SqliteDb &m_db;
    bool m_begun = false;
    bool m_done = false;
};

// "name" with embedded double quotes doubled: the one way a name that comes
// from a file or the user becomes an SQL identifier.
QString quoteIdentifier(const QString &name);

} // namespace lexmera
