// Test helper: a database left as a program killed in the middle of a write
// leaves it. A child program (killed_writer_child.cpp) begins a large write
// on the file; once the file itself has changed (or, in WAL mode, the log
// holds the unfinished transaction) it is killed with SIGKILL, and the file
// is left with its hot journal exactly as after a crash (leaveHotJournal does
// it all for a given database). Also the contents and the integrity check of
// a database, for comparing before and after, its quick check after a plain
// SQLite open, the side files beside it, and a folder made read-only for a
// while.
//
// A test program that includes this header is listed in tests/CMakeLists.txt,
// which builds the child first and gives its path as LEXMERA_KILLED_WRITER.
#pragma once

#include "../child_program.h"
#include "corpus/store/corpus_files.h"
#include "corpus/store/sqlite_db.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace lexmera {

enum class WriterLog { RollbackJournal, WriteAheadLog };

// What the killed write does: empty every table and add ballast (its
// journal then holds every page of the file that had contents), or only add
// a table of ballast, as a run that stores its result in the file does (its
// journal holds few pages: the first and the pointer maps).
enum class WriterWork { ReplaceContents, AddTable };

// The writer as a running child: start() returns once its write is under way
// (it holds its lock); kill() ends it with SIGKILL. A writer still running
// when this object goes is killed then.
class KilledWriter
{
public:
    explicit KilledWriter(const QString &dbPath, WriterLog log = WriterLog::RollbackJournal,
                          WriterWork work = WriterWork::ReplaceContents)
        : m_child(QStringLiteral(LEXMERA_KILLED_WRITER), arguments(dbPath, log, work), "the writer")
    {
    }

    ::testing::AssertionResult start() { return m_child.startUntilReady(); }
    bool running() const { return m_child.running(); }
    ::testing::AssertionResult kill() { return m_child.kill(); }

private:
    static QStringList arguments(const QString &dbPath, WriterLog log, WriterWork work)
    {
        QStringList args{dbPath};
        if (log == WriterLog::WriteAheadLog)
            args << QStringLiteral("wal");
        if (work == WriterWork::AddTable)
            args << QStringLiteral("add");
        return args;
    }

    ChildProgram m_child;
};

// Starts a writer on DB_PATH and kills it in the middle of its write.
inline ::testing::AssertionResult killWriterMidWrite(const QString &dbPath,
                                                     WriterLog log = WriterLog::RollbackJournal,
                                                     WriterWork work = WriterWork::ReplaceContents)
{
    KilledWriter writer(dbPath, log, work);
    const ::testing::AssertionResult started = writer.start();
    if (!started)
        return started;
    return writer.kill();
}

// The rows of the statement SQL on DB_PATH (opened read-write), each row's
// values joined by tabs; a failure as one row "error: ...".
inline QStringList databaseRows(const QString &dbPath, const QString &sql)
{
    auto db = SqliteDb::open(dbPath, SqliteDb::Mode::ReadWrite);
    if (!db)
        return {"error: " + db.error().text()};
    auto stmt = db->prepare(sql);
    if (!stmt)
        return {"error: " + stmt.error().text()};
    QStringList rows;
    for (;;) {
        const Statement::Step step = stmt->step();
        if (step == Statement::Step::Done)
            return rows;
        if (step == Statement::Step::Error)
            return rows << "error: " + db->errorMessage();
        QStringList values;
        for (int i = 0; i < stmt->columnCount(); ++i)
            values << stmt->value(i).toString();
        rows << values.join('\t');
    }
}

// The names of the tables of DB_PATH, sorted.
inline QStringList databaseTables(const QString &dbPath)
{
    return databaseRows(dbPath,
                        "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
}

// The tables TABLES of DB_PATH (all when empty), each with all its rows,
// sorted.
inline QStringList databaseContents(const QString &dbPath, QStringList tables = {})
{
    if (tables.isEmpty())
        tables = databaseTables(dbPath);
    QStringList out;
    for (const QString &table : tables) {
        QStringList rows = databaseRows(dbPath, "SELECT * FROM " + quoteIdentifier(table));
        rows.sort();
        out << "table " + table << rows;
    }
    return out;
}

// The side files ("-journal", "-wal", "-shm") that lie beside DB_PATH.
inline QStringList sideFilesOf(const QString &dbPath)
{
    QStringList found;
    for (const QString &suffix : corpusSideFileSuffixes()) {
        if (QFileInfo::exists(dbPath + suffix))
            found << dbPath + suffix;
    }
    return found;
}

// The rows of PRAGMA integrity_check on DB_PATH: {"ok"} for a sound file.
inline QStringList integrityCheck(const QString &dbPath)
{
    return databaseRows(dbPath, "PRAGMA integrity_check");
}

// The rows of PRAGMA quick_check on PATH after a plain SQLite open (the C
// interface, none of the program's own code), which plays back a journal
// beside it as any program would.
inline QStringList plainQuickCheck(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt *stmt = nullptr;
    QStringList rows;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            rows << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    }
    if (rows.isEmpty())
        rows << QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// Leaves DB_PATH as a writer killed in the middle of its write leaves it:
// the file half written, the hot journal that undoes the write beside it.
// Gives the contents from before the write (databaseContents), which undoing
// it brings back. A writer that fails, or no journal left, fails the test.
inline QStringList leaveHotJournal(const QString &dbPath,
                                   WriterWork work = WriterWork::ReplaceContents)
{
    const QStringList before = databaseContents(dbPath);
    EXPECT_TRUE(killWriterMidWrite(dbPath, WriterLog::RollbackJournal, work))
        << dbPath.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dbPath + "-journal"))
        << "no journal beside " << dbPath.toStdString();
    return before;
}

// Takes the write permission of a folder away for the life of the object: a
// place where a left unfinished write cannot be undone (unless the test runs
// as root, whom permissions do not stop).
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(QString folder)
        : m_folder(std::move(folder)), m_permissions(QFileInfo(m_folder).permissions())
    {
        QFile::setPermissions(m_folder, m_permissions & ~(QFile::WriteOwner | QFile::WriteUser |
                                                          QFile::WriteGroup | QFile::WriteOther));
    }
    ~ReadOnlyFolder() { QFile::setPermissions(m_folder, m_permissions); }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

private:
    QString m_folder;
    QFile::Permissions m_permissions;
};

} // namespace lexmera
