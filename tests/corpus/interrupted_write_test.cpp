// Opening a database that a writer killed in the middle of its write left
// behind: the open undoes the unfinished write (or says in words that the
// file must be repaired where it cannot), and never disturbs a writer that is
// still alive.
#include "corpus/connection.h"
#include "corpus/corpus_info.h"
#include "corpus/sqlite_db.h"

#include "../test_files.h"
#include "killed_writer.h"
#include "simple_build.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace lexmera;

namespace {

// A corpus of a few hundred sentences built by the real creator in FOLDER.
QString buildCorpus(const QString &folder)
{
    QByteArray text;
    for (int i = 0; i < 300; ++i)
        text += "The cat sat on the mat and the dog ran in the park.\n";
    const QString file = writeTestFile(folder + "/texts/one.txt", text);
    const auto built = buildRawFilesCorpus(simpleBuildParams(folder, {file}), {});
    EXPECT_TRUE(built && !built->noFiles);
    return folder + "/c.db";
}

} // namespace

TEST(InterruptedWrite, TheOpenUndoesTheUnfinishedWriteOfAKilledWriter)
{
    const struct
    {
        const char *name;
        WriterLog log;
        SqliteDb::Mode mode;
    } cases[] = {
        {"journal, read-only", WriterLog::RollbackJournal, SqliteDb::Mode::ReadOnly},
        {"journal, read-write", WriterLog::RollbackJournal, SqliteDb::Mode::ReadWrite},
        {"log, read-only", WriterLog::WriteAheadLog, SqliteDb::Mode::ReadOnly},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString corpus = buildCorpus(dir.path());
        const QStringList before = databaseContents(corpus);
        ASSERT_GT(before.size(), 20);
        ASSERT_TRUE(killWriterMidWrite(corpus, c.log));
        const QString side = corpus + (c.log == WriterLog::WriteAheadLog ? "-wal" : "-journal");
        ASSERT_TRUE(QFileInfo::exists(side));

        {
            auto db = connect_with_busy_timeout(corpus, DEFAULT_DB_LOCK_TIMEOUT_SECONDS, c.mode);
            ASSERT_TRUE(db) << db.error().text().toStdString();
            const auto info = readCorpusInfo(*db);
            ASSERT_TRUE(info) << info.error().text().toStdString();
            EXPECT_EQ(info->text("full_name"), "c");
            EXPECT_EQ(db->scalar("SELECT count(*) FROM sqlite_master WHERE name = "
                                 "'killed_writer_ballast'")
                          ->toInt(),
                      0);
        }
        if (c.log == WriterLog::RollbackJournal)
            EXPECT_FALSE(QFileInfo::exists(side)) << "rolled back and gone";
        EXPECT_EQ(integrityCheck(corpus), QStringList{"ok"});
        EXPECT_EQ(databaseContents(corpus), before);
    }
}

// A journal whose writer still runs (and holds its lock) is no left-over:
// opening the file read-only, as a reader may at any time, leaves the
// journal and the file as they are; the write is undone only once the writer
// is gone.
TEST(InterruptedWrite, AReaderLeavesTheJournalOfALiveWriterAlone)
{
    QTemporaryDir dir;
    const QString corpus = buildCorpus(dir.path());
    const QStringList before = databaseContents(corpus);
    KilledWriter writer(corpus);
    ASSERT_TRUE(writer.start());
    const QByteArray journal = readTestFile(corpus + "-journal");
    const QByteArray file = readTestFile(corpus);
    ASSERT_FALSE(journal.isEmpty());
    {
        auto db = connect_with_busy_timeout(corpus, 0.2, SqliteDb::Mode::ReadOnly);
        if (db) {
            const auto info = readCorpusInfo(*db);
            ASSERT_FALSE(info) << "the writer holds the file";
            EXPECT_TRUE(is_database_locked_error(info.error()))
                << info.error().text().toStdString();
        }
    }
    EXPECT_TRUE(writer.running());
    EXPECT_EQ(readTestFile(corpus + "-journal"), journal);
    EXPECT_EQ(readTestFile(corpus), file);

    ASSERT_TRUE(writer.kill());
    auto db = SqliteDb::open(corpus, SqliteDb::Mode::ReadOnly);
    ASSERT_TRUE(db && readCorpusInfo(*db)) << db.error().text().toStdString();
    db->close();
    EXPECT_EQ(integrityCheck(corpus), QStringList{"ok"});
    EXPECT_EQ(databaseContents(corpus), before);
}

// Where the unfinished write cannot be undone (the folder is read-only), the
// open fails with a message in words that names the file and the way to
// repair it; once the folder may be written again, an open repairs it.
TEST(InterruptedWrite, AFileThatCannotBeRepairedInPlaceIsNamedWithTheWayToRepairIt)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes to read-only folders";
    QTemporaryDir dir;
    const QString folder = dir.filePath("ro");
    const QString corpus = buildCorpus(folder);
    const QStringList before = databaseContents(corpus);
    ASSERT_TRUE(killWriterMidWrite(corpus));
    {
        ReadOnlyFolder readOnly(folder);
        for (const SqliteDb::Mode mode : {SqliteDb::Mode::ReadOnly, SqliteDb::Mode::ReadWrite}) {
            auto db = SqliteDb::open(corpus, mode);
            ASSERT_FALSE(db);
            EXPECT_EQ(
                db.error().message,
                "The corpus database \"" + corpus +
                    "\" was left unfinished by an interrupted write and must be repaired before "
                    "it can be read. To repair it, give Lexmera permission to write to the file "
                    "and to its folder and open it again: the interrupted write is then undone.");
            EXPECT_EQ(db.error().detail, "");
        }
    }
    auto db = SqliteDb::open(corpus, SqliteDb::Mode::ReadOnly);
    ASSERT_TRUE(db && readCorpusInfo(*db));
    db->close();
    EXPECT_FALSE(QFileInfo::exists(corpus + "-journal"));
    EXPECT_EQ(integrityCheck(corpus), QStringList{"ok"});
    EXPECT_EQ(databaseContents(corpus), before);
}
