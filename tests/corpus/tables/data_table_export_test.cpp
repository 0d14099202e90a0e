// The data-table export: CSV in the Excel dialect inside a stored ZIP,
// numbers in their shortest round-trip form, missing tables left out
// silently and unreadable ones named, total failures reported with any
// earlier archive kept, the stop, and the job that runs it in a thread.
#include "corpus/store/sqlite_db.h"
#include "corpus/tables/data_table_export.h"
#include "corpus/tables/data_table_export_job.h"

#include "../../child_program.h"
#include "../../manager/full_disk.h"
#include "../zip_entries.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace lexmera {
namespace {

// ASSERT_TRUE here leaves only this helper, not the calling test. WriteOnly truncates, so an
// existing archive is replaced by these bytes.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// Each test's database is named c.db, which is why every directory listing below expects "c.db".
// EXPECT rather than ASSERT keeps the path returned even when the SQL fails.
QString makeDb(const QTemporaryDir &dir, const QString &sql)
{
    const QString path = dir.filePath("c.db");
    auto d = SqliteDb::open(path, SqliteDb::Mode::ReadWriteCreate);
    EXPECT_TRUE(d.ok());
    EXPECT_TRUE(d->exec(sql).ok()) << d->errorMessage().toStdString();
    return path;
}

DataTableExportRequest requestFor(const QString &db, const QStringList &tables, const QString &zip)
{
    DataTableExportRequest r;
    r.databasePath = db;
    r.tables = tables;
    r.zipPath = zip;
    return r;
}

TEST(DataTableExport, CsvTablesInOneStoredZip)
{
    QTemporaryDir dir;
    // Column values are chosen to force CSV quoting: a comma, double quotes, an embedded newline
    // with a non-ASCII letter, NULLs and reals.
    const QString db = makeDb(dir, "CREATE TABLE corpus_info (name TEXT, n INTEGER);"
                                   "INSERT INTO corpus_info VALUES ('a,b', 3);"
                                   "CREATE TABLE wordlist (type TEXT, freq INTEGER, x REAL);"
                                   "INSERT INTO wordlist VALUES ('say \"hi\"', 2, 0.5);"
                                   "INSERT INTO wordlist VALUES (NULL, 1, NULL);"
                                   "INSERT INTO wordlist VALUES ('two\nlines \xc3\xa9', 1, 1.0);");
    const QString zip = dir.filePath("out.zip");
    // A stale file at the archive path checks that a successful export replaces it completely.
    writeFile(zip, "old");
    // wordlist_info is never created, yet the call succeeds, and the archive's entries keep the
    // request order minus the missing name.
    ASSERT_TRUE(save_datatables(db, {"corpus_info", "wordlist_info", "wordlist"}, zip).ok());
    EXPECT_EQ(zipEntryNames(zip), (QStringList{"corpus_info.csv", "wordlist.csv"}));
    EXPECT_EQ(zipEntry(zip, "corpus_info.csv"), QByteArray("name,n\r\n\"a,b\",3\r\n"));
    // Traced: 'say "hi"' becomes "say ""hi""" in quotes, the NULL type and NULL x become empty
    // fields (",1,"), and the embedded newline stays raw inside quotes. The é bytes pass through
    // unchanged, and 1.0 keeps its ".0". Records end in CRLF.
    EXPECT_EQ(zipEntry(zip, "wordlist.csv"),
              QByteArray("type,freq,x\r\n\"say \"\"hi\"\"\",2,0.5\r\n,1,\r\n"
                         "\"two\nlines \xc3\xa9\",1,1.0\r\n"));
    // Nothing staged is left beside the archive.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"c.db", "out.zip"}));

    // An unreadable database leaves the archive at the path as it was.
    EXPECT_FALSE(save_datatables(dir.filePath("none.db"), {"corpus_info"}, zip).ok());
    // The archive still holds the first export's contents, so the failed call neither removed nor
    // truncated it.
    EXPECT_EQ(zipEntry(zip, "corpus_info.csv"), QByteArray("name,n\r\n\"a,b\",3\r\n"));
}

TEST(DataTableExport, RealsInShortestRoundTripFormWithExponentsByMagnitude)
{
    const struct
    {
        double value;
        const char *text;
    } cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e-4, "0.0001"},
        {9.99e-5, "9.99e-05"},
        {1e-5, "1e-05"},
        {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e+16"},
        {-1.5e300, "-1.5e+300"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto &c : cases) {
        // Cases cover the switch to exponents: 1e-4 stays fixed, 9.99e-5 does not, and
        // 9999999999999998.0 stays fixed while 1e16 does not. Exponents carry a sign and at least
        // two digits, and integral fixed values keep ".0".
        EXPECT_EQ(csvReal(c.value), c.text) << c.text;
        // Zeros, inf and nan are left out of the round trip: nan never compares equal, and -0.0 ==
        // 0.0 would hide a lost sign anyway.
        if (std::isfinite(c.value) && c.value != 0) {
            EXPECT_EQ(std::strtod(csvReal(c.value).c_str(), nullptr), c.value) << c.text;
        }
    }
}

TEST(DataTableExport, RecordsKeepEveryRowAndQuoteOnlyWhatNeedsIt)
{
    CsvRecordWriter out;
    // Expected output shows the lone null written as "" in quotes.
    out.null(); // a record of one empty field must not read back as a blank line
    out.endRecord();
    out.integer(-42);
    out.text(QString("tab\there"));
    out.text(QString("cr\rhere"));
    out.text(QString(""));
    out.endRecord();
    // Traced: the tab is not quoted, the carriage return is, and the trailing empty text is an
    // unquoted empty field, because its record has other fields.
    EXPECT_EQ(out.buffer(), "\"\"\r\n-42,tab\there,\"cr\rhere\",\r\n");
}

TEST(DataTableExport, TotalFailuresAreErrorsAndKeepAnEarlierArchive)
{
    QTemporaryDir dir;
    const QString db = makeDb(dir, "CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1);");
    const QString zip = dir.filePath("keep.zip");
    writeFile(zip, "earlier archive");
    // 4096 'x' bytes are a file that exists but does not open as a database.
    writeFile(dir.filePath("garbage.db"), QByteArray(4096, 'x'));
    // A regular file named "file" makes "file/out.zip" a path whose folder cannot exist.
    writeFile(dir.filePath("file"), "a file, not a folder");

    const struct
    {
        const char *name;
        DataTableExportRequest request;
    } cases[] = {
        {"not a database", requestFor(dir.filePath("garbage.db"), {"t"}, zip)},
        {"no table at all", requestFor(db, {"missing"}, zip)},
        {"archive folder is a file", requestFor(db, {"t"}, dir.filePath("file/out.zip"))},
        {"archive path is a folder", requestFor(db, {"t"}, dir.path())},
    };
    for (const auto &c : cases) {
        Result<DataTableExportReport> r = exportDataTables(c.request);
        ASSERT_FALSE(r.ok()) << c.name;
        // Only the prefix is fixed, so each case may add its own detail after kDataTablesNotSaved.
        EXPECT_TRUE(r.error().message.startsWith(kDataTablesNotSaved)) << c.name;
        EXPECT_EQ(readFile(zip), "earlier archive") << c.name;
    }
}

TEST(DataTableExport, AFullDiskWhileStagingIsNamedWithTheArchive)
{
    // Outside the full-disk run this test only hands off to runInsideFullDiskNamespace and
    // returns; its checks run inside that run.
    if (!insideFullDiskRun()) {
        runInsideFullDiskNamespace();
        return;
    }
    // The archive, and so its staging folder, on a small disk with no room
    // left: a small table fails when it is flushed at its end, a large one on
    // the way.
    QTemporaryDir dir;
    const QString db = makeDb(dir, "CREATE TABLE small (a TEXT); INSERT INTO small VALUES ('x');"
                                   "CREATE TABLE large AS WITH RECURSIVE n(i) AS (SELECT 1 "
                                   "UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
                                   "SELECT i, printf('%040d', i) AS text FROM n;");
    const QString disk = dir.filePath("disk");
    ASSERT_TRUE(mountSmallDisk(disk, 16));
    const QString zip = disk + "/tables.zip";
    // The earlier archive is written before the disk is filled, so it exists while no room is left
    // for staging.
    writeFile(zip, "earlier archive");
    fillSmallDisk(disk);
    for (const char *table : {"small", "large"}) {
        Result<DataTableExportReport> r = exportDataTables(requestFor(db, {table}, zip));
        ASSERT_FALSE(r.ok()) << table;
        // Both tables give the same text naming the archive path, not the staging location,
        // whether the failure came at the end flush or midway.
        EXPECT_EQ(r.error().text(), QString(kDataTablesNotSaved) + "\n\nThe disk is full: " + zip)
            << table;
        EXPECT_EQ(readFile(zip), "earlier archive") << table;
    }
    // Only filler and the earlier archive remain, so the failed staging left no folder or partial
    // file on the disk.
    EXPECT_EQ(QDir(disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"filler", "tables.zip"}));
}

// The full-disk test above as the test runner runs it, with a temporary
// folder of its own: once it has ended, nothing it made is left there (the
// small disk's folder included, which its QTemporaryDir cannot remove while
// the disk is mounted).
TEST(DataTableExport, AFullDiskRunLeavesNothingInTheTemporaryFolder)
{
    // Skipping inside the child run keeps this test from starting itself again.
    if (insideFullDiskRun())
        GTEST_SKIP() << "runs only in the outer run";
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // env sets TMPDIR for the child, so the inner test's QTemporaryDir is created inside tmp and
    // anything it leaves shows up in the listing below.
    ChildProgram run("env",
                     {"TMPDIR=" + tmp.path(), QCoreApplication::applicationFilePath(),
                      "--gtest_filter=DataTableExport.AFullDiskWhileStagingIsNamedWithTheArchive"},
                     "the full-disk run");
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.closeInputAndWait());
    const QString said = QString::fromLocal8Bit(run.output());
    // A skip in the child is passed on as a skip here rather than a failure.
    if (said.contains("[  SKIPPED ]"))
        GTEST_SKIP() << "no user and mount namespace here";
    ASSERT_TRUE(said.contains("[  PASSED  ] 1 test")) << said.toStdString();
    const QStringList left =
        QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_TRUE(left.isEmpty()) << "left behind: " << left.join(", ").toStdString();
}

TEST(DataTableExport, ATableLockedMeanwhileIsNamedAndTheOthersAreWritten)
{
    QTemporaryDir dir;
    const QString db = makeDb(dir, "CREATE TABLE a (x INTEGER); INSERT INTO a VALUES (1);"
                                   "CREATE TABLE b (y INTEGER); INSERT INTO b VALUES (2);");
    auto locker = SqliteDb::open(db);
    ASSERT_TRUE(locker.ok());
    DataTableExportControl control;
    // A 50 ms busy timeout makes the read of the locked table give up quickly instead of waiting.
    control.busyTimeoutMs = 50;
    // The exclusive lock is taken only as "b" starts, after "a" has been read, so "a" is written
    // and "b" fails. The ASSERT inside the lambda leaves only the lambda.
    control.tableStarted = [&](const QString &table) {
        if (table == "b") {
            ASSERT_TRUE(locker->exec("BEGIN EXCLUSIVE").ok());
        }
    };
    const QString zip = dir.filePath("out.zip");
    Result<DataTableExportReport> r = exportDataTables(requestFor(db, {"a", "b"}, zip), control);
    // Released whatever the export returned, before any assertion can end the test.
    locker->exec("ROLLBACK");
    ASSERT_TRUE(r.ok()) << r.error().text().toStdString();
    EXPECT_EQ(r->entries, QStringList{"a.csv"});
    ASSERT_EQ(r->leftOut.size(), 1);
    // Left-out entries take the form "table: reason", and the reason here mentions the lock.
    EXPECT_TRUE(r->leftOut.first().startsWith("b: ")) << r->leftOut.first().toStdString();
    EXPECT_TRUE(r->leftOut.first().contains("locked")) << r->leftOut.first().toStdString();
    EXPECT_TRUE(leftOutTablesWarning(*r).contains("b: "));
    EXPECT_EQ(zipEntryNames(zip), QStringList{"a.csv"});
}

TEST(DataTableExport, ProgressRisesToTheEndAndAStopWritesNothing)
{
    QTemporaryDir dir;
    // The 300 inserts run in one transaction, so the database has many rows for progress to be
    // reported over.
    QString sql = "BEGIN; CREATE TABLE t (a INTEGER);";
    for (int i = 0; i < 300; ++i)
        sql += QString("INSERT INTO t VALUES (%1);").arg(i);
    sql += "COMMIT;";
    const QString db = makeDb(dir, sql);
    const QString zip = dir.filePath("out.zip");

    QList<int> seen;
    DataTableExportControl control;
    control.progress = [&](int p) { seen << p; };
    Result<DataTableExportReport> r = exportDataTables(requestFor(db, {"t"}, zip), control);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->rows, 300);
    EXPECT_GT(r->archiveBytes, 0);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last(), 100);
    // Progress must never go down and must end at exactly 100.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    // Kept so that the stopped run below can be shown to leave this archive byte for byte.
    const QByteArray first = readFile(zip);
    std::atomic<bool> stop{false};
    control.stop = &stop;
    // The stop is raised when the table starts, so the export sees it after it has begun work.
    control.tableStarted = [&](const QString &) { stop = true; };
    r = exportDataTables(requestFor(db, {"t"}, zip), control);
    ASSERT_FALSE(r.ok());
    // A stop's message equals kDataTablesStopped exactly; it does not start with
    // kDataTablesNotSaved.
    EXPECT_EQ(r.error().message, kDataTablesStopped);
    EXPECT_EQ(readFile(zip), first);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"c.db", "out.zip"}));
}

TEST(DataTableExport, TheJobRunsInAThreadAndItsOwnerWaitsForIt)
{
    QTemporaryDir dir;
    const QString db = makeDb(dir, "CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (7);");
    const QString zip = dir.filePath("out.zip");
    DataTableExportJob job;
    QList<int> progress;
    std::optional<DataTableExportOutcome> outcome;
    QEventLoop loop;
    QObject::connect(&job, &DataTableExportJob::progress, [&](int p) { progress << p; });
    QObject::connect(&job, &DataTableExportJob::finished, [&](const DataTableExportOutcome &o) {
        outcome = o;
        loop.quit();
    });
    // "gone" does not exist, which the outcome below shows gives neither an error nor a warning.
    ASSERT_TRUE(job.start(requestFor(db, {"t", "gone"}, zip)).ok());
    EXPECT_TRUE(job.isRunning());
    // A second start while the first job runs is refused and does not disturb the first.
    EXPECT_FALSE(job.start(requestFor(db, {"t"}, zip)).ok()) << "one export at a time";
    // If finished never arrives, the loop quits after 20 s and ASSERT_TRUE(outcome) fails instead
    // of the test hanging.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->ok) << outcome->error.toStdString();
    EXPECT_TRUE(outcome->warning.isEmpty()) << "a missing table is no warning";
    EXPECT_FALSE(job.isRunning());
    // value() returns 0 on an empty list, so no progress at all fails this check without an
    // out-of-range access.
    EXPECT_EQ(progress.value(progress.size() - 1), 100);
    EXPECT_EQ(zipEntry(zip, "t.csv"), QByteArray("a\r\n7\r\n"));

    // Destroyed while it may still run: stopped and waited for; whatever it
    // reached, no partial file is left.
    QFile::remove(zip);
    {
        DataTableExportJob dropped;
        // The job is destroyed at the closing brace while it may still be running.
        ASSERT_TRUE(dropped.start(requestFor(db, {"t"}, zip)).ok());
    }
    const QStringList left =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Depending on how far the job got, either no archive or a complete one is acceptable; any
    // other entry is a leftover.
    EXPECT_TRUE(left == QStringList{"c.db"} || left == (QStringList{"c.db", "out.zip"}))
        << left.join(' ').toStdString();
}

} // namespace
} // namespace lexmera
