#include "corpus/store/sqlite_db.h"

#include "../../unwritten_pipe.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
