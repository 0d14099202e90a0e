// A corpus and its side files as one: the whole copy read through SQLite (a
// hot journal rolled back, a live writer's pages left out, a file that is no
// database told apart), and a build under a name whose old side files are
// still there.
#include "corpus/store/corpus_files.h"

#include "../../test_files.h"
#include "../killed_writer.h"
#include "../simple_build.h"
#include "corpus/create/corpus_creator.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

class CorpusFilesTest : public ::testing::Test
{
protected:
    QString build(const QString &name, const QByteArray &text)
    {
        CorpusCreatorParams p = simpleBuildParams(
            dir.filePath("out"), {writeTestFile(dir.filePath(name + ".txt"), text)});
        p.db_name = name + ".db";
        const auto built = buildRawFilesCorpus(p, {});
        EXPECT_TRUE(built && !built->noFiles) << name.toStdString();
        return dir.filePath("out/" + name + ".db");
    }

    QTemporaryDir dir;
};

// A side file is a corpus file's name followed by a suffix: a library's
// "notes-journal" is an ordinary file.
TEST_F(CorpusFilesTest, SideFilesAreACorpusNameAndASuffix)
{
    for (const char *name : {"a.db-journal", "a.db-wal", "dir/a.db-shm", "A.DB-journal"})
        EXPECT_TRUE(isCorpusSideFile(name)) << name;
    for (const char *name : {"a.db", "journal", "x-journal", "notes-journal", "a.txt-wal",
                             "a.db-journal.txt", "a-wal.db", "-shm"})
        EXPECT_FALSE(isCorpusSideFile(name)) << name;
    EXPECT_TRUE(isCorpusFileName("A.DB"));
    EXPECT_FALSE(isCorpusFileName("a.db-journal"));
}

// The file alone is half written; the copy is the corpus as it was before
// the write, and so is the source, its journal rolled back.
TEST_F(CorpusFilesTest, CopyRollsAHotJournalBack)
{
    const QString corpus = build("c", "The cat sat on the mat.");
    const QStringList before = leaveHotJournal(corpus);
    const QString alone = dir.filePath("alone.db");
    ASSERT_TRUE(QFile::copy(corpus, alone));
    EXPECT_NE(databaseContents(alone), before) << "the fixture's file holds part of the write";

    const QString copy = dir.filePath("copy/c.db");
    QDir().mkpath(dir.filePath("copy"));
    ASSERT_TRUE(copyCorpusSnapshot(corpus, copy));
    EXPECT_EQ(integrityCheck(copy), QStringList({"ok"}));
    EXPECT_EQ(databaseContents(copy), before);
    EXPECT_EQ(sideFilesOf(copy), QStringList());
    EXPECT_EQ(sideFilesOf(corpus), QStringList()) << "rolled back";
    EXPECT_EQ(databaseContents(corpus), before);
}

TEST_F(CorpusFilesTest, CopyLeavesOutALiveWritersPagesAndTellsANonDatabase)
{
    const QString corpus = build("c", "The cat sat on the mat.");
    auto writer = SqliteDb::open(corpus);
    ASSERT_TRUE(writer.ok());
    ASSERT_TRUE(writer->exec("BEGIN IMMEDIATE; UPDATE corpus_info SET full_name = 'unfinished'"));
    const QString copy = dir.filePath("copy.db");
    bool notADatabase = true;
    ASSERT_TRUE(copyCorpusSnapshot(corpus, copy, nullptr, &notADatabase));
    EXPECT_FALSE(notADatabase);
    auto copied = SqliteDb::open(copy);
    ASSERT_TRUE(copied.ok());
    EXPECT_EQ(copied->scalar("SELECT full_name FROM corpus_info")->toString(), "c");
    EXPECT_TRUE(writer->exec("COMMIT")) << "the copy held no lock afterwards";

    // A failed copy removes a target it made and empties one it was given
    // (a caller's temporary file, which the caller holds and removes).
    const QString junk = writeTestFile(dir.filePath("junk.db"), QByteArray(5000, 'j'));
    QFile::remove(copy);
    const Status refused = copyCorpusSnapshot(junk, copy, nullptr, &notADatabase);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(notADatabase);
    EXPECT_TRUE(refused.error().text().contains(junk));
    EXPECT_FALSE(QFileInfo::exists(copy));

    std::atomic_bool stop{true};
    writeTestFile(copy);
    EXPECT_FALSE(copyCorpusSnapshot(corpus, copy, &stop, &notADatabase));
    EXPECT_FALSE(notADatabase);
    EXPECT_EQ(QFileInfo(copy).size(), 0);
}

// Another corpus's hot journal beside the name, with no corpus there (it was
// removed without it) or with a file that is no database: a build of that
// name takes it away instead of leaving it to its first reader.
TEST_F(CorpusFilesTest, ABuildRemovesStaleSideFilesOfItsName)
{
    const QString other = build("other", "Birds sing in the old tall trees every morning.");
    leaveHotJournal(other);
    const QByteArray journal = readTestFile(other + "-journal");
    for (const QByteArray &before : {QByteArray(), QByteArray("not a database")}) {
        const QString target = dir.filePath("out/c.db");
        QFile::remove(target);
        if (!before.isEmpty())
            writeTestFile(target, before);
        writeTestFile(target + "-journal", journal);
        build("c", "The cat sat on the mat.");
        EXPECT_EQ(sideFilesOf(target), QStringList()) << before.constData();
        EXPECT_EQ(integrityCheck(target), QStringList({"ok"})) << before.constData();
    }
}

} // namespace
} // namespace lexmera
