// SQLite RAII wrappers; see sqlite_db.h.
#include "corpus/sqlite_db.h"

#include <sqlite3.h>

#include <QFileInfo>

namespace lexmera {

SqliteDb::~SqliteDb()
{
    close();
}

// The source's handle is nulled so that only one object ever closes the connection.
SqliteDb::SqliteDb(SqliteDb &&other) noexcept : m_db(other.m_db)
{
    other.m_db = nullptr;
}

SqliteDb &SqliteDb::operator=(SqliteDb &&other) noexcept
{
    // The self-move check keeps close() from destroying the handle that is about to be kept.
    if (this != &other) {
        close();
        m_db = other.m_db;
        other.m_db = nullptr;
    }
    return *this;
}

void SqliteDb::close()
{
    if (m_db) {
        // sqlite3_close_v2 lets the connection linger until any statements still open on it are
        // finalized, instead of failing with SQLITE_BUSY.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

Result<SqliteDb> SqliteDb::open(const QString &path, Mode mode)
{
    // FULLMUTEX opens the connection in serialized mode, so SQLite itself locks around each call
    // made from any thread.
    int flags = SQLITE_OPEN_FULLMUTEX;
    switch (mode) {
    case Mode::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case Mode::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case Mode::ReadWriteCreate:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    }
    // These checks run before SQLite sees the path, so a folder or a missing file is reported with
    // a message naming the path. ":memory:" is exempt from both.
    if (path != ":memory:" && QFileInfo(path).isDir())
        return makeError(QStringLiteral("The database path is a folder, not a file: %1").arg(path));
    if (mode != Mode::ReadWriteCreate && path != ":memory:" && !QFileInfo::exists(path))
        return makeError(QStringLiteral("The database file does not exist: %1").arg(path));
    sqlite3 *db = nullptr;
    // Even on failure SQLite may return a handle that carries the error text; it is read and then
    // closed. A null handle (out of memory) falls back to the text for the code.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        QString detail =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        if (db)
            sqlite3_close_v2(db);
        return makeError(QStringLiteral("The database could not be opened: %1").arg(path), detail);
    }
    applyConnectionRules(db);
    return SqliteDb(db);
}

// Extended result codes make errorCode() return the detailed code. Disabling triggers means
// statements on this connection fire none. Turning off double-quoted string literals in DML and
// DDL means a double-quoted word is only ever an identifier, which quoteIdentifier relies on.
void SqliteDb::applyConnectionRules(sqlite3 *db)
{
    sqlite3_extended_result_codes(db, 1);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
}

Status SqliteDb::exec(const QString &sql)
{
    char *err = nullptr;
    // sqlite3_exec runs every statement in sql in turn and stops at the first error; err is
    // allocated by SQLite and freed with sqlite3_free, which accepts null.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        QString detail = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        return makeError(QStringLiteral("A database statement failed."), detail);
    }
    return Status::success();
}

Result<Statement> SqliteDb::prepare(const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // Only the first statement in sql is compiled, because the tail pointer is discarded. On
    // failure stmt is null, and finalizing null does nothing.
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), utf8.size(), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return makeError(QStringLiteral("A database statement could not be prepared."),
                         errorMessage());
    }
    return Statement(stmt, m_db);
}

// Returns the first column of the first row; the statement is finalized when stmt goes out of
// scope. No row and a NULL value both yield an invalid QVariant.
Result<QVariant> SqliteDb::scalar(const QString &sql, const QVariantList &values)
{
    auto stmt = prepare(sql);
    if (!stmt)
        return stmt.error();
    stmt->bindAll(values);
    switch (stmt->step()) {
    case Statement::Step::Row:
        return stmt->value(0);
    case Statement::Step::Done:
        return QVariant();
    case Statement::Step::Error:
        break;
    }
    return makeError(QStringLiteral("A database query failed."), errorMessage());
}

bool SqliteDb::tableExists(const QString &table)
{
    // The query selects the constant 1, so a valid value means a row was found. Any error counts
    // as the table not existing.
    auto v = scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?"),
                    {table});
    return v.ok() && v->isValid();
}

int64_t SqliteDb::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}
int SqliteDb::changes() const
{
    return sqlite3_changes(m_db);
}
QString SqliteDb::errorMessage() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
}
int SqliteDb::errorCode() const
{
    // Without a connection this reports SQLITE_MISUSE rather than reading from a null handle.
    return m_db ? sqlite3_extended_errcode(m_db) : SQLITE_MISUSE;
}
void SqliteDb::setBusyTimeout(int ms)
{
    sqlite3_busy_timeout(m_db, ms);
}
void SqliteDb::interrupt()
{
    // sqlite3_interrupt may be called from a thread other than the one running the statement; the
    // running step then ends with an error.
    if (m_db)
        sqlite3_interrupt(m_db);
}

Statement::~Statement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

// Only the statement handle is owned; m_db is copied so that the moved-to object still reaches the
// connection's error text.
Statement::Statement(Statement &&other) noexcept : m_stmt(other.m_stmt), m_db(other.m_db)
{
    other.m_stmt = nullptr;
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_stmt = other.m_stmt;
        m_db = other.m_db;
        other.m_stmt = nullptr;
    }
    return *this;
}

Statement &Statement::bind(int index, int64_t value)
{
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

Statement &Statement::bind(int index, double value)
{
    sqlite3_bind_double(m_stmt, index, value);
    return *this;
}

Statement &Statement::bind(int index, const QString &value)
{
    // A null QString binds SQL NULL, while an empty but non-null string binds ''.
    if (value.isNull())
        return bindNull(index);
    return bind(index, value.toUtf8());
}

Statement &Statement::bind(int index, const QByteArray &utf8Text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the temporary QByteArray from
    // toUtf8 may go away right after this call.
    sqlite3_bind_text(m_stmt, index, utf8Text.constData(), utf8Text.size(), SQLITE_TRANSIENT);
    return *this;
}

Statement &Statement::bindBlob(int index, const QByteArray &blob)
{
    sqlite3_bind_blob(m_stmt, index, blob.constData(), blob.size(), SQLITE_TRANSIENT);
    return *this;
}

Statement &Statement::bindNull(int index)
{
    sqlite3_bind_null(m_stmt, index);
    return *this;
}

// Every integer type and Bool binds as an int64 (true binds 1), both float types bind as a double,
// and QByteArray binds as a blob. Every other type binds as its toString() text.
Statement &Statement::bind(int index, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return bindNull(index);
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return bind(index, int64_t(value.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return bind(index, value.toDouble());
    case QMetaType::QByteArray:
        return bindBlob(index, value.toByteArray());
    default:
        return bind(index, value.toString());
    }
}

Statement &Statement::bindAll(const QVariantList &values)
{
    // SQL parameters are 1-based, so values[0] binds ?1.
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
    return *this;
}

Statement::Step Statement::step()
{
    // Anything other than ROW or DONE (busy, interrupt, constraint failure) is reported as Error;
    // the details come from the connection's errorMessage().
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return Step::Row;
    if (rc == SQLITE_DONE)
        return Step::Done;
    return Step::Error;
}

bool Statement::run()
{
    // Only one step is taken, so any rows past the first are not read. The reset then lets the
    // statement run again; reset keeps the bindings.
    const Step s = step();
    sqlite3_reset(m_stmt);
    return s != Step::Error;
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    // Clearing sets every parameter back to NULL before the next run.
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}
QString Statement::columnName(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}
bool Statement::isNull(int i) const
{
    return sqlite3_column_type(m_stmt, i) == SQLITE_NULL;
}
int64_t Statement::int64(int i) const
{
    return sqlite3_column_int64(m_stmt, i);
}
double Statement::real(int i) const
{
    return sqlite3_column_double(m_stmt, i);
}
QString Statement::text(int i) const
{
    // The text is fetched before its byte count, so the count describes the UTF-8 form that
    // column_text produced. A NULL column gives a null pointer and so a null QString.
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, i)) : QString();
}

QVariant Statement::value(int i) const
{
    // The value takes the column's stored type in this row; a NULL column gives an invalid
    // QVariant.
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(int64(i)));
    case SQLITE_FLOAT:
        return QVariant(real(i));
    case SQLITE_TEXT:
        return QVariant(text(i));
    case SQLITE_BLOB: {
        const auto *p = static_cast<const char *>(sqlite3_column_blob(m_stmt, i));
        return QVariant(QByteArray(p, sqlite3_column_bytes(m_stmt, i)));
    }
    default:
        return QVariant();
    }
}

int Statement::columnIndex(const QString &name) const
{
    // The lookup is linear, exact and case-sensitive, and the first matching column wins.
    for (int i = 0; i < columnCount(); ++i) {
        if (columnName(i) == name)
            return i;
    }
    return -1;
}

QVariant Statement::value(const QString &name) const
{
    const int i = columnIndex(name);
    // An unknown name and a NULL value both give an invalid QVariant.
    return i >= 0 ? value(i) : QVariant();
}

Transaction::Transaction(SqliteDb &db, bool immediate) : m_db(db)
{
    // BEGIN IMMEDIATE takes the write lock at once rather than at the first write. If BEGIN fails,
    // m_begun stays false and neither commit nor rollback runs any SQL.
    m_begun =
        m_db.exec(immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN")).ok();
}

Transaction::~Transaction()
{
    // A transaction still open when the object is destroyed is rolled back.
    if (m_begun && !m_done)
        rollback();
}

Status Transaction::commit()
{
    if (!m_begun || m_done)
        return makeError(QStringLiteral("No transaction is open."));
    Status s = m_db.exec(QStringLiteral("COMMIT"));
    // After a failed COMMIT, m_done stays false, so the destructor still rolls back.
    if (s)
        m_done = true;
    return s;
}

void Transaction::rollback()
{
    if (m_begun && !m_done) {
        // The ROLLBACK result is ignored; the transaction counts as finished either way.
        m_db.exec(QStringLiteral("ROLLBACK"));
        m_done = true;
    }
}

QString quoteIdentifier(const QString &name)
{
    QString quoted = name;
    // Doubles every double quote and wraps the result in quotes: my"t becomes "my""t".
    quoted.replace('"', QStringLiteral("\"\""));
    return '"' + quoted + '"';
}

} // namespace lexmera
