// SQLite RAII wrappers; see sqlite_db.h.
#include "corpus/store/sqlite_db.h"

#include "corpus/store/corpus_damage.h"
#include "corpus/store/corpus_side_files.h"
#include "corpus/store/regular_file_vfs.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <QStorageInfo>
#include <QStringList>

namespace lexmera {

namespace {

// How long the repair of an interrupted write waits for other connections
// that are reading the file (it needs the file to itself).
constexpr int kRepairBusyMilliseconds = 5000;

// Begins and ends one read on DB and gives SQLite's extended result code.
// The first read of a connection is where SQLite meets what an interrupted
// write left: a hot journal, or a write-ahead log to recover.
int readOnce(sqlite3 *db)
{
    return sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr) == SQLITE_OK
               ? SQLITE_OK
               : sqlite3_extended_errcode(db);
}

// The codes of a read that met an interrupted write and could not undo it:
// the connection may not write (the READONLY codes), or it rolled the journal
// back but could not delete it, in a folder it may not write to, so that the
// journal stays hot and every read fails the same way (IOERR_DELETE).
bool needsRepair(int code)
{
    return code == SQLITE_READONLY_ROLLBACK || code == SQLITE_READONLY_RECOVERY ||
           code == SQLITE_READONLY_CANTINIT || code == SQLITE_IOERR_DELETE;
}

// A write-ahead log whose index ("-shm") is missing where it cannot be made
// (a read-only folder): SQLite cannot open the file at all ("unable to open
// database file") until a connection that may write has recovered the log.
bool needsLogRecovery(const QString &path, int code)
{
    return (code & 0xff) == SQLITE_CANTOPEN && QFileInfo::exists(path + QStringLiteral("-wal")) &&
           !QFileInfo::exists(path + QStringLiteral("-shm"));
}

// After a rollback that this open caused: the file must be sound. A journal
// that did not belong to the file (a corpus copied by hand over one whose
// write was interrupted) is played back all the same, as SQLite cannot tell,
// and leaves a damaged file; that file is recorded as such and named in
// words, so that no one reads, copies or passes it on as whole. A check that
// cannot run to its end (the file is busy) decides nothing.
Status checkAfterRollback(sqlite3 *db, const QString &path)
{
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
    bool damaged = false;
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const auto *line = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            if (!line || qstrcmp(line, "ok") != 0)
                damaged = true;
        }
    }
    sqlite3_finalize(stmt);
    const int primary = sqlite3_extended_errcode(db) & 0xff;
    if (rc != SQLITE_DONE && (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB))
        damaged = true;
    if (!damaged)
        return Status::success();
    recordCorpusDamage(path);
    return makeError(leftoverJournalDamageMessage(path));
}

bool isCorruption(int code)
{
    return (code & 0xff) == SQLITE_CORRUPT;
}

// A statement on DB that ended with CODE: when SQLite found the file's pages
// damaged, whatever did it (a disk, a copy cut short, a journal not its own
// whose record no longer matches the file), the file is recorded as damaged,
// so that every later open names it in words and refuses it.
void noteDamage(sqlite3 *db, int code)
{
    if (!isCorruption(code))
        return;
    const char *file = sqlite3_db_filename(db, "main");
    if (file && *file)
        recordCorpusDamage(QString::fromUtf8(file), CorpusDamageCause::Unknown);
}

// Reads the whole schema on DB and gives the extended result code. The
// schema is what every statement needs first, and small: a file whose schema
// pages are damaged is found at its open.
int readSchema(sqlite3 *db)
{
    return sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) ==
                   SQLITE_OK
               ? SQLITE_OK
               : sqlite3_extended_errcode(db);
}

// The side files beside PATH that belong with it when it is copied
// elsewhere: the journal or the log that undoes or completes its write.
QString sideFilesToCopy(const QString &path)
{
    QStringList names;
    for (const char *suffix : {"-journal", "-wal"}) {
        if (QFileInfo::exists(path + QLatin1String(suffix)))
            names << QLatin1Char('"') + QFileInfo(path).fileName() + QLatin1String(suffix) +
                         QLatin1Char('"');
    }
    return names.join(QStringLiteral(" and "));
}

// Opens PATH with FLAGS (and a busy timeout of BUSY_MS when not 0) for one
// read, closes it again and gives the read's extended result code. Called
// only by SqliteDb::open after openConnection has checked PATH's side files
// and set up the file system that SQLite opens through.
int readOnceThrough(const QByteArray &path, int flags, int busyMs)
{
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(path.constData(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        SqliteDb::applyConnectionRules(db);
        if (busyMs > 0)
            sqlite3_busy_timeout(db, busyMs);
        rc = readOnce(db);
    } else if (db) {
        rc = sqlite3_extended_errcode(db);
    }
    sqlite3_close_v2(db);
    return rc;
}

// True when a read of PATH meets a write that was interrupted and that a
// connection allowed to write would now undo (a hot journal) or complete (a
// log to recover): the first read of a read-only connection refuses it, by
// SQLite's own test, which leaves alone the journal of a writer that is still
// alive, in this process or another. The read-only connection never changes
// the file.
bool meetsInterruptedWrite(const QByteArray &path)
{
    const int rc = readOnceThrough(path, SQLITE_OPEN_READONLY, 0);
    return rc == SQLITE_READONLY_ROLLBACK || rc == SQLITE_READONLY_RECOVERY;
}

// Opens PATH read-write for one read: SQLite then rolls back the hot journal
// (or recovers the log) that an interrupted write left. Whether a journal is
// hot is SQLite's own decision: one whose writer is alive and holds its lock
// is not, and is left alone. Gives the read's extended result code.
int repairInterruptedWrite(const QByteArray &path)
{
    return readOnceThrough(path, SQLITE_OPEN_READWRITE, kRepairBusyMilliseconds);
}

bool isBusy(int code)
{
    return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
}

Error interruptedWriteError(const QString &path, int repairCode)
{
    // Busy: another program is reading the file right now; the wait and the
    // tools' busy messages apply.
    const QString detail =
        isBusy(repairCode) ? QString::fromUtf8(sqlite3_errstr(repairCode)) : QString();
    // On a read-only file system no permission helps; the file must be
    // copied (with what undoes its write) or the file system mounted
    // writable.
    const QStorageInfo volume(QFileInfo(path).absolutePath());
    if (volume.isValid() && volume.isReadOnly()) {
        const QString sideFiles = sideFilesToCopy(path);
        return makeError(
            QStringLiteral("The corpus database \"%1\" was left unfinished by an interrupted "
                           "write and must be repaired before it can be read, but it lies on a "
                           "read-only file system, where the interrupted write cannot be undone. "
                           "To repair it, copy the file%2 to a folder Lexmera may write to, or "
                           "mount the file system writable, and open it again: the interrupted "
                           "write is then undone.")
                .arg(path, sideFiles.isEmpty()
                               ? QString()
                               : QStringLiteral(" together with %1 beside it").arg(sideFiles)),
            detail);
    }
    return makeError(
        QStringLiteral("The corpus database \"%1\" was left unfinished by an interrupted write "
                       "and must be repaired before it can be read. To repair it, give Lexmera "
                       "permission to write to the file and to its folder and open it again: the "
                       "interrupted write is then undone.")
            .arg(path),
        detail);
}

} // namespace

SqliteDb::~SqliteDb()
{
    close();
}

SqliteDb::SqliteDb(SqliteDb &&other) noexcept : m_db(other.m_db), m_use(std::move(other.m_use))
{
    other.m_db = nullptr;
}

SqliteDb &SqliteDb::operator=(SqliteDb &&other) noexcept
{
    if (this != &other) {
        close();
        m_db = other.m_db;
        m_use = std::move(other.m_use);
        other.m_db = nullptr;
    }
    return *this;
}

void SqliteDb::close()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_use.release();
}

Result<SqliteDb> SqliteDb::open(const QString &path, Mode mode)
{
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
    if (path != ":memory:" && QFileInfo(path).isDir())
        return makeError(QStringLiteral("The database path is a folder, not a file: %1").arg(path));
    // A named pipe would block SQLite's open (or its first read) until a
    // writer comes, for good; a device is no database either.
    if (path != ":memory:" && QFileInfo::exists(path) && !QFileInfo(path).isFile())
        return makeError(QStringLiteral("The database path is not a regular file: %1").arg(path));
    if (mode != Mode::ReadWriteCreate && path != ":memory:" && !QFileInfo::exists(path))
        return makeError(QStringLiteral("The database file does not exist: %1").arg(path));
    if (path != ":memory:") {
        if (const QString damage = recordedCorpusDamage(path); !damage.isEmpty())
            return makeError(damage);
    }
    CorpusUseHold use =
        path == ":memory:" ? CorpusUseHold() : CorpusUseHold::take(path, CorpusUseKind::Work);
    Result<SqliteDb> connection = openConnection(path, flags);
    if (!connection)
        return connection.error();
    SqliteDb opened = std::move(connection).value();
    sqlite3 *db = opened.handle();
    opened.m_use = std::move(use);
    if (mode == Mode::ReadWriteCreate || path == ":memory:")
        return opened;
    // Asked before this connection's first read, which would undo the
    // interrupted write itself when it may write.
    const bool interrupted = mode == Mode::ReadOnly ? false : meetsInterruptedWrite(path.toUtf8());
    const int read = readOnce(db);
    if (needsRepair(read) || needsLogRecovery(path, read)) {
        const int repair = repairInterruptedWrite(path.toUtf8());
        const int again = readOnce(db);
        if (needsRepair(again) || needsLogRecovery(path, again))
            return interruptedWriteError(path, repair);
    }
    // The interrupted write was undone by this open (or by its repair): the
    // file is checked before anyone reads it.
    if (interrupted || read == SQLITE_READONLY_ROLLBACK || read == SQLITE_READONLY_RECOVERY) {
        if (const Status sound = checkAfterRollback(db, path); !sound)
            return sound.error();
    }
    // Damage of any other cause, or one whose record no longer matches the
    // file (touched, moved, copied back), is named in words too, never with
    // SQLite's "database disk image is malformed".
    if (isCorruption(readSchema(db))) {
        recordCorpusDamage(path, CorpusDamageCause::Unknown);
        return makeError(damagedCorpusMessage(path));
    }
    return opened;
}

Result<SqliteDb> SqliteDb::openConnection(const QString &path, int flags)
{
    if (!path.isEmpty() && path != ":memory:") {
        if (const QString refusal = irregularSideFileRefusal(path); !refusal.isEmpty())
            return makeError(refusal);
    }
    installRegularFileVfs();
    sqlite3 *db = nullptr;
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
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        noteDamage(m_db, sqlite3_extended_errcode(m_db));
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
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), utf8.size(), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        noteDamage(m_db, rc);
        sqlite3_finalize(stmt);
        return makeError(QStringLiteral("A database statement could not be prepared."),
                         errorMessage());
    }
    return Statement(stmt, m_db);
}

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
    return m_db ? sqlite3_extended_errcode(m_db) : SQLITE_MISUSE;
}
void SqliteDb::setBusyTimeout(int ms)
{
    sqlite3_busy_timeout(m_db, ms);
}
void SqliteDb::interrupt()
{
    if (m_db)
        sqlite3_interrupt(m_db);
}

Statement::~Statement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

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
    if (value.isNull())
        return bindNull(index);
    return bind(index, value.toUtf8());
}

Statement &Statement::bind(int index, const QByteArray &utf8Text)
{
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
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
    return *this;
}

Statement::Step Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return Step::Row;
    if (rc == SQLITE_DONE)
        return Step::Done;
    noteDamage(m_db, rc);
    return Step::Error;
}

bool Statement::run()
{
    const Step s = step();
    sqlite3_reset(m_stmt);
    return s != Step::Error;
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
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
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, i)) : QString();
}

QVariant Statement::value(int i) const
{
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
    for (int i = 0; i < columnCount(); ++i) {
        if (columnName(i) == name)
            return i;
    }
    return -1;
}

QVariant Statement::value(const QString &name) const
{
    const int i = columnIndex(name);
    return i >= 0 ? value(i) : QVariant();
}

Transaction::Transaction(SqliteDb &db, bool immediate) : m_db(db)
{
    m_begun =
        m_db.exec(immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN")).ok();
}

Transaction::~Transaction()
{
    if (m_begun && !m_done)
        rollback();
}

Status Transaction::commit()
{
    if (!m_begun || m_done)
        return makeError(QStringLiteral("No transaction is open."));
    Status s = m_db.exec(QStringLiteral("COMMIT"));
    if (s)
        m_done = true;
    return s;
}

void Transaction::rollback()
{
    if (m_begun && !m_done) {
        m_db.exec(QStringLiteral("ROLLBACK"));
        m_done = true;
    }
}

QString quoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace('"', QStringLiteral("\"\""));
    return '"' + quoted + '"';
}

} // namespace lexmera
