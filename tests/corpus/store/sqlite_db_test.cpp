#include "corpus/store/sqlite_db.h"

#include "../../unwritten_pipe.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

using namespace lexmera;

TEST(SqliteDb, OpenWithoutCreateRefusesMissingFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("missing.db");
    auto db = SqliteDb::open(path, SqliteDb::Mode::ReadWrite);
    EXPECT_FALSE(db.ok());
    EXPECT_TRUE(db.error().message.contains(path));
    EXPECT_FALSE(QFileInfo::exists(path));
}

// A named pipe (or a link to one) under a corpus's name is never opened:
// opened for reading it would keep the open waiting for a writer, for good.
TEST(SqliteDb, OpenRefusesANamedPipeWithoutOpeningIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("piped.db");
    UnwrittenPipe pipe(path);
    ASSERT_TRUE(pipe.made());
    const QString link = dir.filePath("linked.db");
    ASSERT_TRUE(QFile::link(path, link));
    for (const QString &name : {path, link}) {
        for (const SqliteDb::Mode mode : {SqliteDb::Mode::ReadOnly, SqliteDb::Mode::ReadWrite,
                                          SqliteDb::Mode::ReadWriteCreate}) {
            const auto db = SqliteDb::open(name, mode);
            ASSERT_FALSE(db.ok()) << name.toStdString() << " mode " << int(mode);
            EXPECT_EQ(db.error().message.toStdString(),
                      ("The database path is not a regular file: " + name).toStdString());
        }
    }
    EXPECT_FALSE(pipe.opened());
}

namespace {

// A small database with one table at PATH.
void makeDatabase(const QString &path)
{
    auto db = SqliteDb::open(path, SqliteDb::Mode::ReadWriteCreate);
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(db->exec("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1)").ok());
}

} // namespace

// A named pipe where SQLite looks for a side file of the database: the open
// is refused in words that name it, in every mode, without opening it (SQLite
// would wait on it for good: its journal test opens "-journal" for reading).
TEST(SqliteDb, OpenRefusesADatabaseWhoseSideFileIsAPipe)
{
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        QTemporaryDir dir;
        const QString path = dir.filePath("x.db");
        ASSERT_NO_FATAL_FAILURE(makeDatabase(path));
        UnwrittenPipe pipe(path + suffix);
        ASSERT_TRUE(pipe.made());
        const QString side = QStringLiteral("x.db") + suffix;
        for (const SqliteDb::Mode mode : {SqliteDb::Mode::ReadOnly, SqliteDb::Mode::ReadWrite}) {
            const auto db = SqliteDb::open(path, mode);
            ASSERT_FALSE(db.ok()) << "mode " << int(mode);
            EXPECT_EQ(db.error().message.toStdString(),
                      ("The corpus database \"" + path + "\" cannot be opened: \"" + side +
                       "\" beside it is a named pipe, not a regular file. Remove or rename \"" +
                       side + "\", then try again.")
                          .toStdString());
        }
        EXPECT_FALSE(pipe.opened());
    }
}

// A connection that is already open when a pipe appears beside its file:
// SQLite opens the side file by itself at the next read (a journal, to test
// whether it is hot, which on a pipe waits for a writer; a log, which it would
// then read and write as a file). That read fails at once instead.
TEST(SqliteDb, AReadOfAnOpenConnectionFailsAtOnceOnAPipeThatAppearsBesideIt)
{
    for (const char *suffix : {"-journal", "-wal"}) {
        for (const SqliteDb::Mode mode : {SqliteDb::Mode::ReadOnly, SqliteDb::Mode::ReadWrite}) {
            SCOPED_TRACE(std::string(suffix) + " mode " + std::to_string(int(mode)));
            QTemporaryDir dir;
            const QString path = dir.filePath("x.db");
            ASSERT_NO_FATAL_FAILURE(makeDatabase(path));
            auto db = SqliteDb::open(path, mode);
            ASSERT_TRUE(db.ok());
            ASSERT_TRUE(db->scalar("SELECT x FROM t").ok());
            UnwrittenPipe pipe(path + suffix);
            ASSERT_TRUE(pipe.made());
            EXPECT_FALSE(db->scalar("SELECT x FROM t").ok());
            EXPECT_FALSE(pipe.opened()) << "the read waited on the pipe";
        }
    }
}

TEST(SqliteDb, TransactionRollsBackUnlessCommitted)
{
    auto db = SqliteDb::open(":memory:", SqliteDb::Mode::ReadWriteCreate);
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(db->exec("CREATE TABLE t (x INTEGER)").ok());
    {
        Transaction tx(*db);
        auto ins = db->prepare("INSERT INTO t VALUES (?)");
        ASSERT_TRUE(ins.ok());
        ins->bind(1, 7);
        ASSERT_TRUE(ins->run());
    }
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM t")->toInt(), 0);
    {
        Transaction tx(*db);
        db->exec("INSERT INTO t VALUES (8)");
        ASSERT_TRUE(tx.commit().ok());
    }
    EXPECT_EQ(db->scalar("SELECT x FROM t")->toInt(), 8);
}

TEST(SqliteDb, QuoteIdentifierDoublesQuotes)
{
    EXPECT_EQ(quoteIdentifier("a\"b"), QString("\"a\"\"b\""));
    auto db = SqliteDb::open(":memory:", SqliteDb::Mode::ReadWriteCreate);
    ASSERT_TRUE(db->exec("CREATE TABLE " + quoteIdentifier("x\"; DROP TABLE y; --") + " (c)").ok());
    EXPECT_TRUE(db->tableExists("x\"; DROP TABLE y; --"));
}
