#include "paged_database.h"

#include "corpus/store/connection.h"
#include "corpus/store/corpus_damage.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace lexmera;

namespace {

Status countRows(SqliteDb &db)
{
    auto n = db.scalar("SELECT COUNT(*) FROM t");
    return n.ok() ? Status::success() : Status(n.error());
}

} // namespace

TEST(Connection, SetsBusyTimeoutAndReadsRowsByName)
{
    QTemporaryDir dir;
    const QString path = makePagedDatabase(dir);
    auto db = connect_with_busy_timeout(path);
    ASSERT_TRUE(db.ok()) << db.error().text().toStdString();
    EXPECT_EQ(db->scalar("SELECT lexmera_busy_timeout()")->toInt(), 5000);

    auto fast = connect_with_busy_timeout(path, 2.5);
    ASSERT_TRUE(fast.ok());
    EXPECT_EQ(fast->scalar("SELECT lexmera_busy_timeout()")->toInt(), 2500);

    auto stmt = db->prepare("SELECT id, word FROM t WHERE id = ?");
    ASSERT_TRUE(stmt.ok());
    stmt->bind(1, 7);
    ASSERT_EQ(stmt->step(), Statement::Step::Row);
    EXPECT_EQ(stmt->value(QStringLiteral("word")).toString(), QStringLiteral("word00007"));
    EXPECT_EQ(stmt->value(1).toString(), QStringLiteral("word00007"));
    EXPECT_EQ(stmt->columnIndex(QStringLiteral("id")), 0);
    EXPECT_EQ(stmt->columnIndex(QStringLiteral("nope")), -1);
    EXPECT_FALSE(stmt->value(QStringLiteral("nope")).isValid());
}

TEST(Connection, MissingFileIsAnErrorAndNotCreated)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("gone.db");
    auto db = connect_with_busy_timeout(path);
    EXPECT_FALSE(db.ok());
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(Connection, LockedDatabaseFailsAfterTimeoutWithBusyError)
{
    QTemporaryDir dir;
    const QString path = makePagedDatabase(dir);
    auto holder = SqliteDb::open(path);
    ASSERT_TRUE(holder.ok());
    ASSERT_TRUE(holder->exec("BEGIN EXCLUSIVE").ok());

    auto db = connect_with_busy_timeout(path, 0.05);
    ASSERT_TRUE(db.ok());
    Status read = countRows(*db);
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(is_database_locked_error(read.error()));
    EXPECT_FALSE(is_database_malformed_error(read.error()));
    Status write = db->exec("INSERT INTO t VALUES (-1, 'x')");
    ASSERT_FALSE(write.ok());
    EXPECT_TRUE(is_database_locked_error(write.error()));

    ASSERT_TRUE(holder->exec("ROLLBACK").ok());
    EXPECT_TRUE(countRows(*db).ok());
}

TEST(Connection, WaitsForALockThatIsReleasedInTime)
{
    QTemporaryDir dir;
    const QString path = makePagedDatabase(dir);
    std::promise<void> locked;
    std::thread holder([&] {
        auto other = SqliteDb::open(path);
        if (other.ok())
            other->exec("BEGIN EXCLUSIVE");
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (other.ok())
            other->exec("COMMIT");
    });
    locked.get_future().wait();
    auto db = connect_with_busy_timeout(path);
    ASSERT_TRUE(db.ok());
    Status write = db->exec("INSERT INTO t VALUES (-1, 'x')");
    holder.join();
    EXPECT_TRUE(write.ok()) << write.error().text().toStdString();
}

// The busy message states the wait a statement really had: the timeout's
// length when it waited it out, nothing when SQLite refused it at once (a
// read transaction that turns into a write while another connection writes).
// A write transaction begun IMMEDIATE waits instead of being refused.
TEST(Connection, TheBusyWaitIsMeasured)
{
    QTemporaryDir dir;
    const QString path = makePagedDatabase(dir);
    auto writer = SqliteDb::open(path);
    ASSERT_TRUE(writer.ok());
    ASSERT_TRUE(writer->exec("BEGIN IMMEDIATE; INSERT INTO t VALUES (-1, 'w')").ok());

    auto db = connect_with_busy_timeout(path, 0.2);
    ASSERT_TRUE(db.ok());

    // A read that turns into a write: refused at once.
    const quint64 waitsBefore = busyWaitsBegun();
    {
        const BusyWaitRun run;
        ASSERT_TRUE(db->exec("BEGIN").ok());
        ASSERT_TRUE(countRows(*db).ok());
        Status write = db->exec("INSERT INTO t VALUES (-2, 'x')");
        ASSERT_FALSE(write.ok());
        EXPECT_TRUE(is_database_locked_error(write.error()));
        EXPECT_EQ(busyWaitsBegun(), waitsBefore);
        EXPECT_EQ(run.waitedSeconds(), 0.0);
        EXPECT_TRUE(
            format_database_locked_message("Word List", "build the word list", run.waitedSeconds())
                .contains("waited for up to 0.0 seconds"));
        ASSERT_TRUE(db->exec("ROLLBACK").ok());
    }

    // A write transaction begun IMMEDIATE waits for the writer, here until
    // its timeout, and says so.
    {
        const BusyWaitRun run;
        {
            Transaction transaction(*db, true);
            const Status begun = transactionBegun(transaction, *db);
            ASSERT_FALSE(begun.ok());
            EXPECT_TRUE(is_database_locked_error(begun.error()));
        }
        EXPECT_GT(busyWaitsBegun(), waitsBefore);
        EXPECT_GE(run.waitedSeconds(), 0.2);
    }

    // Once the writer is done, it begins.
    ASSERT_TRUE(writer->exec("COMMIT").ok());
    Transaction transaction(*db, true);
    EXPECT_TRUE(transactionBegun(transaction, *db).ok());
    EXPECT_TRUE(db->exec("INSERT INTO t VALUES (-3, 'y')").ok());
    EXPECT_TRUE(transaction.commit().ok());
    EXPECT_EQ(db->scalar("PRAGMA integrity_check")->toString(), QString("ok"));
}

// Inside a run, once a wait has given up, the run waits for no other lock
// and states the wait it made; outside one, and after it, every wait has its
// whole timeout.
TEST(Connection, ARunWaitsOutItsTimeoutOnce)
{
    QTemporaryDir dir;
    const QString path = makePagedDatabase(dir);
    auto writer = SqliteDb::open(path);
    ASSERT_TRUE(writer.ok());
    ASSERT_TRUE(writer->exec("BEGIN EXCLUSIVE").ok());
    auto db = connect_with_busy_timeout(path, 0.2);
    ASSERT_TRUE(db.ok());
    const auto locked = [&] {
        const Status read = countRows(*db);
        return !read.ok() && is_database_locked_error(read.error());
    };

    quint64 waits = busyWaitsBegun();
    ASSERT_TRUE(locked());
    ASSERT_TRUE(locked());
    EXPECT_EQ(busyWaitsBegun(), waits + 2) << "outside a run, each lock is waited for";

    {
        const BusyWaitRun run;
        EXPECT_FALSE(run.gaveUp());
        waits = busyWaitsBegun();
        ASSERT_TRUE(locked());
        EXPECT_EQ(busyWaitsBegun(), waits + 1);
        EXPECT_TRUE(run.gaveUp());
        waits = busyWaitsBegun();
        {
            const BusyWaitRun inner; // part of the same run
            ASSERT_TRUE(locked());
            ASSERT_TRUE(locked());
            EXPECT_TRUE(inner.gaveUp());
        }
        EXPECT_EQ(busyWaitsBegun(), waits) << "no lock is waited for again";
        EXPECT_GE(run.waitedSeconds(), 0.2);
    }
    waits = busyWaitsBegun();
    ASSERT_TRUE(locked());
    EXPECT_EQ(busyWaitsBegun(), waits + 1) << "after the run, a lock is waited for again";
}

// A run's helper threads share its waits: waits at the same time count
// once, as the user waited them, and once one of them has given up, a lock
// met by another of its threads fails at once.
TEST(Connection, HelperThreadsOfARunShareItsWaitsAndItsLastRound)
{
    QTemporaryDir dir;
    const QString path = makePagedDatabase(dir);
    auto writer = SqliteDb::open(path);
    ASSERT_TRUE(writer.ok());
    ASSERT_TRUE(writer->exec("BEGIN EXCLUSIVE").ok());

    const BusyWaitRun run;
    const BusyWaitRun::Share share = BusyWaitRun::current();
    // Two helpers wait for the same lock at the same time, each on a
    // connection of its own.
    std::promise<void> go;
    std::shared_future<void> start = go.get_future().share();
    auto helper = [&] {
        const BusyWaitRun part(share);
        auto db = connect_with_busy_timeout(path, 0.3);
        if (!db)
            return false;
        start.wait();
        const Status read = countRows(*db);
        return !read.ok() && is_database_locked_error(read.error());
    };
    auto first = std::async(std::launch::async, helper);
    auto second = std::async(std::launch::async, helper);
    go.set_value();
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());
    EXPECT_TRUE(run.gaveUp());
    EXPECT_GE(run.waitedSeconds(), 0.3);
    EXPECT_LT(run.waitedSeconds(), 0.6) << "two waits at once count once";

    // The run's own thread, a connection of its own: no wait.
    auto db = connect_with_busy_timeout(path, 0.3);
    ASSERT_TRUE(db.ok());
    const quint64 waits = busyWaitsBegun();
    EXPECT_FALSE(countRows(*db).ok());
    EXPECT_EQ(busyWaitsBegun(), waits);
}

TEST(Connection, DamagedDatabasesAreRecognised)
{
    QTemporaryDir dir;

    // Garbage over the root page of table t.
    const QString damagedPage = makePagedDatabase(dir, "page.db");
    {
        QFile f(damagedPage);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(4096));
        f.write(QByteArray(64, '\xff'));
    }
    auto db = connect_with_busy_timeout(damagedPage);
    ASSERT_TRUE(db.ok());
    Status read = countRows(*db);
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(is_database_malformed_error(read.error())) << read.error().text().toStdString();
    EXPECT_FALSE(is_database_locked_error(read.error()));

    // A schema entry whose SQL no longer parses: the open, which reads the
    // schema, names the file damaged in words.
    const QString damagedSchema = makePagedDatabase(dir, "schema.db");
    {
        auto w = SqliteDb::open(damagedSchema);
        ASSERT_TRUE(w.ok());
        ASSERT_TRUE(w->exec("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
                            "'CREATE TABLE t (' WHERE name = 't'")
                        .ok());
    }
    auto db2 = connect_with_busy_timeout(damagedSchema);
    ASSERT_FALSE(db2.ok());
    EXPECT_EQ(db2.error().text(), "The corpus database \"" + damagedSchema +
                                      "\" is damaged. Restore the corpus from a copy or build it "
                                      "again.");
}

TEST(Connection, ErrorTextTests)
{
    EXPECT_TRUE(is_database_locked_error(QStringLiteral("Database Is Locked")));
    EXPECT_FALSE(is_database_locked_error(QStringLiteral("database table is locked: t")));
    EXPECT_TRUE(is_database_malformed_error(QStringLiteral("DATABASE DISK IMAGE IS MALFORMED")));
    EXPECT_TRUE(is_database_malformed_error(QStringLiteral("malformed database schema (t)")));
    EXPECT_FALSE(is_database_malformed_error(QStringLiteral("no such table: t")));
    // The sentence with which every open of a file recorded as damaged fails,
    // alone or within other words; not another sentence about a corpus.
    EXPECT_TRUE(is_database_malformed_error(damagedCorpusMessage("/c/x.db")));
    EXPECT_TRUE(is_database_malformed_error(damagedCorpusMessage(QString())));
    EXPECT_TRUE(is_database_malformed_error(
        makeError("Error creating the word list.", leftoverJournalDamageMessage("/c/x.db"))));
    EXPECT_FALSE(is_database_malformed_error(
        QStringLiteral("The corpus database \"/c/x.db\" is damaged, but nothing else is said.")));
    // Both texts of an Error count.
    EXPECT_TRUE(is_database_locked_error(makeError("A statement failed.", "database is locked")));
}

TEST(Connection, Messages)
{
    EXPECT_EQ(format_database_locked_message("Word List", "build the word list"),
              QStringLiteral("Word List could not build the word list because the corpus "
                             "database is busy.\n\nAnother tool is currently writing to this "
                             "corpus. SQLite waited for up to 5.0 seconds before giving up. "
                             "Please wait and try again."));
    EXPECT_TRUE(format_database_locked_message("N-Gram", "build the n-gram list", 2.5)
                    .contains("up to 2.5 seconds"));
    EXPECT_TRUE(format_database_locked_message("Collocates")
                    .startsWith("Collocates could not complete this task because"));
    EXPECT_EQ(format_database_malformed_message("Keyword List", "build the keyword list"),
              QStringLiteral("Keyword List could not build the keyword list because the corpus "
                             "database appears to be corrupted or invalid.\n\nSQLite reported "
                             "that the database disk image is malformed. Please rebuild, "
                             "reimport, or re-download the corpus and try again."));
    // A name holding a placeholder is not expanded twice.
    EXPECT_TRUE(format_database_malformed_message("%2 tool").startsWith("%2 tool could not"));
}

// Pages of dropped tables go back to the file system only in a file made with
// incremental auto-vacuum; any other file keeps them free for later writes.
TEST(Connection, FreeDroppedPagesShrinksOnlyIncrementalFiles)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *mode;
        bool gives;
    };
    for (const Case c : {Case{"INCREMENTAL", true}, Case{"NONE", false}}) {
        SCOPED_TRACE(c.mode);
        const QString path = dir.filePath(QStringLiteral("%1.db").arg(QLatin1String(c.mode)));
        {
            auto db = SqliteDb::open(path, SqliteDb::Mode::ReadWriteCreate);
            ASSERT_TRUE(db.ok());
            ASSERT_TRUE(db->exec(QStringLiteral("PRAGMA auto_vacuum = %1").arg(c.mode)).ok());
            ASSERT_TRUE(db->exec("CREATE TABLE kept (x); CREATE TABLE result (id INTEGER, "
                                 "word TEXT); WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT "
                                 "i + 1 FROM n WHERE i < 5000) INSERT INTO result SELECT i, "
                                 "printf('word%05d', i) FROM n")
                            .ok());
        }
        auto db = connect_with_busy_timeout(path);
        ASSERT_TRUE(db.ok());
        const qint64 before = db->scalar("PRAGMA page_count")->toLongLong();
        ASSERT_TRUE(db->exec("DROP TABLE result").ok());
        const qint64 dropped = db->scalar("PRAGMA freelist_count")->toLongLong();
        ASSERT_GT(dropped, 10);

        auto freed = freeDroppedPages(*db);
        ASSERT_TRUE(freed.ok()) << freed.error().text().toStdString();
        const qint64 after = db->scalar("PRAGMA page_count")->toLongLong();
        if (c.gives) {
            EXPECT_EQ(*freed, dropped);
            EXPECT_EQ(after, before - dropped);
            EXPECT_EQ(db->scalar("PRAGMA freelist_count")->toLongLong(), 0);
            EXPECT_EQ(QFileInfo(path).size(), after * db->scalar("PRAGMA page_size")->toLongLong());
        } else {
            EXPECT_EQ(*freed, 0);
            EXPECT_EQ(after, before);
            EXPECT_EQ(db->scalar("PRAGMA freelist_count")->toLongLong(), dropped);
        }
        EXPECT_TRUE(db->tableExists("kept"));
        EXPECT_EQ(db->scalar("PRAGMA auto_vacuum")->toInt(), c.gives ? 2 : 0);
        EXPECT_EQ(db->scalar("PRAGMA integrity_check")->toString(), QString("ok"));
    }
}
