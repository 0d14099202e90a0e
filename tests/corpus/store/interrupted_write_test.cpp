// Opening a database that a writer killed in the middle of its write left
// behind: the open undoes the unfinished write (or says in words that the
// file must be repaired where it cannot, and why: a folder it may not write
// to, or a read-only file system), and never disturbs a writer that is still
// alive.
#include "corpus/store/connection.h"
#include "corpus/store/sqlite_db.h"
#include "corpus/tables/corpus_info.h"

#include "../../manager/full_disk.h"
#include "../../test_files.h"
#include "../killed_writer.h"
#include "../simple_build.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

// An open of CORPUS, read-only as a reader's, undoes the unfinished write
// left there: the corpus reads, no journal stays beside it, and it is sound
// with its contents BEFORE the write.
void expectUndoneByAnOpen(const QString &corpus, const QStringList &before)
{
    auto db = SqliteDb::open(corpus, SqliteDb::Mode::ReadOnly);
    ASSERT_TRUE(db && readCorpusInfo(*db)) << db.error().text().toStdString();
    db->close();
    EXPECT_FALSE(QFileInfo::exists(corpus + "-journal")) << "rolled back and gone";
    EXPECT_EQ(integrityCheck(corpus), QStringList{"ok"});
    EXPECT_EQ(databaseContents(corpus), before);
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
        if (c.log == WriterLog::RollbackJournal) {
            EXPECT_FALSE(QFileInfo::exists(side)) << "rolled back and gone";
        }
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
    expectUndoneByAnOpen(corpus, before);
}

// Where the unfinished write cannot be undone because the folder is
// read-only, the open fails with a message in words that names the file and
// the way to repair it (not SQLite's "unable to open database file"); once the
// folder may be written again, an open repairs it. A log whose index ("-shm")
// is gone is such a file too: the index cannot be made there, so the file
// cannot be read until a connection that may write has recovered the log.
TEST(InterruptedWrite, AFileThatCannotBeRepairedInPlaceIsNamedWithTheWayToRepairIt)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes to read-only folders";
    const struct
    {
        const char *name;
        WriterLog log;
    } cases[] = {
        {"journal", WriterLog::RollbackJournal},
        {"log without its index", WriterLog::WriteAheadLog},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString folder = dir.filePath("ro");
        const QString corpus = buildCorpus(folder);
        const QStringList before = databaseContents(corpus);
        ASSERT_TRUE(killWriterMidWrite(corpus, c.log));
        if (c.log == WriterLog::WriteAheadLog) {
            ASSERT_TRUE(QFile::remove(corpus + "-shm"));
        }
        {
            ReadOnlyFolder readOnly(folder);
            for (const SqliteDb::Mode mode :
                 {SqliteDb::Mode::ReadOnly, SqliteDb::Mode::ReadWrite}) {
                auto db = SqliteDb::open(corpus, mode);
                ASSERT_FALSE(db);
                EXPECT_EQ(db.error().message,
                          "The corpus database \"" + corpus +
                              "\" was left unfinished by an interrupted write and must be "
                              "repaired before it can be read. To repair it, give Lexmera "
                              "permission to write to the file and to its folder and open it "
                              "again: the interrupted write is then undone.");
                EXPECT_EQ(db.error().detail, "");
            }
        }
        expectUndoneByAnOpen(corpus, before);
    }
}

// On a file system mounted read-only no permission lets the write be undone:
// the message names the read-only file system and the two ways out (a copy
// with the file that undoes the write, or a writable mount). Once the file
// system is writable again, an open repairs the file. A real tmpfs, mounted
// in a mount namespace of the test's own and remounted read-only.
TEST(InterruptedWrite, OnAReadOnlyFileSystemTheMessageSaysSo)
{
    if (!insideFullDiskRun()) {
        runInsideFullDiskNamespace();
        return;
    }
    QTemporaryDir dir;
    const QString mount = dir.filePath("mount");
    ASSERT_TRUE(mountSmallDisk(mount, 64 * 1024));
    const struct
    {
        const char *name;
        WriterLog log;
        const char *sideFiles;
    } cases[] = {
        {"journal", WriterLog::RollbackJournal, "\"c.db-journal\""},
        {"log without its index", WriterLog::WriteAheadLog, "\"c.db-wal\""},
    };
    QStringList corpora;
    QList<QStringList> before;
    for (const auto &c : cases) {
        const QString corpus = buildCorpus(mount + "/" + c.name);
        before << databaseContents(corpus);
        ASSERT_TRUE(killWriterMidWrite(corpus, c.log)) << c.name;
        QFile::remove(corpus + "-shm");
        corpora << corpus;
    }
    const QByteArray target = QFile::encodeName(mount);
    ASSERT_EQ(::mount(nullptr, target.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    for (int i = 0; i < corpora.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        for (const SqliteDb::Mode mode : {SqliteDb::Mode::ReadOnly, SqliteDb::Mode::ReadWrite}) {
            auto db = SqliteDb::open(corpora[i], mode);
            ASSERT_FALSE(db);
            EXPECT_EQ(db.error().message,
                      "The corpus database \"" + corpora[i] +
                          "\" was left unfinished by an interrupted write and must be repaired "
                          "before it can be read, but it lies on a read-only file system, where "
                          "the interrupted write cannot be undone. To repair it, copy the file "
                          "together with " +
                          cases[i].sideFiles +
                          " beside it to a folder Lexmera may write to, or mount the file system "
                          "writable, and open it again: the interrupted write is then undone.");
        }
    }
    ASSERT_EQ(::mount(nullptr, target.constData(), nullptr, MS_REMOUNT, nullptr), 0)
        << std::strerror(errno);
    for (int i = 0; i < corpora.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        expectUndoneByAnOpen(corpora[i], before[i]);
    }
    ::umount2(target.constData(), MNT_DETACH);
}
