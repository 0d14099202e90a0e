// A read of a corpus kept open by its thread: beside another program that
// commits in a loop, the connections that read the file under it never wait
// for that writer; and a writer of this program that meets the hold is let
// through as soon as a read of the holding thread waits for it, instead of
// both waiting until one of them gives up.
#include "../commit_loop_writer.h"
#include "paged_database.h"

#include "corpus/store/connection.h"
#include "corpus/store/held_corpus_read.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace lexmera;

namespace {

// The rows of t, read through a connection of its own; -1 on a failure.
int countRows(const QString &path)
{
    auto db =
        connect_with_busy_timeout(path, DEFAULT_DB_LOCK_TIMEOUT_SECONDS, SqliteDb::Mode::ReadOnly);
    if (!db)
        return -1;
    auto rows = db->scalar("SELECT COUNT(*) FROM t");
    return rows ? rows->toInt() : -1;
}

} // namespace

// The writer holds its lock 15 ms and leaves the file free 5 ms: a read that
// takes its own lock meets the hold about three times in four.
TEST(HeldCorpusRead, ReadsUnderItWaitForNoWriterOfAnotherProgram)
{
    QTemporaryDir dir;
    const QString path = makePagedDatabase(dir);
    CommitLoopWriter writer(path, 15, 5);
    ASSERT_TRUE(writer.start());

    Result<HeldCorpusRead> held = HeldCorpusRead::begin(path); // waits for a free moment
    ASSERT_TRUE(held.ok()) << held.error().text().toStdString();
    ASSERT_TRUE(held->isHeld());
    const quint64 waitsBefore = busyWaitsBegun();
    for (int read = 0; read < 20; ++read) {
        ASSERT_EQ(countRows(path), kPagedDatabaseRows) << read;
        // The reads spread over several of the writer's periods.
        std::this_thread::sleep_for(std::chrono::milliseconds(7));
    }
    EXPECT_EQ(busyWaitsBegun() - waitsBefore, 0u);

    held->end();
    EXPECT_FALSE(held->isHeld());
    ASSERT_TRUE(writer.stop());
    EXPECT_GT(writer.committed(), 1);
}

// A tab's search writing its tables while the pick's read is held: its
// commit waits for the hold, and the next read of the holding thread waits for
// the commit. The read's wait ends the hold, so both go through.
TEST(HeldCorpusRead, AWriterOfThisProgramIsLetThroughByTheNextReadThatWaits)
{
    QTemporaryDir dir;
    const QString path = makePagedDatabase(dir);
    Result<HeldCorpusRead> held = HeldCorpusRead::begin(path);
    ASSERT_TRUE(held.ok()) << held.error().text().toStdString();

    const quint64 waitsBefore = busyWaitsBegun();
    std::promise<Status> written;
    std::future<Status> write = written.get_future();
    std::thread writer([&] {
        auto db = connect_with_busy_timeout(path);
        written.set_value(db ? db->exec("BEGIN IMMEDIATE; INSERT INTO t VALUES (0, 'new'); COMMIT")
                             : db.error());
    });
    // The commit waits for the hold.
    const QDeadlineTimer deadline(30000);
    while (busyWaitsBegun() == waitsBefore &&
           write.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready &&
           !deadline.hasExpired()) {
    }
    EXPECT_TRUE(held->isHeld());

    EXPECT_EQ(countRows(path), kPagedDatabaseRows + 1);
    writer.join();
    const Status wrote = write.get();
    EXPECT_TRUE(wrote.ok()) << wrote.error().text().toStdString();
    EXPECT_FALSE(held->isHeld());
}
