// Test helper: what a writer killed in the middle of a large transaction
// leaves beside a corpus, and the checks that tell a whole corpus from a
// damaged one. The image is taken while the writer's transaction is open (its
// cache spilled into the file, its journal written with synchronous off, so
// that the journal is hot at once), then the writer rolls back and the image
// is put in place: exactly the two files a crash at that moment leaves.
#pragma once

#include "corpus/sqlite_db.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

namespace lexmera {

namespace crashed_writer {

inline QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void putBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace crashed_writer

// Rows of the table "pad" that leaveHotJournal adds.
inline constexpr int kPadRows = 1500;

// Gives the corpus at PATH two committed tables, "notes" (some 50 KB) and
// "pad" (kPadRows random blobs of 1000 bytes), then leaves the file half way
// through a transaction that overwrites the blobs with zeros, with the hot
// journal that rolls it back at PATH + "-journal". Whole again, the corpus
// has no zero blob in "pad". The journal holds the first page (with the
// schema) and the pages of "pad", but none of "notes": played into any other
// corpus it leaves a schema whose "notes" pages are not there.
inline void leaveHotJournal(const QString &path)
{
    using namespace crashed_writer;
    QByteArray file;
    QByteArray journal;
    {
        auto db = SqliteDb::open(path);
        ASSERT_TRUE(db.ok()) << path.toStdString();
        ASSERT_TRUE(
            db->exec("CREATE TABLE notes (t TEXT); "
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                     "WHERE i < 100) INSERT INTO notes SELECT hex(randomblob(250)) FROM n"));
        ASSERT_TRUE(db->exec(QStringLiteral("CREATE TABLE pad (b BLOB); "
                                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                                            "i + 1 FROM n WHERE i < %1) "
                                            "INSERT INTO pad SELECT randomblob(1000) FROM n")
                                 .arg(kPadRows)));
        // The new table puts the first page (the schema) into the journal.
        ASSERT_TRUE(db->exec("PRAGMA cache_size = 10; PRAGMA synchronous = OFF; BEGIN; "
                             "CREATE TABLE unfinished (x); UPDATE pad SET b = zeroblob(1000)"));
        file = bytesOf(path);
        journal = bytesOf(path + "-journal");
        ASSERT_TRUE(db->exec("ROLLBACK"));
    }
    ASSERT_FALSE(journal.isEmpty()) << "the writer left no journal";
    putBytes(path, file);
    putBytes(path + "-journal", journal);
}

// The rows of PRAGMA integrity_check on the database at PATH, or the error.
inline QStringList integrityOf(const QString &path)
{
    auto db = SqliteDb::open(path);
    if (!db)
        return {db.error().text()};
    auto check = db->prepare("PRAGMA integrity_check");
    if (!check)
        return {check.error().text()};
    QStringList rows;
    for (;;) {
        const Statement::Step step = check->step();
        if (step == Statement::Step::Done)
            break;
        if (step == Statement::Step::Error)
            return rows << db->errorMessage();
        rows << check->text(0);
    }
    return rows;
}

// The number of zero blobs in "pad" of the database at PATH; -1 on an error.
inline int zeroPadRows(const QString &path)
{
    auto db = SqliteDb::open(path);
    if (!db)
        return -1;
    auto n = db->scalar("SELECT count(*) FROM pad WHERE b = zeroblob(1000)");
    return n ? n->toInt() : -1;
}

} // namespace lexmera
